// A report over the night a firewall's clock goes back, as the console makes and classifies it:
// the firewall keeps Berlin time, so its log writes 2:00 to 2:59 twice, and the machine runs in
// Berlin's zone. The beacon calling through that hour and the slow scan probing through it are
// one finding each, with every event, as on any other night.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "tests/console/pages/baseline/firewall_road_fixture.h"
#include "tests/support/scoped_locale.h"

namespace orvane {
namespace {

using testing::Connection;
using testing::FirewallAnalysisRoad;
using testing::joined;
using testing::RecordingNotificator;
using testing::schemaFailures;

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

  std::map<std::wstring, std::set<std::wstring>> findings;  // agent: summary -> "laddr:lport"
  for (const auto& row : testing::queryResults(
           result.results->databasePath(),
           L"select a.orvane_ClassifiedByAgent || ': ' || a.orvane_TopmostSummary as finding, m.LaddrIP || ':' || "
           L"m.LaddrPort as probed from [" + result.results->mainTable() + L"_Aspects] a join [" +
               result.results->mainTable() + L"] m on m.orvane_EventID = a.orvane_EventID "
               L"where a.orvane_ClassifiedByAgent <> ''",
           {L"finding", L"probed"}))
    findings[toText(row[0])].insert(toText(row[1]));
  std::string found;
  for (const auto& [finding, events] : findings) found += toUtf8(finding) + " (" + std::to_string(events.size()) + ")\n";

  const std::wstring beacon =
      L"Periodic sequences: 10.0.0.7 called 203.0.113.50 port 443 periodically (length=48, period=300)";
  ASSERT_TRUE(findings.count(beacon)) << found;
  EXPECT_EQ(findings.at(beacon).size(), static_cast<std::size_t>(kCalls));
  const std::wstring scan = L"Slow scan recognition: From 203.0.113.8: Same LaddrIP(10.0.0.50) was probed at "
                            L"LaddrPort values from 2000 to 2007 with the same interval of 900 seconds";
  ASSERT_TRUE(findings.count(scan)) << found;
  EXPECT_EQ(findings.at(scan).size(), static_cast<std::size_t>(kProbes));
}

}  // namespace
}  // namespace orvane
