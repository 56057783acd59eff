// Stop on a firewall family's "Analyze" in each of its steps (reading and classifying the
// events, each analysis component, the choice of the least typical events): the run ends in that step, says in its lines and in the
// report's result table what the results keep and which analyses the stop cut, and leaves the
// results a stopped run leaves (what was written, published) and the family's files as they were.
#include <gtest/gtest.h>

#include <regex>

#include "analysis/store/classified_events_in_jet_db.h"
#include "console/runs/report_classification.h"
#include "tests/console/pages/baseline/firewall_stop_fixture.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;
using testing::familyFiles;
using testing::FirewallAnalysisRoad;
using testing::joined;
using testing::PhaseStopNotificator;
using testing::RecordedReports;
using testing::saveStoppedProgressWindow;
using testing::schemaFailures;
using testing::visitors;

const std::vector<std::wstring> kAnalyzeSteps = {L"Reading and classifying the events",
                                                 L"Running analysis schema fw1-scan.wsc",
                                                 L"Running analysis schema fw2-aggregate.wsc",
                                                 L"Running analysis schema fw3-periodic.wsc",
                                                 L"Choosing the least typical events"};

// The events a stopped run's line says its results keep (0 for none).
std::int64_t keptOfLine(const std::wstring& line) {
  std::wsmatch number;
  return std::regex_search(line, number, std::wregex(L"keep the (\\d+) events")) ? std::stoll(number[1].str()) : 0;
}

TEST_F(FirewallAnalysisRoad, AStopInEachStepOfAnAnalyzeEndsItThereAndSaysWhichAnalysesItCut) {
  ModelFamilyPtr family = trainedOnMonday();
  ASSERT_TRUE(family);
  const ConcreteModelPtr cluster = *family->modelsBegin();
  const fs::path folder = fs::path(toUtf8(family->folderPath()));
  const ClassificationPtr report = reportOn(*family, visitors(2));
  const std::wstring database = clusterDatabasePath(report->folderPath(), *cluster);
  const auto storedEvents = [&] {
    return toInt32(testing::queryResults(database, L"select count(*) as n from [" + clusterMainTableName(*cluster) + L"]",
                                         {L"n"})
                       .at(0)
                       .at(0));
  };
  RecordedReports reports;
  const auto events = static_cast<std::int64_t>(visitors(2).size());
  std::vector<TrainResult> rows;
  // The checks each step asks, counted on a run that is not stopped, with or without the
  // report's exhaustive search (which chooses the least typical events after the schemas).
  constexpr std::int32_t kLeastTypical = 100;
  const auto countedRun = [&](bool exhaustive) {
    if (exhaustive) {
      ClassificationSettings settings;
      family->configuration().loadClassificationSettings(settings, *report);
      settings.useExhaustiveSearch = true;
      settings.maxEvents = kLeastTypical;
      family->configuration().saveClassificationSettings(settings, *report);
    }
    auto counting = std::make_unique<PhaseStopNotificator>(kAnalyzeSteps);
    rows = classifyAllClusters({*report, *family, *counting});
    EXPECT_EQ(rows.size(), 1u);
    EXPECT_TRUE(!rows.empty() && rows[0].successful) << toUtf8(joined(counting->lines()));
    EXPECT_EQ(storedEvents(), exhaustive ? kLeastTypical : events);
    return counting;
  };

  const std::wstring cutLine = L"Analysis schemas cut by the stop: ";
  const std::wstring running = L" (stopped while it ran: its findings are incomplete)";
  const struct {
    std::size_t step;
    bool exhaustive;
    bool everyEventKept;
    std::wstring last;  // the line after the one of what the results keep
  } cases[] = {
      {1, false, false, cutLine + L"fw1-scan.wsc (not run), fw2-aggregate.wsc (not run), fw3-periodic.wsc (not run)"},
      {2, false, true, cutLine + L"fw1-scan.wsc" + running + L", fw2-aggregate.wsc (not run), fw3-periodic.wsc (not run)"},
      {3, false, true, cutLine + L"fw2-aggregate.wsc" + running + L", fw3-periodic.wsc (not run)"},
      {4, false, true, cutLine + L"fw3-periodic.wsc" + running},
      {5, true, true, L"The least typical events were not chosen: the results hold every event classified"},
  };
  std::unique_ptr<PhaseStopNotificator> counting;
  for (const auto& c : cases) {
    SCOPED_TRACE(toUtf8(kAnalyzeSteps[c.step - 1]));
    if (!counting || c.exhaustive) counting = countedRun(c.exhaustive);
    ASSERT_GT(counting->checksIn(c.step), 10) << "the step asks whether to stop while it works";
    const std::map<std::string, std::string> before = familyFiles(folder);
    PhaseStopNotificator stopping(kAnalyzeSteps);
    stopping.stopAt(c.step, counting->checksIn(c.step) / 2);
    rows = classifyAllClusters({*report, *family, stopping});
    const std::vector<std::wstring> lines = stopping.lines();

    EXPECT_EQ(stopping.stoppedIn(), static_cast<int>(c.step)) << toUtf8(joined(lines));
    EXPECT_EQ(stopping.lastStep(), c.step) << "no later step started after the stop";
    EXPECT_EQ(reports.texts(), std::vector<std::wstring>{}) << "a stop the user asked for shows no box";
    EXPECT_EQ(schemaFailures(lines), std::vector<std::wstring>{}) << "a stop is no failure";
    EXPECT_FALSE(stopping.has(L"End classification"));

    // The last lines: what the results keep, then what the stop cut.
    ASSERT_GE(lines.size(), 2u);
    const std::wstring modelLine = L"Model Firewall1 : ";
    const std::wstring& keptLine = lines[lines.size() - 2];
    ASSERT_EQ(keptLine.rfind(modelLine + L"Stopped", 0), 0u) << toUtf8(joined(lines));
    const std::int64_t kept = keptOfLine(keptLine);
    if (c.everyEventKept) EXPECT_EQ(kept, events);
    else EXPECT_LT(kept, events);
    EXPECT_EQ(lines.back(), c.last);

    // The result table's row for the cluster says the same.
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].name, cluster->displayName());
    EXPECT_FALSE(rows[0].successful);
    EXPECT_TRUE(rows[0].stopped);
    EXPECT_EQ(rows[0].details, keptLine.substr(modelLine.size()) + L". " + c.last);

    // The results hold what the run wrote before the stop; the family is as it was.
    EXPECT_EQ(storedEvents(), kept);
    for (const fs::directory_entry& entry : fs::directory_iterator(toUtf8(report->folderPath())))
      EXPECT_EQ(entry.path().string().find("unfinished"), std::string::npos) << entry.path();
    EXPECT_TRUE(familyFiles(folder) == before) << "an Analyze changes nothing of the family";
    if (c.step == 3) saveStoppedProgressWindow(lines, "firewall_analyze_stopped_in_fw2.png");
  }
}

}  // namespace
}  // namespace orvane
