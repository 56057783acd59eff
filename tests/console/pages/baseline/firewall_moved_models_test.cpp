// A firewall family whose models folder was restored at another path (the place it was made at
// gone) analyses as it did where it was made: its analysis components read the port lists of
// the family's folder where it is now. And a run in which one of those components fails says
// so in its row, its kept outcome and the results' title, and never reads as completed.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

#include "analysis/store/classified_events_in_jet_db.h"
#include "analysis/store/file_system_model_tree.h"
#include "console/runs/report_classification.h"
#include "tests/console/pages/baseline/firewall_road_fixture.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;
using testing::dayWithFindings;
using testing::FirewallAnalysisRoad;
using testing::joined;
using testing::RecordingNotificator;
using testing::schemaFailures;

// Every finding of the cluster's results in the report: "agent|local:port|foreign", sorted.
std::vector<std::wstring> agentFindings(const Classification& report, const ConcreteModel& cluster) {
  const std::wstring main = clusterMainTableName(cluster);
  std::vector<std::wstring> found;
  for (const auto& row : testing::queryResults(
           clusterDatabasePath(report.folderPath(), cluster),
           L"select a.orvane_ClassifiedByAgent as agent, m.LaddrIP as laddr, m.LaddrPort as lport, m.FaddrIP as faddr "
           L"from [" + main + L"_Aspects] a join [" + main + L"] m on m.orvane_EventID = a.orvane_EventID "
           L"where a.orvane_ClassifiedByAgent <> ''",
           {L"agent", L"laddr", L"lport", L"faddr"}))
    found.push_back(toText(row[0]) + L"|" + toText(row[1]) + L":" + toText(row[2]) + L"|" + toText(row[3]));
  std::sort(found.begin(), found.end());
  return found;
}

std::string familyFileText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

bool foundBy(const std::vector<std::wstring>& findings, const std::wstring& agent) {
  return std::any_of(findings.begin(), findings.end(),
                     [&agent](const std::wstring& f) { return f.rfind(agent + L"|", 0) == 0; });
}

TEST_F(FirewallAnalysisRoad, AFamilyWhoseModelsFolderWasRestoredElsewhereFindsWhatItFoundBefore) {
  ModelFamilyPtr family = trainedOnMonday();
  ASSERT_TRUE(family);
  ClassificationPtr report = reportOn(*family, dayWithFindings());
  {
    RecordingNotificator run;
    const std::vector<TrainResult> rows = classifyAllClusters({*report, *family, run});
    ASSERT_EQ(rows.size(), 1u);
    ASSERT_TRUE(rows[0].successful) << toUtf8(joined(run.lines));
  }
  const std::vector<std::wstring> before = agentFindings(*report, **family->modelsBegin());
  for (const wchar_t* agent : {L"Slow scan recognition", L"Connection aggregation", L"Periodic sequences"})
    ASSERT_TRUE(foundBy(before, agent)) << toUtf8(agent);

  // The data folder restored under another path on another machine: the old place is gone.
  const fs::path made = scratch.path() / "data";
  const fs::path restored = scratch.path() / "restored" / "data";
  fs::create_directories(restored.parent_path());
  fs::copy(made, restored, fs::copy_options::recursive);
  const std::string familyFileBefore = familyFileText(restored / "orvane" / "Models" / "Firewall Traffic" / "Firewall1.xml");
  fs::remove_all(made);
  ::setenv("XDG_DATA_HOME", restored.c_str(), 1);

  const auto tree = std::make_shared<FileSystemSimpleModelTree>(getModelsFolder() + L"/Firewall Traffic");
  ModelFamilyPtr moved = tree->find(L"Firewall1")->second;
  ClassificationPtr movedReport = moved->findClassification(L"Tuesday")->second;
  RecordingNotificator run;
  const std::vector<TrainResult> rows = classifyAllClusters({*movedReport, *moved, run});
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(schemaFailures(run.lines), std::vector<std::wstring>{});
  EXPECT_TRUE(rows[0].successful) << toUtf8(rows[0].details);
  EXPECT_EQ(agentFindings(*movedReport, **moved->modelsBegin()), before);
  // The family file keeps the paths as it stored them: a console still at the old place reads
  // them as it always did.
  EXPECT_EQ(familyFileText(restored / "orvane" / "Models" / "Firewall Traffic" / "Firewall1.xml"), familyFileBefore);
}

TEST_F(FirewallAnalysisRoad, ARunWhoseAnalysisComponentFailedIsNoCompletedAnalysis) {
  ModelFamilyPtr family = trainedOnMonday();
  ASSERT_TRUE(family);
  ConcreteModelPtr cluster = *family->modelsBegin();
  ClassificationPtr report = reportOn(*family, dayWithFindings());
  // The list the scan recognition reads on every Analyze is gone from the family's folder.
  fs::remove(fs::path(toUtf8(family->folderPath())) / "publicSevicePorts.csv");

  RecordingNotificator run;
  const std::vector<TrainResult> rows = classifyAllClusters({*report, *family, run});
  ASSERT_EQ(rows.size(), 1u);
  ASSERT_EQ(schemaFailures(run.lines).size(), 1u) << toUtf8(joined(run.lines));
  const std::wstring failure = L"Analysis schema fw1-scan.wsc failed: ";
  EXPECT_FALSE(rows[0].successful);
  EXPECT_FALSE(rows[0].stopped);
  EXPECT_EQ(statusText(rows[0]), L"Failed");
  EXPECT_EQ(rows[0].details.rfind(failure, 0), 0u) << toUtf8(rows[0].details);
  EXPECT_EQ(joined(run.lines).find(L"Analysis Completed"), std::wstring::npos) << toUtf8(joined(run.lines));
  const std::optional<RunOutcomeRecord> kept = loadAnalyzeOutcome(*report, *cluster);
  ASSERT_TRUE(kept);
  EXPECT_EQ(kept->status, RunStatus::Failed);
  const std::wstring title = resultsTitleWithRuns(report, cluster);
  EXPECT_NE(title.find(L"Failed: " + failure), std::wstring::npos) << toUtf8(title);
  saveResultsView("firewall-failed-component-title.png", 1000, 420);
  // The results of the kernel and of the components that ran are published all the same.
  const std::vector<std::wstring> found = agentFindings(*report, *cluster);
  EXPECT_TRUE(foundBy(found, L"Periodic sequences"));
  EXPECT_FALSE(foundBy(found, L"Slow scan recognition"));
}

}  // namespace
}  // namespace orvane
