// A report over the night a firewall's clock goes back, as the console makes and classifies it:
// the firewall keeps Berlin time, so its log writes 2:00 to 2:59 twice, and the machine runs in
// Berlin's zone. The beacon calling through that hour and the slow scan probing through it are
// one finding each, with every event, as on any other night.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "console/runs/report_classification.h"
#include "tests/console/pages/baseline/firewall_road_fixture.h"
#include "tests/support/scoped_locale.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;
using testing::Connection;
using testing::FirewallAnalysisRoad;
using testing::joined;
using testing::RecordingNotificator;
using testing::schemaFailures;

using Findings = std::map<std::wstring, std::set<std::wstring>>;  // agent: summary -> "laddr:lport"

// What the analyses of a report's run found, each finding with the events it flags.
Findings findingsOf(const ClusterClassificationResults& results) {
  Findings findings;
  for (const auto& row : testing::queryResults(
           results.databasePath(),
           L"select a.orvane_ClassifiedByAgent || ': ' || a.orvane_TopmostSummary as finding, m.LaddrIP || ':' || "
           L"m.LaddrPort as probed from [" + results.mainTable() + L"_Aspects] a join [" + results.mainTable() +
               L"] m on m.orvane_EventID = a.orvane_EventID where a.orvane_ClassifiedByAgent <> ''",
           {L"finding", L"probed"}))
    findings[toText(row[0])].insert(toText(row[1]));
  return findings;
}

std::string described(const Findings& findings) {
  std::string found;
  for (const auto& [finding, events] : findings) found += toUtf8(finding) + " (" + std::to_string(events.size()) + ")\n";
  return found;
}

TEST_F(FirewallAnalysisRoad, AReportOverTheNightTheClocksGoBackFindsTheBeaconAndTheSlowScanWhole) {
  orvane::testing::ScopedTimeZone berlin("Europe/Berlin");
  ASSERT_TRUE(berlin.available()) << "tzdata has no Europe/Berlin (scripts/install-deps installs it)";
  ModelFamilyPtr family = trainedOnMonday();
  ASSERT_TRUE(family);
  ConcreteModel& cluster = **family->modelsBegin();

  // From 23:00 UTC on 24 Oct 2026, two hours before Berlin's clocks go back (01:00 UTC): the
  // visitors, a program calling home every 300 s for four hours, and a slow scan of eight ports
  // 900 s apart through the hour written twice.
  const std::time_t start = 1792890000 - 2 * 3600;
  std::vector<Connection> night = testing::visitors(2);
  constexpr int kCalls = 48, kProbes = 8;
  for (int i = 0; i < kCalls; ++i) night.push_back({600 + 300 * i, false, "10.0.0.7", 30000 + i, "203.0.113.50", 443});
  for (int i = 0; i < kProbes; ++i) night.push_back({5400 + 900 * i, true, "10.0.0.50", 2000 + i, "203.0.113.8", 51000});
  const std::filesystem::path log = scratch.path() / "night.log";
  testing::writeAsaLogFrom(log, night, start, true);
  const ClassificationPtr report = reportOnLog(*family, log);

  RecordingNotificator classifying;
  const ClusterClassificationRunResult result = runClassificationWorker({*report, cluster, classifying});
  ASSERT_TRUE(result.results) << toUtf8(joined(classifying.lines));
  EXPECT_EQ(schemaFailures(classifying.lines), std::vector<std::wstring>{});
  EXPECT_TRUE(classifying.has(L"The log was read as local time of Europe/Berlin: the log steps back an hour at 3:00 AM "
                              L"on 10/25/2026"))
      << toUtf8(joined(classifying.lines));

  const Findings findings = findingsOf(*result.results);
  const std::string found = described(findings);

  const std::wstring beacon =
      L"Periodic sequences: 10.0.0.7 called 203.0.113.50 port 443 periodically (length=48, period=300)";
  ASSERT_TRUE(findings.count(beacon)) << found;
  EXPECT_EQ(findings.at(beacon).size(), static_cast<std::size_t>(kCalls));
  const std::wstring scan = L"Slow scan recognition: From 203.0.113.8: Same LaddrIP(10.0.0.50) was probed at "
                            L"LaddrPort values from 2000 to 2007 with the same interval of 900 seconds";
  ASSERT_TRUE(findings.count(scan)) << found;
  EXPECT_EQ(findings.at(scan).size(), static_cast<std::size_t>(kProbes));
}

// A firewall whose clock does not change (UTC, or a fixed offset) writes its stamps straight
// through the civil times of the zone's change: its report finds what the same log read under UTC
// finds, and the run says in its Status row and the results' title which clock it read the log in.
TEST_F(FirewallAnalysisRoad, AReportOverTheNightTheClocksChangeOfAFirewallOnUtcOrAFixedOffsetFindsWhatUtcFinds) {
  ModelFamilyPtr family = trainedOnMonday();
  ASSERT_TRUE(family);
  const ConcreteModelPtr cluster = *family->modelsBegin();
  struct Night {
    const char* zone;
    std::int64_t change;  // UTC seconds
    std::int64_t before;  // the zone's offset before it
    const wchar_t* clock;  // what the run says of it
  };
  const Night nights[] = {
      {"Europe/Berlin", 1792890000, 7200,
       L"The log was read as a clock that does not change: its stamps run through the hour Europe/Berlin repeats "
       L"from 2:00 AM on 10/25/2026 without stepping back"},
      {"America/New_York", 1772953200, -18000,
       L"The log was read as a clock that does not change: its stamps run through the hour America/New_York skips at "
       L"2:00 AM on 3/8/2026"},
      {"America/Santiago", 1788667200, -14400,
       L"The log was read as a clock that does not change: its stamps run through the hour America/Santiago skips at "
       L"12:00 AM on 9/6/2026"},
  };
  // The beacon and the scan as on the night above, their stamps from two hours before the
  // change's civil time to two hours after it on the firewall's clock.
  std::vector<Connection> traffic = testing::visitors(2);
  constexpr int kCalls = 48, kProbes = 8;
  for (int i = 0; i < kCalls; ++i) traffic.push_back({600 + 300 * i, false, "10.0.0.7", 30000 + i, "203.0.113.50", 443});
  for (int i = 0; i < kProbes; ++i) traffic.push_back({5400 + 900 * i, true, "10.0.0.50", 2000 + i, "203.0.113.8", 51000});
  const fs::path log = scratch.path() / "night.log";
  const auto writeNight = [&](const Night& n) {
    // A firewall on UTC, or on any offset all year, writes these civil times straight on.
    testing::writeAsaLogFrom(log, traffic, static_cast<std::time_t>(n.change + n.before - 2 * 3600), false);
  };
  // The report's source is chosen once; each night writes the log anew.
  writeNight(nights[0]);
  const ClassificationPtr report = reportOnLog(*family, log);
  for (const Night& n : nights) {
    SCOPED_TRACE(n.zone);
    writeNight(n);
    const auto findingsOfRun = [&] {
      RecordingNotificator classifying;
      const ClusterClassificationRunResult result = runClassificationWorker({*report, *cluster, classifying});
      EXPECT_TRUE(result.results) << toUtf8(joined(classifying.lines));
      return result.results ? findingsOf(*result.results) : Findings{};
    };
    Findings underUtc;
    {
      orvane::testing::ScopedTimeZone utc("UTC");
      underUtc = findingsOfRun();
    }
    orvane::testing::ScopedTimeZone zone(n.zone);
    ASSERT_TRUE(zone.available()) << "tzdata has no " << n.zone << " (scripts/install-deps installs it)";
    const Findings inZone = findingsOfRun();
    // The report's Analyze, as its button runs it: the cluster's Status row and the progress window.
    RecordingNotificator analyzing;
    const std::vector<TrainResult> rows = classifyAllClusters({*report, *family, analyzing});
    ASSERT_EQ(rows.size(), 1u) << toUtf8(joined(analyzing.lines));
    EXPECT_EQ(rows[0].details, L"Analysis Completed. " + std::wstring(n.clock));
    EXPECT_TRUE(analyzing.has(n.clock)) << toUtf8(joined(analyzing.lines));
    EXPECT_EQ(inZone, underUtc) << "in the zone:\n" << described(inZone) << "under UTC:\n" << described(underUtc);
    EXPECT_EQ(inZone.count(L"Periodic sequences: 10.0.0.7 called 203.0.113.50 port 443 periodically (length=48, "
                           L"period=300)"),
              1u)
        << described(inZone);
    const std::wstring title = resultsTitle(report, cluster);
    EXPECT_NE(title.find(n.clock), std::wstring::npos) << toUtf8(title);
  }
  saveResultsView("firewall_results_clock_unchanged.png", 900, 520);
}

}  // namespace
}  // namespace orvane
