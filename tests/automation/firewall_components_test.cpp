// The firewall type's three schema components, run as the console runs them: bound from a copy
// in the models folder, handed the model and a target filled with the cluster's rows.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "platform/ado/catalog.h"
#include "tests/automation/firewall_components_fixture.h"
#include "tests/automation/inline_component.h"
#include "tests/fixtures/native/hostile_connection_strings.h"

namespace orvane {
namespace {

using testing::asObject;
using testing::at;
using testing::beacon;
using testing::Connection;
using testing::kAggregate;
using testing::kFirstCluster;
using testing::kInbound;
using testing::kOutbound;
using testing::kPeriodic;
using testing::kScan;
using testing::slowScan;
using testing::sweep;
namespace fs = std::filesystem;

class FirewallComponents : public ::testing::Test, public testing::FirewallComponentRig {};

TEST_F(FirewallComponents, ScanTrainingKeepsTheScannedHostsAndClassifyingFlagsOnlyNewScans) {
  // Training sees the regular scanner's round over 10.0.0.5.
  useRows(slowScan(L"10.0.0.5", L"10.9.9.9", 1000, 5, 600));
  auto schema = bind(kScan);
  EXPECT_EQ(getProperty(*schema, L"trained"), Variant::fromBool(false));
  callMethod(*schema, L"train");
  EXPECT_EQ(getProperty(*schema, L"trained"), Variant::fromBool(true));

  auto rows = slowScan(L"10.0.0.5", L"10.9.9.9", 1000, 5, 600, 100000);
  auto planted = slowScan(L"10.0.0.7", L"203.0.113.8", 2000, 4, 900, 100300);
  rows.insert(rows.end(), planted.begin(), planted.end());
  rows.push_back({100100, L"10.0.0.7", 80, L"198.51.100.1", 50000});
  // Public services, reached one after another, are no scan (the list as the list editor
  // writes it).
  const auto publicRound = slowScan(L"10.0.0.25", L"198.51.100.2", 3000, 4, 700, 100000);
  rows.insert(rows.end(), publicRound.begin(), publicRound.end());
  useRows(rows);
  schema = bind(kScan);
  const fs::path publicPorts = store.scratch.path() / "publicSevicePorts.csv";
  std::ofstream(publicPorts, std::ios::binary) << "Port\r\n25\r\n3000\r\n3001\r\n3002\r\n3003";
  putProperty(*schema, L"publicSevicePorts", Variant(fromUtf8(publicPorts.string())));
  callMethod(*schema, L"classify");
  EXPECT_EQ(flagged(L"Slow scan recognition"),
            (std::vector<std::wstring>{L"10.0.0.7|2000", L"10.0.0.7|2001", L"10.0.0.7|2002", L"10.0.0.7|2003"}));
  const auto summary = query(L"select distinct orvane_TopmostSummary, membership from " + aspects());
  ASSERT_EQ(summary.size(), 1u);
  EXPECT_NE(summary[0].find(L"10.0.0.7"), std::wstring::npos) << toUtf8(summary[0]);
}

// Training saw scanner A's round over host 10.0.0.5 and A's sweep of port 445 over 10.0.0.x.
TEST_F(FirewallComponents, ScansAreRememberedByScannerAndTargetTogether) {
  auto training = slowScan(L"10.0.0.5", L"198.51.100.9", 1000, 5, 600);
  const auto trainedSweep = sweep(L"10.0.0.", 10, 445, L"198.51.100.9", 5, 600, 60);
  training.insert(training.end(), trainedSweep.begin(), trainedSweep.end());
  useRows(training);
  auto schema = bind(kScan);
  callMethod(*schema, L"train");

  std::vector<Connection> day;
  for (const auto& part : {slowScan(L"10.0.0.5", L"198.51.100.9", 1000, 5, 600, 100000),   // A again: known
                           sweep(L"10.0.0.", 10, 445, L"198.51.100.9", 5, 600, 100060),     // A again: known
                           slowScan(L"10.0.0.5", L"203.0.113.8", 2000, 5, 900, 100030),     // B scans A's host
                           sweep(L"10.0.1.", 10, 445, L"198.51.100.9", 5, 700, 110000)})  // A, another subnet
    day.insert(day.end(), part.begin(), part.end());
  useRows(day);
  schema = bind(kScan);
  callMethod(*schema, L"classify");
  auto events = flagged(L"Slow scan recognition");
  std::sort(events.begin(), events.end());
  EXPECT_EQ(events, (std::vector<std::wstring>{L"10.0.0.5|2000", L"10.0.0.5|2001", L"10.0.0.5|2002", L"10.0.0.5|2003",
                                               L"10.0.0.5|2004", L"10.0.1.10|445", L"10.0.1.11|445", L"10.0.1.12|445",
                                               L"10.0.1.13|445", L"10.0.1.14|445"}));
}

// Scans trained before they were kept by scanner were kept by what they probed alone: that
// data still hides what it hid, until the next training.
TEST_F(FirewallComponents, ScansTrainedByWhatTheyProbedAloneStillHideThose) {
  useRows(slowScan(L"10.0.0.9", L"198.51.100.9", 1000, 1, 600));
  auto earlier = testing::bindInlineComponent(store.scratch.path(), "earlier",
                                              "function run(model, cluster) {\n"
                                              "  var rs = new ActiveXObject('ADODB.Recordset');\n"
                                              "  rs.Fields.Append('host', 202, 255);\n"
                                              "  rs.Open();\n"
                                              "  rs.AddNew(); rs.Fields.Item('host').Value = '10.0.0.5'; rs.Update();\n"
                                              "  model.saveTrainedClusterData(cluster, 'fw1-scan', rs);\n"
                                              "}",
                                              context);
  callMethod(*earlier, L"run", {asObject(model), Variant(kFirstCluster), Variant()});
  auto day = slowScan(L"10.0.0.5", L"203.0.113.8", 2000, 4, 900, 100);
  const auto other = slowScan(L"10.0.0.7", L"203.0.113.8", 3000, 4, 900, 130);
  day.insert(day.end(), other.begin(), other.end());
  useRows(day);
  auto schema = bind(kScan);
  callMethod(*schema, L"classify");
  EXPECT_EQ(flagged(L"Slow scan recognition"),
            (std::vector<std::wstring>{L"10.0.0.7|3000", L"10.0.0.7|3001", L"10.0.0.7|3002", L"10.0.0.7|3003"}));
}

// A client calling out every 300 s from one source port after another is no scan: its local
// port is its own passing port. The scan's text names the scanner and what it probed.
TEST_F(FirewallComponents, OnlyInboundProbesAreScansAndTheTextNamesWhatWasProbed) {
  useRows(slowScan(L"10.0.0.9", L"198.51.100.9", 1000, 1, 600));
  auto schema = bind(kScan);
  callMethod(*schema, L"train");

  std::vector<Connection> day;
  for (int i = 0; i < 20; ++i) day.push_back({300.0 * i, L"10.1.1.14", 50000 + i, L"192.0.2.80", 443, kOutbound});
  const auto planted = slowScan(L"10.0.0.7", L"203.0.113.8", 2000, 4, 900, 100);
  day.insert(day.end(), planted.begin(), planted.end());
  useRows(day);
  schema = bind(kScan);
  callMethod(*schema, L"classify");
  EXPECT_EQ(flagged(L"Slow scan recognition"),
            (std::vector<std::wstring>{L"10.0.0.7|2000", L"10.0.0.7|2001", L"10.0.0.7|2002", L"10.0.0.7|2003"}));
  EXPECT_EQ(query(L"select distinct orvane_TopmostSummary from " + aspects()),
            std::vector<std::wstring>{L"From 203.0.113.8: Same LaddrIP(10.0.0.7) was probed at LaddrPort values from "
                                      L"2000 to 2003 with the same interval of 900 seconds"});
}

struct HistoryCase {
  const char* name;
  Variant secondsInHistory;  // EMPTY: never put
  double gap;
  std::size_t flaggedEvents;
};

TEST_F(FirewallComponents, SlowScansHoursApartAreFoundWithinTheHistorySetting) {
  for (const HistoryCase& c : {HistoryCase{"default, a probe every 3 hours over a day", Variant(), 10800, 8},
                               HistoryCase{"default, a probe every 6 hours", Variant(), 21600, 3},
                               HistoryCase{"one hour of history, a probe every 3 hours", Variant(3600), 10800, 0},
                               HistoryCase{"one hour of history, a probe every 20 minutes", Variant(3600), 1200, 8}}) {
    SCOPED_TRACE(c.name);
    useRows(slowScan(L"10.0.0.9", L"198.51.100.9", 1000, 1, 600));
    auto schema = bind(kScan);
    callMethod(*schema, L"train");
    useRows(slowScan(L"10.0.0.7", L"203.0.113.8", 2000, static_cast<int>(c.flaggedEvents ? c.flaggedEvents : 8),
                     c.gap, 100));
    schema = bind(kScan);
    if (!c.secondsInHistory.isEmpty()) putProperty(*schema, L"secondsInHistory", c.secondsInHistory);
    callMethod(*schema, L"classify");
    EXPECT_EQ(flagged(L"Slow scan recognition").size(), c.flaggedEvents);
    EXPECT_EQ(query(L"select count(*) from " + aspects() + L" group by orvane_EventID having count(*) > 1").size(), 0u);
    fs::remove_all(store.scratch.path() / "Firewall");
  }
  auto schema = bind(kScan);
  EXPECT_NE(toText(getProperty(*schema, L"description")).find(L"43200 seconds"), std::wstring::npos);
  putProperty(*schema, L"secondsInHistory", Variant(L"soon"));
  try {
    callMethod(*schema, L"train");
    ADD_FAILURE() << "a history that is no number is refused";
  } catch (const ComError& e) {
    EXPECT_NE(e.description().find(L"from 1 to 2147483647"), std::wstring::npos) << toUtf8(e.description());
  }
}

TEST_F(FirewallComponents, AggregationFlagsTheWindowsOfAGroupThatOutgrewItsTraining) {
  // A steady flow of one connection every 10 s to the web server; a burst there of 40 in 20 s
  // is one finding, on the 40 and on the 13 calls that share a minute beyond training with them.
  std::vector<Connection> steady;
  for (int i = 0; i < 100; ++i) steady.push_back({10.0 * i, L"10.0.0.80", 80, L"198.51.100.4", 40000 + i, kInbound});
  useRows(steady);
  auto schema = bind(kAggregate);
  callMethod(*schema, L"train");
  EXPECT_EQ(getProperty(*schema, L"trained"), Variant::fromBool(true));

  std::vector<Connection> rows = steady;
  for (int i = 0; i < 40; ++i) rows.push_back({500.5 + 0.5 * i, L"10.0.0.80", 80, L"198.51.100.4", 45000 + i, kInbound});
  for (int i = 0; i < 8; ++i) rows.push_back({2000.0 + i, L"10.0.0.22", 22, L"203.0.113.9", 46000 + i, kInbound});
  useRows(rows);
  schema = bind(kAggregate);
  callMethod(*schema, L"classify");
  EXPECT_EQ(flagged(L"Connection aggregation"), std::vector<std::wstring>(53, L"10.0.0.80|80"))
      << "eight connections to a new service stay below the floor";
  const auto summary = query(L"select distinct orvane_TopmostSummary from " + aspects());
  ASSERT_EQ(summary.size(), 1u);
  EXPECT_EQ(summary[0].rfind(L"53 connections from 198.51.100.4 to 10.0.0.80 service 80, up to ", 0), 0u)
      << toUtf8(summary[0]);
}

// Clients calling from low source ports make the lower port theirs, not the service's: the
// known service ports list says which port is the service.
TEST_F(FirewallComponents, KnownServicePortsDecideTheServiceABurstIsCountedFor) {
  const fs::path known = store.scratch.path() / "knownSevicePorts.csv";
  fs::copy_file(fs::path(ORVANE_SOURCE_DIR) / "resources" / "BuiltinModelTypes" / "knownSevicePorts.csv", known);
  const fs::path wrong = store.scratch.path() / "wrong.csv";
  std::ofstream(wrong, std::ios::binary) << "Port\r\n22\r\n1 or 1=1\r\n";
  std::vector<Connection> steady;
  for (int i = 0; i < 20; ++i) steady.push_back({600.0 * i, L"10.0.0.80", 80, L"198.51.100.4", 40000 + i, kInbound});
  std::vector<Connection> day = steady;
  for (int i = 0; i < 16; ++i) day.push_back({5000.0 + i, L"10.0.0.33", 3389, L"203.0.113.9", 1025 + i, kInbound});
  struct Case {
    const char* name;
    std::wstring list;
    std::vector<std::wstring> flagged;
  };
  for (const Case& c : {Case{"no list: sixteen services of one call each", L"", {}},
                        Case{"the type's list names 3389", fromUtf8(known.string()),
                             std::vector<std::wstring>(16, L"10.0.0.33|3389")}}) {
    SCOPED_TRACE(c.name);
    useRows(steady);
    auto schema = bind(kAggregate);
    putProperty(*schema, L"knownServicePorts", Variant(c.list));
    callMethod(*schema, L"train");
    useRows(day);
    schema = bind(kAggregate);
    putProperty(*schema, L"knownServicePorts", Variant(c.list));
    callMethod(*schema, L"classify");
    EXPECT_EQ(flagged(L"Connection aggregation"), c.flagged);
    fs::remove_all(store.scratch.path() / "Firewall");
  }
  auto schema = bind(kAggregate);
  putProperty(*schema, L"knownServicePorts", Variant(fromUtf8(wrong.string())));
  try {
    callMethod(*schema, L"train");
    ADD_FAILURE() << "a list holding no port is refused";
  } catch (const ComError& e) {
    EXPECT_NE(e.description().find(L"\"1 or 1=1\", which is no port"), std::wstring::npos) << toUtf8(e.description());
  }
}

struct PeriodicCase {
  const char* name;
  Variant maxInterval;  // EMPTY: never put
  std::size_t flaggedEvents;
};

TEST_F(FirewallComponents, PeriodicSearchRunsWithTheLengthOfMaxIntervalAndNotWhenItIsNegative) {
  // Training sees the time service called every 300 s; classifying also sees a beacon every
  // 900 s, which only a search reaching past 900 s finds.
  const auto known = beacon(L"10.0.0.3", L"192.0.2.123", 123, 30, 300);
  const auto planted = beacon(L"10.0.0.7", L"203.0.113.50", 443, 20, 900, 77);
  for (const PeriodicCase& c : {PeriodicCase{"negative: off", Variant(-600), 0},
                                PeriodicCase{"600 s: too short for the beacon", Variant(600), 0},
                                PeriodicCase{"as text", Variant(L"1000"), 20},
                                PeriodicCase{"absent: 1200 s", Variant(), 20}}) {
    SCOPED_TRACE(c.name);
    useRows(known);
    auto schema = bind(kPeriodic);
    if (!c.maxInterval.isEmpty()) putProperty(*schema, L"maxInterval", c.maxInterval);
    callMethod(*schema, L"train");
    EXPECT_EQ(getProperty(*schema, L"trained"), Variant::fromBool(true));
    EXPECT_EQ(fs::exists(store.scratch.path() / "Firewall" / toUtf8(L"fw3-periodic-" + kFirstCluster + L".xmldata")),
              c.flaggedEvents != 0 || c.maxInterval == Variant(600));

    auto rows = known;
    rows.insert(rows.end(), planted.begin(), planted.end());
    useRows(rows);
    schema = bind(kPeriodic);
    if (!c.maxInterval.isEmpty()) putProperty(*schema, L"maxInterval", c.maxInterval);
    callMethod(*schema, L"classify");
    const auto events = flagged(L"Periodic sequences");
    EXPECT_EQ(events.size(), c.flaggedEvents);
    for (const auto& e : events) EXPECT_EQ(e.substr(0, 9), L"10.0.0.7|");
    fs::remove_all(store.scratch.path() / "Firewall");
  }
}

// The periodic search counts its groups into a table of the connection's temporary database
// for each run: the table goes when the run ends, also when it fails after making it (here:
// classifying without the trained data), so the store's connection holds none of them after.
TEST_F(FirewallComponents, ThePeriodicSearchLeavesNoTableOfItsOwnWhenItEndsOrFails) {
  const auto known = beacon(L"10.0.0.3", L"192.0.2.123", 123, 30, 300);
  useRows(known);
  const auto ownTables = [this] { return query(L"select name from sqlite_temp_master where type = 'table'"); };
  callMethod(*bind(kPeriodic), L"train");
  EXPECT_EQ(ownTables(), std::vector<std::wstring>{}) << "after training";
  const fs::path trained = store.scratch.path() / "Firewall" / toUtf8(L"fw3-periodic-" + kFirstCluster + L".xmldata");
  const fs::path kept = trained.string() + ".kept";
  fs::rename(trained, kept);
  EXPECT_THROW(callMethod(*bind(kPeriodic), L"classify"), ComError);
  EXPECT_EQ(ownTables(), std::vector<std::wstring>{}) << "after a classification that failed";
  fs::rename(kept, trained);
  auto rows = known;
  for (const Connection& c : beacon(L"10.0.0.7", L"203.0.113.50", 443, 20, 300, 77)) rows.push_back(c);
  useRows(rows);
  callMethod(*bind(kPeriodic), L"classify");
  EXPECT_EQ(flagged(L"Periodic sequences").size(), 20u) << "the beacon's calls";
  callMethod(*bind(kPeriodic), L"classify");  // a second run on the same connection
  EXPECT_EQ(ownTables(), std::vector<std::wstring>{}) << "after two classifications";
}

// Periodic sequences trained before inbound ones were found hold outbound ones alone: that data
// still hides the monitor that calls the web server every minute, until the next training.
TEST_F(FirewallComponents, PeriodicSequencesTrainedBeforeInboundOnesWereFoundStillHideThem) {
  const auto monitor = [](const wchar_t* from, double start) {
    std::vector<Connection> rows;
    for (int i = 0; i < 30; ++i) rows.push_back({start + 60.0 * i, L"10.0.0.80", 443, from, 41000 + i, kInbound});
    return rows;
  };
  useRows(beacon(L"10.0.0.3", L"192.0.2.123", 123, 30, 300));
  auto earlier = testing::bindInlineComponent(store.scratch.path(), "earlier",
                                              "function run(model, cluster) {\n"
                                              "  var rs = new ActiveXObject('ADODB.Recordset');\n"
                                              "  rs.Fields.Append('groupKey', 202, 255);\n"
                                              "  rs.Open();\n"
                                              "  rs.AddNew(); rs.Fields.Item('groupKey').Value = '10.0.0.3|192.0.2.123|123';\n"
                                              "  rs.Update();\n"
                                              "  model.saveTrainedClusterData(cluster, 'fw3-periodic', rs);\n"
                                              "}",
                                              context);
  callMethod(*earlier, L"run", {asObject(model), Variant(kFirstCluster), Variant()});
  auto day = beacon(L"10.0.0.3", L"192.0.2.123", 123, 30, 300);
  for (const auto& part : {monitor(L"198.51.100.7", 5), beacon(L"10.0.0.7", L"203.0.113.50", 443, 20, 300, 77)})
    day.insert(day.end(), part.begin(), part.end());
  useRows(day);
  callMethod(*bind(kPeriodic), L"classify");
  EXPECT_EQ(query(L"select distinct orvane_TopmostSummary from " + aspects() + L" where orvane_ClassifiedByAgent <> ''"),
            std::vector<std::wstring>{L"10.0.0.7 called 203.0.113.50 port 443 periodically (length=20, period=300)"});

  // Trained again, the monitor is known; another one calling the same way is found.
  callMethod(*bind(kPeriodic), L"train");
  const auto other = monitor(L"198.51.100.8", 7);
  day.insert(day.end(), other.begin(), other.end());
  useRows(day);
  callMethod(*bind(kPeriodic), L"classify");
  EXPECT_EQ(query(L"select distinct orvane_TopmostSummary from " + aspects() + L" where orvane_ClassifiedByAgent <> ''"),
            std::vector<std::wstring>{L"198.51.100.8 called 10.0.0.80 port 443 periodically (length=30, period=60)"});
}

// A beacon's multiples of its period hold its calls again: each call is reported once.
TEST_F(FirewallComponents, ABeaconIsOneFindingOnEachOfItsCalls) {
  useRows(beacon(L"10.0.0.3", L"192.0.2.123", 123, 30, 300));
  auto schema = bind(kPeriodic);
  callMethod(*schema, L"train");
  auto rows = beacon(L"10.0.0.3", L"192.0.2.123", 123, 30, 300);
  const auto planted = beacon(L"10.0.0.7", L"203.0.113.50", 443, 48, 300, 77);
  rows.insert(rows.end(), planted.begin(), planted.end());
  useRows(rows);
  schema = bind(kPeriodic);
  callMethod(*schema, L"classify");
  EXPECT_EQ(flagged(L"Periodic sequences").size(), 48u);
  EXPECT_EQ(query(L"select distinct orvane_EventID from " + aspects()).size(), 48u);
  EXPECT_EQ(query(L"select distinct orvane_TopmostSummary from " + aspects()),
            std::vector<std::wstring>{L"10.0.0.7 called 203.0.113.50 port 443 periodically (length=48, period=300)"});
}

// A beacon that pauses (a laptop asleep) calls on at its period: its two runs of one length
// are one finding whose text counts every call it flags, not those of one run; a pair calling
// in one run keeps the run's own words.
TEST_F(FirewallComponents, TheRunsOfOnePairAtOnePeriodAreOneFindingThatCountsAllTheirCalls) {
  useRows(beacon(L"10.0.0.3", L"192.0.2.123", 123, 30, 300));
  callMethod(*bind(kPeriodic), L"train");
  auto rows = beacon(L"10.0.0.3", L"192.0.2.123", 123, 30, 300);
  for (const auto& part : {beacon(L"10.0.0.7", L"203.0.113.50", 443, 12, 900, 77),
                           beacon(L"10.0.0.7", L"203.0.113.50", 443, 12, 900, 40077),
                           beacon(L"10.0.0.8", L"203.0.113.60", 8443, 13, 900, 91)})
    rows.insert(rows.end(), part.begin(), part.end());
  useRows(rows);
  callMethod(*bind(kPeriodic), L"classify");
  EXPECT_EQ(flagged(L"Periodic sequences").size(), 37u);
  EXPECT_EQ(query(L"select orvane_TopmostSummary || ': ' || count(*) from " + aspects() +
                  L" where orvane_ClassifiedByAgent <> '' group by orvane_TopmostSummary order by 1"),
            (std::vector<std::wstring>{
                L"10.0.0.7 called 203.0.113.50 port 443 periodically (length=24 in 2 runs, period=900): 24",
                L"10.0.0.8 called 203.0.113.60 port 8443 periodically (length=13, period=900): 13"}));
}

// A day of beacons, nearly every call in a sequence and each beacon's multiples reported too:
// the search finishes each group as the detector completes it, holding one group's calls at a
// time, and finds, merges and ranks exactly what it found when it held every sequence of the day
// (the digest and counts below are those of the search that did).
TEST_F(FirewallComponents, ADayOfBeaconsIsFoundGroupByGroupAsWhenEverySequenceWasHeld) {
  const auto day = [](int groups) {
    std::vector<Connection> rows;
    for (int g = 0; g < groups; ++g) {
      const std::wstring local = L"10.0.1." + std::to_wstring(g);
      const std::wstring foreign = L"203.0.113." + std::to_wstring(g % 6);
      const double period = 181 + 3 * g;
      const int calls = g % 5 == 0 ? 56 : 36;
      for (int k = 0; k < calls; ++k) {
        // Every fifth group pauses after 36 calls and calls on: two runs of one finding.
        const double seconds = g * 11 + period * k + (k >= 36 ? 5000 : 0);
        if (g % 8 == 7)  // a foreign monitor polling a local service
          rows.push_back({seconds, local, 22, foreign, 50000 + k, kInbound});
        else
          rows.push_back({seconds, local, 40000 + k, foreign, 443, kOutbound});
      }
    }
    return rows;
  };
  useRows(day(4));
  callMethod(*bind(kPeriodic), L"train");
  useRows(day(48));
  giveVerdicts();
  callMethod(*bind(kPeriodic), L"classify");

  const std::wstring agent = L"Periodic sequences";
  EXPECT_EQ(flagged(agent).size(), 1764u);
  const auto findings = query(L"select orvane_TopmostSummary || ': ' || count(*) from " + aspects() +
                              L" where orvane_ClassifiedByAgent = '" + agent + L"' group by orvane_TopmostSummary");
  EXPECT_EQ(findings.size(), 44u);
  EXPECT_NE(std::find(findings.begin(), findings.end(),
                      L"10.0.1.5 called 203.0.113.5 port 443 periodically (length=56 in 2 runs, period=196): 56"),
            findings.end());
  EXPECT_NE(std::find(findings.begin(), findings.end(),
                      L"203.0.113.1 called 10.0.1.7 port 22 periodically (length=36, period=202): 36"),
            findings.end());
  std::uint64_t hash = 14695981039346656037ull;
  for (const std::wstring& row :
       query(L"select a.orvane_EventID || '|' || a.orvane_TopmostSummary || '|' || m.membership from " + aspects() +
             L" a join " + mainTable() + L" m on m.orvane_EventID = a.orvane_EventID where a.orvane_ClassifiedByAgent = '" +
             agent + L"' order by a.orvane_EventID"))
    for (const char c : toUtf8(row + L"\n")) {
      hash ^= static_cast<unsigned char>(c);
      hash *= 1099511628211ull;
    }
  EXPECT_EQ(hash, 11005335512673806456ull);
}

// A scanner running the same round twice in a day makes two scans told in the same words:
// each is its own finding, told as its round, and its text counts its own probes.
TEST_F(FirewallComponents, TwoScansToldInTheSameWordsAreTwoFindings) {
  useRows(slowScan(L"10.0.0.5", L"10.9.9.9", 1000, 5, 600));
  callMethod(*bind(kScan), L"train");
  auto rows = slowScan(L"10.0.0.5", L"10.9.9.9", 1000, 5, 600);
  for (const auto& round : {slowScan(L"10.0.0.6", L"198.51.100.9", 1, 20, 1, 1000),
                            slowScan(L"10.0.0.6", L"198.51.100.9", 1, 20, 1, 50000)})
    rows.insert(rows.end(), round.begin(), round.end());
  useRows(rows);
  callMethod(*bind(kScan), L"classify");
  const std::wstring round = L"From 198.51.100.9: Same LaddrIP(10.0.0.6) was probed at 20 LaddrPort values from 1 to 20 in "
                             L"port order within 19 seconds (round ";
  EXPECT_EQ(query(L"select orvane_TopmostSummary || ': ' || count(*) from " + aspects() +
                  L" where orvane_ClassifiedByAgent <> '' group by orvane_TopmostSummary order by min(orvane_EventID)"),
            (std::vector<std::wstring>{round + L"1 of 2): 20", round + L"2 of 2): 20"}))
      << "the earlier round comes first";
}

// A pair calling every second cannot be a beacon at the periods searched: it is left out
// before its intervals are collected, the answer says so, and the beacon is still found. A
// classification names only the pairs training did not leave out: the same chatty pair is not
// announced on every run.
TEST_F(FirewallComponents, ABusyPairIsLeftOutOfThePeriodicSearchAndTheAnswerSaysSo) {
  const auto busyPair = [](const wchar_t* local, const wchar_t* foreign) {
    std::vector<Connection> rows;
    for (int i = 0; i <= 1800; ++i) rows.push_back({1.0 * i, local, 40000 + i, foreign, 8080});
    return rows;
  };
  const std::vector<Connection> busy = busyPair(L"10.0.0.20", L"10.9.0.5");
  useRows(busy);
  auto schema = bind(kPeriodic);
  // Within one span of 1 200 s the pair calls about 1 200 times; a sequence of 10 s or more at most 121.
  const auto saysSo = [](const Variant& answer, const std::wstring& pair) {
    const std::wstring note =
        L"Periodic sequences: 1 group was left out of the search, calling more often within 1200 seconds than a "
        L"sequence with a period of 10 seconds or more (the busiest: " + pair + L" port 8080, 1801 calls, up to ";
    const std::wstring text = toText(answer);
    EXPECT_EQ(text.substr(0, note.size()), note);
    EXPECT_NE(text.find(L" within 1200 seconds)", note.size()), std::wstring::npos) << toUtf8(text);
  };
  saysSo(callMethod(*schema, L"train"), L"10.0.0.20 to 10.9.0.5");
  auto rows = busy;
  const auto planted = beacon(L"10.0.0.7", L"203.0.113.50", 443, 24, 300, 77);
  rows.insert(rows.end(), planted.begin(), planted.end());
  useRows(rows);
  schema = bind(kPeriodic);
  EXPECT_EQ(callMethod(*schema, L"classify"), Variant(L"")) << "training left the pair out and said so then";
  EXPECT_EQ(flagged(L"Periodic sequences").size(), 24u);
  const auto other = busyPair(L"10.0.0.21", L"10.9.0.6");
  rows.insert(rows.end(), other.begin(), other.end());
  useRows(rows);
  schema = bind(kPeriodic);
  saysSo(callMethod(*schema, L"classify"), L"10.0.0.21 to 10.9.0.6");

  useRows(planted);
  schema = bind(kPeriodic);
  EXPECT_EQ(callMethod(*schema, L"train"), Variant(L"")) << "nothing left out, nothing to say";
}

// Every component accepts every name the family's document may hold for it, and does nothing
// while unused: no model or target is even handed over.
TEST_F(FirewallComponents, StoredNamesPutAndUnusedComponentsReturnAtOnceAsTrained) {
  struct Names {
    const char* file;
    std::vector<const wchar_t*> stored;
  };
  for (const Names& n : {Names{kScan, {L"knownServicePorts", L"existingLaddrIP", L"publicSevicePorts",
                                       L"publicSevicePorts_column", L"secondsInHistory"}},
                         Names{kAggregate, {L"knownServicePorts"}},
                         Names{kPeriodic, {L"maxInterval"}}}) {
    SCOPED_TRACE(n.file);
    const fs::path copy = store.scratch.path() / n.file;
    fs::copy_file(fs::path(ORVANE_SOURCE_DIR) / "resources" / "BuiltinModelTypes" / "Scripts" / n.file, copy);
    auto schema = bindScriptComponent(L"script:" + fromUtf8(copy.string()), context);
    putProperty(*schema, L"yourFullPath", Variant(fromUtf8(copy.string())));
    putProperty(*schema, L"impl__isUsed", Variant(std::int16_t{0}));
    const Variant persistent = getProperty(*schema, L"persistentProperties");
    ASSERT_TRUE(persistent.isArray());
    std::vector<std::wstring> names;
    for (const Variant& name : persistent.array().data()) names.push_back(toText(name));
    EXPECT_EQ(names, std::vector<std::wstring>(n.stored.begin(), n.stored.end()));
    for (const wchar_t* name : n.stored) {
      putProperty(*schema, name, Variant(L"600"));
      EXPECT_EQ(getProperty(*schema, name), Variant(L"600")) << toUtf8(name);
    }
    EXPECT_EQ(getProperty(*schema, L"trained"), Variant::fromBool(true));
    EXPECT_NO_THROW(callMethod(*schema, L"train"));
    EXPECT_NO_THROW(callMethod(*schema, L"classify"));
    EXPECT_FALSE(toText(getProperty(*schema, L"name")).empty());
    EXPECT_FALSE(toText(getProperty(*schema, L"description")).empty());
  }
}

// A page object as the components see it: members by name only, every call logged and answered
// by answer. Scripts remember per class whether a member is a method, so each kind of page
// object is a class of its own.
template <class Kind>
class FakePageObject final : public Dispatch {
 public:
  explicit FakePageObject(std::vector<std::wstring> names) : names_(std::move(names)) {}
  std::optional<DispId> findName(std::wstring_view name) const override {
    for (std::size_t i = 0; i < names_.size(); ++i)
      if (equalNoCase(names_[i], name)) return static_cast<DispId>(i + 1);
    return std::nullopt;
  }
  Variant invoke(DispId id, InvokeFlags flags, std::span<const Variant> args) override {
    const std::wstring& name = names_.at(static_cast<std::size_t>(id - 1));
    const std::vector<Variant> list(args.begin(), args.end());
    if (!(flags & DISPATCH_PROPERTYGET) || !list.empty()) {
      std::wstring line = name + L"(";
      for (std::size_t i = 0; i < list.size(); ++i) line += (i ? L"," : L"") + testing::shown(list[i]);
      log.push_back(line + L")");
    }
    return answer(name, flags, list);
  }

  std::vector<std::wstring> log;
  std::function<Variant(const std::wstring&, InvokeFlags, const std::vector<Variant>&)> answer;

 private:
  std::vector<std::wstring> names_;
};

struct CategoryKind {};
struct ItemKind {};
struct FoundItemKind {};

// A category with its id; the items it is asked to add are logged, an item found by id takes
// any put.
struct FakeCategory {
  ComPtr<FakePageObject<CategoryKind>> category = makeCom<FakePageObject<CategoryKind>>(
      std::vector<std::wstring>{L"UniqueID", L"addPathProperty", L"addStringProperty", L"findStringProperty",
                                L"findPathProperty"});
  ComPtr<FakePageObject<FoundItemKind>> found =
      makeCom<FakePageObject<FoundItemKind>>(std::vector<std::wstring>{L"isInteger", L"enabled"});

  explicit FakeCategory(std::int32_t id) {
    category->answer = [this, id](const std::wstring& name, InvokeFlags, const std::vector<Variant>& args) -> Variant {
      if (name == L"UniqueID") return Variant(id);
      if (args.empty()) throw ComError(DISP_E_BADPARAMCOUNT);  // a method read as a property
      if (name == L"findStringProperty" || name == L"findPathProperty") return asObject(found);
      return Variant::fromDispatch(nullptr);
    };
    found->answer = [](const std::wstring&, InvokeFlags, const std::vector<Variant>&) { return Variant(); };
  }
};

// An item of that category with its id and value; a put of value changes it.
struct FakeItem {
  ComPtr<FakePageObject<ItemKind>> item =
      makeCom<FakePageObject<ItemKind>>(std::vector<std::wstring>{L"UniqueID", L"parent", L"value"});
  Variant value;

  FakeItem(FakeCategory& parent, std::int32_t id, Variant initial) : value(std::move(initial)) {
    item->answer = [this, &parent, id](const std::wstring& name, InvokeFlags flags,
                                       const std::vector<Variant>& args) -> Variant {
      if (name == L"UniqueID") return Variant(id);
      if (name == L"parent") return asObject(parent.category);
      if (!(flags & DISPATCH_PROPERTYGET) && !args.empty()) value = args.back();
      return value;
    };
  }
};

TEST_F(FirewallComponents, SetupConfigUIAddsItemsAtTheIdsThePageExpects) {
  auto scan = bind(kScan);
  putProperty(*scan, L"knownServicePorts", Variant(L"/m/known.csv"));
  FakeCategory sequence(2001);
  const Variant items = callMethod(*scan, L"setupConfigUI", {asObject(sequence.category), Variant(std::int16_t{0})});
  EXPECT_EQ(testing::shown(items), L"[2006,2007,2008]");
  EXPECT_EQ(sequence.category->log, (std::vector<std::wstring>{L"addPathProperty(2006,Known service ports file,/m/known.csv)",
                                                         L"findPathProperty(2006)",
                                                         L"addPathProperty(2007,Existing local addresses file,)",
                                                         L"findPathProperty(2007)",
                                                         L"addPathProperty(2008,Public service ports file,)",
                                                         L"findPathProperty(2008)"}));
  EXPECT_EQ(sequence.found->log, std::vector<std::wstring>(3, L"enabled(False)")) << "the list editors set them";

  auto periodic = bind(kPeriodic);
  putProperty(*periodic, L"maxInterval", Variant(-900));
  FakeCategory scanCategory(2009);
  EXPECT_EQ(testing::shown(callMethod(*periodic, L"setupConfigUI",
                                      {asObject(scanCategory.category), Variant::fromBool(false)})),
            L"[2010]");
  EXPECT_EQ(scanCategory.category->log, (std::vector<std::wstring>{L"addStringProperty(2010,Longest period (seconds),900)",
                                                                    L"findStringProperty(2010)"}));
  EXPECT_EQ(scanCategory.found->log, std::vector<std::wstring>{L"isInteger(True)"});
}

TEST_F(FirewallComponents, APathChangeIsKeptOnlyWhenItsListReads) {
  auto scan = bind(kScan);
  FakeCategory sequence(2001);
  const fs::path list = store.scratch.path() / "publicSevicePorts.csv";
  fs::copy_file(fs::path(ORVANE_SOURCE_DIR) / "resources" / "BuiltinModelTypes" / "publicSevicePorts.csv", list);
  struct Change {
    std::int32_t id;
    std::wstring path;
    bool accepted;
    const wchar_t* name;
  };
  for (const Change& c : {Change{2007, fromUtf8(list.string()), true, L"existingLaddrIP"},
                          Change{2006, fromUtf8((store.scratch.path() / "missing.csv").string()), false,
                                 L"knownServicePorts"},
                          Change{2008, fromUtf8(list.string()), true, L"publicSevicePorts"}}) {
    FakeItem item(sequence, c.id, Variant(c.path));
    EXPECT_EQ(callMethod(*scan, L"onPropertyChange", {asObject(item.item)}), Variant::fromBool(c.accepted));
    const std::wstring error = toText(getProperty(*scan, L"lastError"));
    EXPECT_EQ(error.empty(), c.accepted) << toUtf8(error);
    EXPECT_EQ(toText(getProperty(*scan, c.name)), c.accepted ? c.path : L"") << toUtf8(c.name);
  }

  auto periodic = bind(kPeriodic);
  FakeCategory scanCategory(2009);
  putProperty(*periodic, L"maxInterval", Variant(-1200));
  FakeItem interval(scanCategory, 2010, Variant(L"900"));
  EXPECT_EQ(callMethod(*periodic, L"onPropertyChange", {asObject(interval.item)}), Variant::fromBool(true));
  EXPECT_EQ(getProperty(*periodic, L"maxInterval"), Variant(-900)) << "a switched-off search stays off";
  FakeItem bad(scanCategory, 2010, Variant(L"soon"));
  EXPECT_EQ(callMethod(*periodic, L"onPropertyChange", {asObject(bad.item)}), Variant::fromBool(false));
  EXPECT_EQ(getProperty(*periodic, L"maxInterval"), Variant(-900));
  EXPECT_EQ(bad.value, Variant(L"900")) << "the item shows the kept length again";
}

// A list path is a setting, written into the connection string the list is read through: what
// its folder's name holds stays part of the folder and adds no key, neither a provider that
// replaces the text driver nor a library to load.
TEST_F(FirewallComponents, AListPathAddsNoKeyToTheConnectionItIsReadThrough) {
  auto scan = bind(kScan);
  FakeCategory sequence(2001);
  const fs::path folder = store.scratch.path() / "lists;Provider=MSDASQL";
  fs::create_directories(folder);
  fs::copy_file(fs::path(ORVANE_SOURCE_DIR) / "resources" / "BuiltinModelTypes" / "publicSevicePorts.csv",
                folder / "ports.csv");
  FakeItem lists(sequence, 2008, Variant(fromUtf8((folder / "ports.csv").string())));
  EXPECT_EQ(callMethod(*scan, L"onPropertyChange", {asObject(lists.item)}), Variant::fromBool(true))
      << toUtf8(toText(getProperty(*scan, L"lastError")));

  const fs::path library = store.scratch.path() / "libplanted.so";
  const fs::path marker = store.scratch.path() / "marker";
  fs::copy_file(ORVANE_PLANTED_LIBRARY, library);
  ::setenv("ORVANE_PLANTED_MARKER", marker.c_str(), 1);
  const std::wstring planted = fromUtf8((store.scratch.path() / "x;Provider=MSDASQL;DRIVER={SQLite3};Database=").string()) +
                               fromUtf8((store.scratch.path() / "e.db").string()) + L";Timeout=\"1;LoadExt=" +
                               fromUtf8(library.string()) + L"\"/ports.csv";
  FakeItem known(sequence, 2006, Variant(planted));
  EXPECT_EQ(callMethod(*scan, L"onPropertyChange", {asObject(known.item)}), Variant::fromBool(false));
  ::unsetenv("ORVANE_PLANTED_MARKER");
  EXPECT_FALSE(fs::exists(marker)) << "the planted library was loaded";
  EXPECT_EQ(toText(getProperty(*scan, L"knownServicePorts")), L"");
}

// Each component's stored settings, given every hostile folder and form of a connection string
// (the aggregation's list folder was written into its string unquoted): the scan's
// three lists (read when a path changes, the public ports again when it trains), the known
// service ports of the aggregation (read when it trains) and the periodic search's longest
// period. Each is refused with a clear error; none loads the library or writes outside.
TEST_F(FirewallComponents, HostileSettingsLoadNoLibraryAndWriteNothingOutside) {
  const fs::path root = store.scratch.path() / "hostile";
  fs::create_directories(root / "outside");
  fs::copy_file(ORVANE_PLANTED_LIBRARY, root / "libplanted.so");
  ::setenv("ORVANE_PLANTED_MARKER", (root / "marker").c_str(), 1);
  const testing::HostileTargets targets{fromUtf8((root / "libplanted.so").string()), fromUtf8((root / "events.db").string()),
                                        fromUtf8((root / "outside").string()), fromUtf8((root / "planted.dsn").string())};
  ado::Catalog::create(L"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + targets.database);
  testing::writePlantedDsn(targets);
  useRows(slowScan(L"10.0.0.7", L"203.0.113.8", 2000, 4, 900));
  auto scan = bind(kScan);
  auto aggregate = bind(kAggregate);
  FakeCategory sequence(2001);
  std::vector<std::wstring> folders = testing::hostileFolders(targets);
  for (const testing::HostileForm& form : testing::hostileConnectionStrings(targets)) folders.push_back(form.text);
  for (const std::wstring& folder : folders) {
    const std::wstring list = folder + L"/ports.csv";
    SCOPED_TRACE(::testing::PrintToString(toUtf8(list)));
    for (const std::int32_t id : {2006, 2007, 2008}) {
      FakeItem item(sequence, id, Variant(list));
      EXPECT_EQ(callMethod(*scan, L"onPropertyChange", {asObject(item.item)}), Variant::fromBool(false));
      EXPECT_NE(toText(getProperty(*scan, L"lastError")).find(L"cannot be read"), std::wstring::npos);
    }
    putProperty(*scan, L"publicSevicePorts", Variant(list));
    EXPECT_THROW(callMethod(*scan, L"train"), ComError);
    putProperty(*aggregate, L"knownServicePorts", Variant(list));
    EXPECT_THROW(callMethod(*aggregate, L"train"), ComError);
  }
  auto periodic = bind(kPeriodic);
  FakeCategory scanCategory(2009);
  for (const std::wstring& text : {L"1200;LoadExt=" + targets.library, L"1200) or load_extension('" + targets.library + L"'"}) {
    FakeItem item(scanCategory, 2010, Variant(text));
    EXPECT_EQ(callMethod(*periodic, L"onPropertyChange", {asObject(item.item)}), Variant::fromBool(false));
    putProperty(*periodic, L"maxInterval", Variant(text));
    callMethod(*periodic, L"train");  // a setting that is no number leaves the default period
  }
  ::unsetenv("ORVANE_PLANTED_MARKER");
  EXPECT_FALSE(fs::exists(root / "marker")) << "the planted library was loaded";
  EXPECT_EQ(testing::filesIn(targets.outside), std::vector<std::string>{});
}

// A list file whose name holds ']' cannot be named as a table: the refusal says so, where it
// once spoke of an unterminated date literal.
TEST_F(FirewallComponents, AListFileNamedWithABracketIsRefusedSayingWhatIsWrongWithTheName) {
  const fs::path list = store.scratch.path() / "ports]x.csv";
  fs::copy_file(fs::path(ORVANE_SOURCE_DIR) / "resources" / "BuiltinModelTypes" / "knownSevicePorts.csv", list);
  const std::wstring phrase = L"holds ']', which a table or column name cannot hold";
  auto scan = bind(kScan);
  FakeCategory sequence(2001);
  FakeItem item(sequence, 2006, Variant(fromUtf8(list.string())));
  EXPECT_EQ(callMethod(*scan, L"onPropertyChange", {asObject(item.item)}), Variant::fromBool(false));
  EXPECT_NE(toText(getProperty(*scan, L"lastError")).find(phrase), std::wstring::npos)
      << toUtf8(toText(getProperty(*scan, L"lastError")));
  useRows(slowScan(L"10.0.0.7", L"203.0.113.8", 2000, 4, 900));
  auto aggregate = bind(kAggregate);
  putProperty(*aggregate, L"knownServicePorts", Variant(fromUtf8(list.string())));
  try {
    callMethod(*aggregate, L"train");
    ADD_FAILURE() << "trained";
  } catch (const ComError& e) {
    EXPECT_NE(e.description().find(phrase), std::wstring::npos) << toUtf8(e.description());
  }
}

TEST_F(FirewallComponents, TheLongestPeriodRefusesWhatDoesNotFitAndNamesTheRange) {
  auto periodic = bind(kPeriodic);
  FakeCategory scanCategory(2009);
  putProperty(*periodic, L"maxInterval", Variant(900));
  for (const wchar_t* text : {L"99999999999", L"9", L"86401", L"-5"}) {
    FakeItem item(scanCategory, 2010, Variant(text));
    EXPECT_EQ(callMethod(*periodic, L"onPropertyChange", {asObject(item.item)}), Variant::fromBool(false)) << toUtf8(text);
    EXPECT_EQ(getProperty(*periodic, L"maxInterval"), Variant(900));
    EXPECT_EQ(item.value, Variant(L"900"));
    EXPECT_NE(toText(getProperty(*periodic, L"lastError")).find(L"from 10 to 86400"), std::wstring::npos);
  }
  FakeItem day(scanCategory, 2010, Variant(L"86400"));
  EXPECT_EQ(callMethod(*periodic, L"onPropertyChange", {asObject(day.item)}), Variant::fromBool(true));
  EXPECT_EQ(toText(getProperty(*periodic, L"lastError")), L"");
  EXPECT_EQ(getProperty(*periodic, L"maxInterval"), Variant(86400));
}

}  // namespace
}  // namespace orvane
