// What the firewall type's components make of their findings: the order the results list shows
// them in, the burst thresholds training gives, and texts that name who made the connections.
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/oleaut/conversion.h"
#include "tests/automation/firewall_components_fixture.h"

namespace orvane {
namespace {

using testing::Connection;
using testing::kAggregate;
using testing::kInbound;
using testing::kOutbound;
using testing::kPeriodic;
using testing::kScan;

class FirewallFindings : public ::testing::Test, public testing::FirewallComponentRig {
 protected:
  void trainOn(const std::vector<Connection>& rows, const char* file) {
    useRows(rows);
    callMethod(*bindWithPortLists(file), L"train");
  }
  void classify(const std::vector<Connection>& rows, const char* file) {
    useRows(rows);
    callMethod(*bindWithPortLists(file), L"classify");
  }
  std::vector<std::wstring> summariesOf(const wchar_t* agent) {
    return query(L"select distinct orvane_TopmostSummary from " + aspects() + L" where orvane_ClassifiedByAgent = '" +
                 agent + L"' order by 1");
  }
};

// Sixteen connections one second apart: event i (from 1) is the i-th; events 13 to 16 are one
// pair's, every other event a pair of its own.
std::vector<Connection> sixteenEvents() {
  std::vector<Connection> rows;
  for (int i = 1; i <= 16; ++i)
    rows.push_back({1.0 * i, i >= 13 ? L"10.0.0.20" : L"10.0.0." + std::to_wstring(100 + i), 40000 + i,
                    i >= 13 ? L"198.51.100.20" : L"198.51.100." + std::to_wstring(100 + i), 8000 + i});
  return rows;
}

TEST_F(FirewallFindings, FindingsAreRankedAmongThemselvesBelowEveryOtherEventAndAMarkStands) {
  trainOn(sixteenEvents(), kAggregate);
  useRows(sixteenEvents());
  giveVerdicts({{12, 0.95f}});
  // What the analyses found (agent, summary, events): the long scan, a shorter one, a beacon
  // whose call 9 a burst also holds, two bursts alike but for how rare their pairs are, and a
  // finding on the event the analyst marked Good.
  const struct {
    const wchar_t* agent;
    const wchar_t* summary;
    std::vector<std::int32_t> events;
  } findings[] = {{L"Slow scan recognition", L"long", {1, 2, 3, 4, 5}},
                  {L"Slow scan recognition", L"short", {6, 7, 8}},
                  {L"Periodic sequences", L"beacon", {9, 10}},
                  {L"Connection aggregation", L"burst at the beacon", {9}},
                  {L"Connection aggregation", L"burst of a busy pair", {13}},
                  {L"Connection aggregation", L"burst of a rare pair", {11}},
                  {L"Slow scan recognition", L"marked", {12}}};
  for (const auto& f : findings)
    for (std::int32_t id : f.events)
      execute(L"insert into " + aspects() + L" values (?, 0, ?, ?)", {Variant(id), Variant(f.agent), Variant(f.summary)});
  callMethod(*bindWithPortLists(kAggregate), L"classify");

  // Found by two analyses first; then each finding's first three events, the longer findings and
  // the rarer pairs first; then the rest of the long scan; then the events nothing found, by
  // their own membership, the one marked Good among them.
  const std::vector<std::int32_t> order = listOrder();
  ASSERT_EQ(order.size(), 16u);
  EXPECT_EQ(std::vector<std::int32_t>(order.begin(), order.begin() + 11),
            (std::vector<std::int32_t>{9, 10, 1, 2, 3, 6, 7, 8, 11, 13, 4}))
      << "then 5";
  EXPECT_EQ(order[11], 5);
  const auto membership = [this](std::int32_t id) {
    return toDouble(Variant(query(L"select membership from " + mainTable() + L" where orvane_EventID = " +
                                  std::to_wstring(id))[0]),
                    kLocaleEnglishUS);
  };
  double highestFinding = 0, lowestOther = 1;
  for (std::int32_t id : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 13}) highestFinding = std::max(highestFinding, membership(id));
  for (std::int32_t id : {14, 15, 16}) lowestOther = std::min(lowestOther, membership(id));
  EXPECT_LT(highestFinding, lowestOther);
  EXPECT_LT(highestFinding, 1e-7) << "a finding shows as 0.0000000, Critical";
  EXPECT_FLOAT_EQ(static_cast<float>(membership(12)), 0.95f);
}

// A browser opens a page's parts at once: training saw up to 25 connections a minute to its
// web servers, so 25 to a server it never met are browsing too; 80 are not. A partner's 40 a
// minute to the web server set no measure for a port nobody reached from outside: 16 guesses
// at the remote desktop are a burst.
TEST_F(FirewallFindings, BurstThresholdsComeFromWhatTrainingSawForTheServiceAndDirection) {
  const auto pageLoad = [](const wchar_t* client, const std::wstring& server, int connections, double at) {
    std::vector<Connection> rows;
    for (int i = 0; i < connections; ++i)
      rows.push_back({at + (i % 5) * 0.7, client, 50000 + i, server, 443, kOutbound});
    return rows;
  };
  std::vector<Connection> training;
  for (int s = 0; s < 5; ++s) {
    const auto load = pageLoad(L"10.0.0.9", L"203.0.100." + std::to_wstring(s + 1), 25, 600.0 * s);
    training.insert(training.end(), load.begin(), load.end());
  }
  for (int i = 0; i < 30; ++i)
    training.push_back({5.0 + 60 * i, L"10.0.0.80", 443, L"198.51.100." + std::to_wstring(i + 1), 40000 + i, kInbound});
  for (int i = 0; i < 40; ++i) training.push_back({3000.0 + i, L"10.0.0.80", 443, L"198.51.100.50", 45000 + i, kInbound});
  trainOn(training, kAggregate);

  std::vector<Connection> day = training;
  for (const auto& part : {pageLoad(L"10.0.0.9", L"203.0.100.99", 25, 5000),   // a new server: browsing
                           pageLoad(L"10.0.0.10", L"203.0.100.1", 25, 5200),   // another browser: browsing
                           pageLoad(L"10.0.0.9", L"203.0.100.98", 80, 5400)})  // beyond twice the service's 25
    day.insert(day.end(), part.begin(), part.end());
  for (int i = 0; i < 16; ++i) day.push_back({6000.0 + i, L"10.0.0.33", 3389, L"203.0.113.9", 1025 + i, kInbound});
  classify(day, kAggregate);
  EXPECT_EQ(summariesOf(L"Connection aggregation"),
            (std::vector<std::wstring>{
                L"16 connections from 203.0.113.9 to 10.0.0.33 service 3389, up to 16 within 60 seconds (training saw at "
                L"most 0 "
                L"between these hosts, none for the service inbound)",
                L"80 connections from 10.0.0.9 to 203.0.100.98 service 443, up to 80 within 60 seconds (training saw at "
                L"most 0 "
                L"between these hosts, 25 for the service outbound)"}));
}

// A password guesser at the secure shell: 400 tries in twenty minutes, one every 3 s, so 21 in
// any minute, at a service training never saw from outside. Every try lies in a minute beyond
// the floor of 10: the finding flags all 400 and says so, and it heads the list before a burst
// of 16 whose pair is rarer.
TEST_F(FirewallFindings, ABurstIsFlaggedOnEveryEventItCountsAndRanksByThem) {
  std::vector<Connection> training;
  for (int i = 0; i < 30; ++i)
    training.push_back({5.0 + 60 * i, L"10.0.0.80", 443, L"198.51.100." + std::to_wstring(i + 1), 40000 + i, kInbound});
  trainOn(training, kAggregate);
  // Events are numbered in time order: the visits 1 to 30, the burst of 16 31 to 46, the
  // guesser's tries 47 to 446.
  std::vector<Connection> day = training;
  for (int i = 0; i < 400; ++i)
    day.push_back({10000.0 + 3 * i, L"172.16.200.22", 22, L"193.42.33.7", 30000 + i, kInbound});
  for (int i = 0; i < 16; ++i) day.push_back({6000.0 + i, L"10.0.0.33", 3389, L"203.0.113.9", 1025 + i, kInbound});
  useRows(day);
  giveVerdicts();
  callMethod(*bindWithPortLists(kAggregate), L"classify");

  const std::vector<std::wstring> flagged = this->flagged(L"Connection aggregation");
  EXPECT_EQ(std::count(flagged.begin(), flagged.end(), L"172.16.200.22|22"), 400);
  EXPECT_EQ(std::count(flagged.begin(), flagged.end(), L"10.0.0.33|3389"), 16);
  EXPECT_EQ(flagged.size(), 416u) << "nothing of the web server's visits";
  EXPECT_EQ(summariesOf(L"Connection aggregation"),
            (std::vector<std::wstring>{
                L"16 connections from 203.0.113.9 to 10.0.0.33 service 3389, up to 16 within 60 seconds (training saw at "
                L"most 0 between these hosts, none for the service inbound)",
                L"400 connections from 193.42.33.7 to 172.16.200.22 service 22, up to 21 within 60 seconds (training "
                L"saw at most 0 between these hosts, none for the service inbound)"}));
  const std::vector<std::int32_t> order = listOrder();
  ASSERT_GE(order.size(), 6u);
  EXPECT_EQ(std::vector<std::int32_t>(order.begin(), order.begin() + 6),
            (std::vector<std::int32_t>{47, 48, 49, 31, 32, 33}));
}

// A burst's windows over the threshold are flagged with every event inside them, also the
// steady calls that share a minute with the burst; calls a minute away from it are not.
TEST_F(FirewallFindings, TheEventsOfEveryWindowBeyondTheThresholdAreFlaggedAndNoOthers) {
  std::vector<Connection> steady;  // one call every 10 s: 7 in any minute, so the threshold is 14
  for (int i = 0; i < 100; ++i) steady.push_back({10.0 * i, L"10.0.0.80", 80, L"198.51.100.4", 40000 + i, kInbound});
  trainOn(steady, kAggregate);
  std::vector<Connection> day = steady;
  for (int i = 0; i < 40; ++i) day.push_back({500.5 + 0.5 * i, L"10.0.0.80", 80, L"198.51.100.4", 45000 + i, kInbound});
  classify(day, kAggregate);
  // The minute around the call at 480 s holds 7 calls and 20 of the burst; the one around 470 s
  // none of it. The last beyond 14 is the minute around 540 s (21 of the burst and 6 calls).
  std::vector<std::wstring> times;
  for (const std::wstring& t : query(L"select cast(round((m.evtDateTime - (select min(evtDateTime) from " + mainTable() +
                                     L")) * 86400) as integer) from " + aspects() + L" a join " + mainTable() +
                                     L" m on m.orvane_EventID = a.orvane_EventID where m.LaddrPort = 80 and "
                                     L"a.orvane_ClassifiedByAgent = 'Connection aggregation' and m.FaddrPort < 45000 "
                                     L"order by 1"))
    times.push_back(t);
  EXPECT_EQ(times, (std::vector<std::wstring>{L"450", L"460", L"470", L"480", L"490", L"500", L"510", L"520", L"530",
                                              L"540", L"550", L"560", L"570"}));
  EXPECT_EQ(query(L"select count(*) from " + aspects() + L" a join " + mainTable() +
                  L" m on m.orvane_EventID = a.orvane_EventID where m.FaddrPort >= 45000"),
            std::vector<std::wstring>{L"40"});
}

// The foreign host of an inbound connection made it, the local host of an outbound one; and an
// inbound call's port is the local one.
TEST_F(FirewallFindings, TextsNameWhoMadeTheConnections) {
  const std::vector<Connection> quiet{{0, L"10.0.0.9", 50000, L"198.51.100.3", 443, kOutbound}};
  useRows(quiet);
  for (const char* file : {kAggregate, kPeriodic, kScan}) callMethod(*bindWithPortLists(file), L"train");

  std::vector<Connection> burst = quiet;
  for (int i = 0; i < 30; ++i) burst.push_back({100 + 0.5 * i, L"10.0.0.9", 50001 + i, L"198.51.100.3", 443, kOutbound});
  classify(burst, kAggregate);
  EXPECT_EQ(summariesOf(L"Connection aggregation"),
            std::vector<std::wstring>{L"30 connections from 10.0.0.9 to 198.51.100.3 service 443, up to 30 within 60 seconds "
                                      L"(training saw at most 1 between these hosts, 1 for the service outbound)"});

  // A monitor calling the web server every minute from a new port each time, and a scanner
  // probing one port after another every 300 s from its port 44000: a periodic call, and a scan
  // that is none.
  std::vector<Connection> day = quiet;
  for (int i = 0; i < 30; ++i) day.push_back({60.0 * i, L"10.0.0.80", 443, L"198.51.100.7", 41000 + i, kInbound});
  for (int i = 0; i < 15; ++i) day.push_back({300.0 * i, L"10.0.0.50", 2000 + i, L"203.0.113.99", 44000, kInbound});
  classify(day, kPeriodic);
  EXPECT_EQ(summariesOf(L"Periodic sequences"),
            std::vector<std::wstring>{L"198.51.100.7 called 10.0.0.80 port 443 periodically (length=30, period=60)"});
  callMethod(*bindWithPortLists(kScan), L"classify");
  EXPECT_EQ(flagged(L"Slow scan recognition").size(), 15u);
}

}  // namespace
}  // namespace orvane
