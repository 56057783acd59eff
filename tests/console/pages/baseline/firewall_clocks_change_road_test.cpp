// A report over the night a firewall's clock goes back, as the console makes and classifies it:
// the firewall keeps Berlin time, so its log writes 2:00 to 2:59 twice, and the machine runs in
// Berlin's zone, or in another with the report's source stating Berlin's. The beacon calling
// through that hour and the slow scan probing through it are one finding each, with every event,
// as on any other night.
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
  // The log steps back through the repeated hour: its stamps have nothing to say of the clock.
  EXPECT_EQ(joined(classifying.lines).find(L"clock"), std::wstring::npos) << toUtf8(joined(classifying.lines));

  const Findings findings = findingsOf(*result.results);
  const std::string found = described(findings);
  {
    // The report's own source states the firewall's zone; the machine runs in another.
    openReport(*family, report);
    chooseDeviceClock(L"Europe/Berlin");
    orvane::testing::ScopedTimeZone kolkata("Asia/Kolkata");
    RecordingNotificator stated;
    const ClusterClassificationRunResult again = runClassificationWorker({*report, cluster, stated});
    ASSERT_TRUE(again.results) << toUtf8(joined(stated.lines));
    EXPECT_EQ(findingsOf(*again.results), findings) << described(findingsOf(*again.results));
  }

  const std::wstring beacon =
      L"Periodic sequences: 10.0.0.7 called 203.0.113.50 port 443 periodically (length=48, period=300)";
  ASSERT_TRUE(findings.count(beacon)) << found;
  EXPECT_EQ(findings.at(beacon).size(), static_cast<std::size_t>(kCalls));
  const std::wstring scan = L"Slow scan recognition: From 203.0.113.8: Same LaddrIP(10.0.0.50) was probed at "
                            L"LaddrPort values from 2000 to 2007 with the same interval of 900 seconds";
  ASSERT_TRUE(findings.count(scan)) << found;
  EXPECT_EQ(findings.at(scan).size(), static_cast<std::size_t>(kProbes));
}

// A firewall on UTC writes its stamps straight through the civil times of the zone's change. Its
// report's source stating "UTC", the report finds what the same log read on a machine on UTC finds,
// and the run has nothing to say of the clock. Left at the machine's zone, the log is read as that
// zone's time, and the run says in its progress window, its Status row and the results' title
// that the stamps look like another clock, naming the setting to change.
TEST_F(FirewallAnalysisRoad, AReportOverTheNightTheClocksChangeOfAFirewallOnUtcFindsWhatUtcFindsWhenItsClockIsStated) {
  ModelFamilyPtr family = trainedOnMonday();
  ASSERT_TRUE(family);
  const ConcreteModelPtr cluster = *family->modelsBegin();
  struct Night {
    const char* zone;
    std::int64_t change;  // UTC seconds
    std::int64_t before;  // the zone's offset before it
    const wchar_t* warning;  // what the run says of the stamps read in the zone
  };
  const Night nights[] = {
      {"Europe/Berlin", 1792890000, 7200,
       L"The stamps look like another clock than Europe/Berlin: the log runs through the hour the zone repeats from "
       L"2:00 AM on 10/25/2026 and on without stepping back; if the device keeps UTC or another clock, set \"Device "
       L"clock\" of the data source to it"},
      {"America/New_York", 1772953200, -18000,
       L"The stamps look like another clock than America/New_York: the log holds "},
      {"America/Santiago", 1788667200, -14400,
       L"The stamps look like another clock than America/Santiago: the log holds "},
  };
  // The beacon and the scan as on the night above, their stamps from two hours before the
  // change's civil time to two hours after it on the firewall's clock.
  std::vector<Connection> traffic = testing::visitors(2);
  constexpr int kCalls = 48, kProbes = 8;
  for (int i = 0; i < kCalls; ++i) traffic.push_back({600 + 300 * i, false, "10.0.0.7", 30000 + i, "203.0.113.50", 443});
  for (int i = 0; i < kProbes; ++i) traffic.push_back({5400 + 900 * i, true, "10.0.0.50", 2000 + i, "203.0.113.8", 51000});
  const fs::path log = scratch.path() / "night.log";
  const auto writeNight = [&](const Night& n) {
    testing::writeAsaLogFrom(log, traffic, static_cast<std::time_t>(n.change + n.before - 2 * 3600), false);
  };
  // The report's source is chosen once, its clock stated; each night writes the log anew.
  writeNight(nights[0]);
  const ClassificationPtr report = reportOnLog(*family, log, L"UTC");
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
    EXPECT_EQ(rows[0].details, L"Analysis Completed");
    EXPECT_EQ(inZone, underUtc) << "in the zone:\n" << described(inZone) << "under UTC:\n" << described(underUtc);
    EXPECT_EQ(inZone.count(L"Periodic sequences: 10.0.0.7 called 203.0.113.50 port 443 periodically (length=48, "
                           L"period=300)"),
              1u)
        << described(inZone);
  }

  // The clock left at the machine's zone: the dense log of the firewall on UTC is read as the
  // zone's time, and the run warns.
  openReport(*family, report);
  chooseDeviceClock(L"This machine's time zone");
  for (const Night& n : nights) {
    SCOPED_TRACE(n.zone);
    writeNight(n);
    orvane::testing::ScopedTimeZone zone(n.zone);
    RecordingNotificator analyzing;
    const std::vector<TrainResult> rows = classifyAllClusters({*report, *family, analyzing});
    ASSERT_EQ(rows.size(), 1u) << toUtf8(joined(analyzing.lines));
    EXPECT_EQ(rows[0].details.rfind(L"Analysis Completed. " + std::wstring(n.warning), 0), 0u) << toUtf8(rows[0].details);
    EXPECT_NE(rows[0].details.find(L"set \"Device clock\" of the data source to it"), std::wstring::npos);
    EXPECT_NE(joined(analyzing.lines).find(n.warning), std::wstring::npos) << toUtf8(joined(analyzing.lines));
    const std::wstring title = resultsTitle(report, cluster);
    EXPECT_NE(title.find(n.warning), std::wstring::npos) << toUtf8(title);
  }
  saveResultsView("firewall_results_clock_warning.png", 900, 520);
}

}  // namespace
}  // namespace orvane
