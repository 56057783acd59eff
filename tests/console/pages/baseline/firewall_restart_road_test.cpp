// A firewall family's results across a restart of the console: the family renamed after it was
// made, trained and its report analyzed in one session; the console closed and started again
// (a new model tree, nothing of the first session kept); the report's results shown and
// exported as the report's page and node do it.
#include <gtest/gtest.h>

#include <fstream>

#include "analysis/store/classified_events_in_jet_db.h"
#include "console/nodes/report_nodes.h"
#include "tests/console/pages/baseline/firewall_road_fixture.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;
using testing::FirewallAnalysisRoad;
using testing::joined;
using testing::RecordingNotificator;
using testing::visitors;

constexpr long kExportCommand = 4;
constexpr std::int32_t kReportedEvents = 500;  // the report's "Maximum number of reported events"

std::size_t lineCount(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::size_t lines = 0;
  for (std::string line; std::getline(in, line);) ++lines;
  return lines;
}

TEST_F(FirewallAnalysisRoad, AfterARestartARenamedFamilysResultsShowAndExportSayingWhatTheRowLimitCut) {
  std::wstring table;
  std::int32_t classified = 0;
  {
    RecordingNotificator training;
    ModelFamilyPtr family = trainedFamily(L"ASA-Edge", training);
    ASSERT_TRUE(family);
    ASSERT_EQ(results.size(), 1u) << toUtf8(joined(training.lines));
    ASSERT_TRUE(results[0].successful) << toUtf8(results[0].details);
    ClassificationPtr report = reportOn(*family, visitors(2));
    RecordingNotificator classifying;
    const ClusterClassificationRunResult run = runClassificationWorker({*report, **family->modelsBegin(), classifying});
    ASSERT_TRUE(run.results) << toUtf8(joined(classifying.lines));
    classified = run.classified;
    table = clusterMainTableName(**family->modelsBegin());
  }
  ASSERT_GT(classified, kReportedEvents);
  // The console closes: its page and tree go.
  page.reset();
  splitter = nullptr;
  firewallTree.reset();

  // The console starts again.
  FileSystemSimpleModelTree restarted(getModelsFolder() + L"/Firewall Traffic");
  EXPECT_TRUE(restarted.problems().empty());
  ASSERT_NE(restarted.find(L"ASA-Edge"), restarted.end());
  const ModelFamilyPtr family = restarted.find(L"ASA-Edge")->second;
  const ClassificationPtr report = family->findClassification(L"Tuesday")->second;
  const ConcreteModelPtr cluster = *family->modelsBegin();
  EXPECT_EQ(clusterMainTableName(*cluster), table) << "one name for the results before and after a restart";

  // The results table as the report shows it: the least typical events up to the report's limit.
  const std::shared_ptr<ShownClusterResults> rows = showResults(report, cluster);
  ASSERT_TRUE(rows);
  EXPECT_EQ(rows->rowCount(), kReportedEvents);
  EXPECT_TRUE(dialogs.shown.empty()) << lastMessage();

  // "Export" on the report: the file holds what the report shows, and the user is told what the
  // limit left out and where it is set.
  const fs::path file = scratch.path() / "edge.csv";
  dialogs.paths = {fromUtf8(file.string())};
  ClassificationGroupPreBuilt node(family, report);
  EXPECT_EQ(node.OnMenuCommand(nullptr, nullptr, kExportCommand, nullptr), S_OK);
  EXPECT_EQ(lineCount(file), static_cast<std::size_t>(kReportedEvents) + 1) << "a header and a line per event";
  ASSERT_FALSE(dialogs.messageTexts().empty());
  const std::wstring told = dialogs.messageTexts().back();
  EXPECT_NE(told.find(L"the " + std::to_wstring(kReportedEvents) + L" least typical of its " +
                      std::to_wstring(classified) + L" events"),
            std::wstring::npos)
      << toUtf8(told);
  EXPECT_NE(told.find(L"\"Maximum number of reported events\""), std::wstring::npos);
}

}  // namespace
}  // namespace orvane
