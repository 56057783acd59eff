// How the last training of each cluster ended, on the "Baseline Settings" page and on each
// cluster's page, after the analyst selected another node and after a restart: a family of two
// clusters trained whole, then trained again and stopped inside its second cluster's training,
// keeps one cluster at the new baseline and the other at the one it had, and the pages say so.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <iterator>

#include "analysis/store/run_outcome_record.h"
#include "analysis/store/settings_paths.h"
#include "console/pages/baseline/data_and_analysis_controller.h"
#include "console/pages/clusters/trained_cluster_page.h"
#include "console/runs/run_outcomes.h"
#include "tests/console/pages/data_source/data_source_page_fixture.h"
#include "tests/console/runs/baseline_fixture.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;
using testing::RecordingNotificator;

std::string bytesOf(const std::wstring& path) {
  std::ifstream in(fs::path(path), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}
void putBytes(const std::wstring& path, const std::string& bytes) {
  std::ofstream(fs::path(path), std::ios::binary) << bytes;
}

class LastTrainingPages : public testing::DataSourcePageTest {
 protected:
  void SetUp() override {
    DataSourcePageTest::SetUp();
    testing::writeTrafficCsv(scratch.path() / "data", 600, 2);
    family = openFamily();
    Clusterization clusterization;
    clusterization.columnNames = {L"host"};
    family->configuration().saveClusterization(clusterization);
  }
  void TearDown() override {
    baselinePage.reset();
    clusterPage.reset();
    DataSourcePageTest::TearDown();
  }

  std::shared_ptr<FileSystemModelFamily> openFamily() {
    return testing::openNet1Family(scratch.path() / "types", scratch.path() / "data");
  }

  // The "Baseline Settings" page of the family, its "Create Baseline" training with stopping.
  void showBaselinePage() {
    page = std::make_shared<DataSourceController>(*family, nullptr, true);
    auto scheduling = std::make_shared<SchedulingController>(
        family,
        [this](ModelFamily& trained) {
          if (whileTraining) whileTraining();
          std::vector<TrainResult> rows;
          runBaselineWorker(BaselineRun{trained, *stopping,
                                        [&trained](const SingleClusterPtr& definition, const std::wstring& miscName) {
                                          trained.createCluster(definition, miscName);
                                        },
                                        rows});
          return rows;
        },
        nullptr);
    auto analysis = std::make_shared<AnalysisConfigurationController>(
        family, getModelsFolder(), [](const ScriptObjectSettings&) { return ComPtr<Dispatch>(); },
        [](const ListFileEditing&) { return false; });
    baselinePage = std::make_shared<DataAndAnalysisController>(page, scheduling, analysis);
    splitter = createControl(L"OrvaneGUI.RichSplitterCtrl.1", &host);
    ASSERT_TRUE(splitter);
    baselinePage->Populate(splitter);
  }
  void createBaseline(RecordingNotificator& notificator) {
    stopping = &notificator;
    baselinePage->onButtonClicked(1001, true);
  }
  std::wstring lowerTitle() {
    return toText(getProperty(*dispatchOf(getProperty(*splitter, L"lowerDecorator")), L"titleText"));
  }
  // The page of the cluster's node: its items of the last training, "name=value".
  std::vector<std::wstring> clusterPageItems(const ConcreteModelPtr& cluster) {
    clusterPage = std::make_shared<TrainedClusterController>(cluster, nullptr, nullptr);
    splitter = createControl(L"OrvaneGUI.RichSplitterCtrl.1", &host);
    clusterPage->Populate(splitter);
    const ComPtr<Dispatch> results = findCategory(
        *dispatchOf(getProperty(*clusterPage->propertyList(), L"categories")), TrainedClusterController::kResultsCategory);
    std::vector<std::wstring> items;
    for (std::int32_t id = 0; id < 20; ++id) {
      try {
        const ComPtr<Dispatch> item = dispatchOf(callMethod(*results, L"findStringProperty", {Variant(id)}));
        const std::wstring name = toText(getProperty(*item, L"name"));
        if (name.starts_with(L"Last training") || name.starts_with(L"Outcome"))
          items.push_back(name + L"=" + toText(getProperty(*item, L"value")));
      } catch (const ComError&) {
      }
    }
    return items;
  }

  std::shared_ptr<FileSystemModelFamily> family;
  std::shared_ptr<DataAndAnalysisController> baselinePage;
  std::shared_ptr<TrainedClusterController> clusterPage;
  RecordingNotificator* stopping = nullptr;
  // Called as the page's training starts.
  std::function<void()> whileTraining;
};

TEST_F(LastTrainingPages, AStoppedTrainingIsSaidOnTheBaselineAndClusterPagesAfterAnotherNodeAndARestart) {
  showBaselinePage();
  EXPECT_EQ(lowerTitle(), L"") << "no training yet";
  RecordingNotificator whole;
  createBaseline(whole);
  ASSERT_EQ(family->modelCount(), 2u);
  const std::wstring source = (scratch.path() / "data" / "train.csv").wstring();

  // Trained again, stopped once the second cluster's events are being read.
  RecordingNotificator stopped;
  stopped.stopWhen = [&] { return std::count(stopped.lines.begin(), stopped.lines.end(), L"Reading the events") == 2; };
  createBaseline(stopped);
  std::vector<std::wstring> names;
  for (auto it = family->modelsBegin(); it != family->modelsEnd(); ++it) names.push_back((*it)->displayName());
  const RunOutcomeRecord last = loadTrainingOutcome(**family->modelsBegin()).value_or(RunOutcomeRecord{});
  const std::wstring created = L"Successful: Baseline Created";
  const std::wstring kept =
      L"Stopped: Stopped while the cluster was trained: it keeps the baseline it had before this training";
  const std::wstring title = L"         Last training, " + runWhenAndSource(last.at, source) + L":\n" +
                             L"              " + names[0] + L": " + created + L"\n" + L"              " + names[1] +
                             L": " + kept;
  EXPECT_EQ(lowerTitle(), title) << "as the run ends";
  saveScreenshot("baseline_page_stopped_training.png");

  for (const char* when : {"after another node", "after a restart"}) {
    SCOPED_TRACE(when);
    if (std::string(when) == "after a restart") {
      baselinePage.reset();
      clusterPage.reset();
      page.reset();
      family.reset();
      family = openFamily();
    }
    const ConcreteModelPtr first = *family->modelsBegin();
    const ConcreteModelPtr second = *std::next(family->modelsBegin());
    // Each cluster's page: when and how its last training ended, and the whole of it in the
    // title of its lower pane.
    EXPECT_EQ(clusterPageItems(first), (std::vector<std::wstring>{L"Last training=" + runTimeText(last.at),
                                                                   L"Outcome of the last training=Successful"}));
    EXPECT_EQ(lowerTitle(), L"         Last training, " + runWhenAndSource(last.at, source) + L": " + created);
    EXPECT_EQ(clusterPageItems(second), (std::vector<std::wstring>{L"Last training=" + runTimeText(last.at),
                                                                    L"Outcome of the last training=Stopped"}));
    EXPECT_EQ(lowerTitle(), L"         Last training, " + runWhenAndSource(last.at, source) + L": " + kept);
    if (std::string(when) == "after a restart") saveScreenshot("trained_cluster_page_stopped_training.png");
    showBaselinePage();
    EXPECT_EQ(lowerTitle(), title);
    if (std::string(when) == "after a restart") saveScreenshot("baseline_page_after_restart.png");
  }
}

// While a training runs the page names no earlier run over its list: its title says that the
// training runs and the list is empty until the run's rows come.
TEST_F(LastTrainingPages, WhileATrainingRunsThePageSaysSoOverAnEmptyList) {
  showBaselinePage();
  RecordingNotificator first;
  createBaseline(first);
  const std::wstring afterFirst = lowerTitle();
  ASSERT_NE(afterFirst, L"");
  const auto listedRows = [this] {
    const ComPtr<Dispatch> rows =
        dispatchOf(getProperty(*dispatchOf(getProperty(*splitter, L"lowerControl")), L"dataSource"));
    return rows ? toInt32(getProperty(*rows, L"rowCount")) : 0;
  };
  ASSERT_EQ(listedRows(), 2);
  std::wstring titleWhileRunning;
  std::int32_t rowsWhileRunning = -1;
  whileTraining = [&] {
    titleWhileRunning = lowerTitle();
    rowsWhileRunning = listedRows();
    saveScreenshot("baseline_page_while_training.png");
  };
  RecordingNotificator second;
  createBaseline(second);
  EXPECT_EQ(titleWhileRunning,
            L"         Training in progress: the outcome of each cluster shows here when it ends");
  EXPECT_EQ(rowsWhileRunning, 0);
  EXPECT_EQ(listedRows(), 2) << "the run's rows once it ended";
  EXPECT_NE(lowerTitle(), titleWhileRunning);
}

// A record is shown only beside the baseline of its own run (or one its run left in place): a
// training cut between saving the baselines and keeping their records, and a record kept late by
// a training whose baselines another console's training has replaced since, never put another
// run's words beside the baselines; what the baselines tell (when they were saved) is said.
TEST_F(LastTrainingPages, ARecordIsShownOnlyBesideTheBaselineOfItsOwnRun) {
  showBaselinePage();
  RecordingNotificator first;
  createBaseline(first);
  ASSERT_EQ(family->modelCount(), 2u);
  std::vector<ConcreteModelPtr> clusters(family->modelsBegin(), family->modelsEnd());
  std::vector<std::string> firstRecords;
  for (const ConcreteModelPtr& cluster : clusters) firstRecords.push_back(bytesOf(trainingOutcomePath(*cluster)));
  const RunOutcomeRecord firstRun = loadTrainingOutcome(*clusters[0]).value_or(RunOutcomeRecord{});

  // The next training, by a second console on the same models folder.
  const auto trainInAnotherConsole = [this] {
    const std::shared_ptr<FileSystemModelFamily> other = openFamily();
    RecordingNotificator again;
    std::vector<TrainResult> rows;
    runBaselineWorker(BaselineRun{*other, again,
                                  [&other](const SingleClusterPtr& definition, const std::wstring& miscName) {
                                    other->createCluster(definition, miscName);
                                  },
                                  rows});
    ASSERT_EQ(rows.size(), 2u);
  };

  {
    SCOPED_TRACE("cut after the baselines were saved, before their records");
    trainInAnotherConsole();
    for (std::size_t i = 0; i < clusters.size(); ++i) putBytes(trainingOutcomePath(*clusters[i]), firstRecords[i]);
    showBaselinePage();
    std::wstring expected;
    for (const ConcreteModelPtr& cluster : clusters) {
      const TrainingStamp baseline = cluster->serializer().loadTrainingStamp();
      EXPECT_NE(baseline.run, firstRun.run);
      expected += std::wstring(expected.empty() ? L"" : L"\n") + L"         Last training of " + shownClusterName(*cluster) +
                  L": not recorded; the baseline in place was saved " + runTimeText(baseline.at);
    }
    EXPECT_EQ(lowerTitle(), expected);
    saveScreenshot("baseline_page_training_not_recorded.png");
    EXPECT_EQ(clusterPageItems(clusters[0]),
              (std::vector<std::wstring>{
                  L"Last training=" + runTimeText(clusters[0]->serializer().loadTrainingStamp().at),
                  L"Outcome of the last training=not recorded"}));
    saveScreenshot("trained_cluster_page_training_not_recorded.png");
  }
  {
    SCOPED_TRACE("a late record of a training whose baselines another console replaced");
    trainInAnotherConsole();
    showBaselinePage();
    const std::wstring newest = lowerTitle();
    const RunOutcomeRecord newestRun = loadTrainingOutcome(*clusters[0]).value_or(RunOutcomeRecord{});
    EXPECT_NE(newest.find(L"Last training, " + runWhenAndSource(newestRun.at, newestRun.source) + L":"),
              std::wstring::npos);
    RecordingNotificator late;
    for (const ConcreteModelPtr& cluster : clusters)
      recordTrainingOutcome(*cluster, {cluster->displayName(), true, L"Baseline Created"},
                            {firstRun.run, firstRun.source}, late);
    showBaselinePage();
    EXPECT_EQ(lowerTitle(), newest);
    EXPECT_EQ(loadTrainingOutcome(*clusters[1]).value_or(RunOutcomeRecord{}).run, newestRun.run);
  }
}

// A first training over a file of a header alone makes no cluster and says so in the Status
// table: the family's row "Failed" with "No data found", and no title of a last training.
TEST_F(LastTrainingPages, AFirstTrainingThatReadsNoEventSaysSoInTheStatusTable) {
  testing::writeTrafficCsv(scratch.path() / "data", 0, 2);
  showBaselinePage();
  RecordingNotificator training;
  createBaseline(training);
  EXPECT_TRUE(family->isEmpty());
  const ComPtr<Dispatch> rows =
      dispatchOf(getProperty(*dispatchOf(getProperty(*splitter, L"lowerControl")), L"dataSource"));
  ASSERT_TRUE(rows);
  ASSERT_EQ(toInt32(getProperty(*rows, L"rowCount")), 1);
  const Variant row = callMethod(*rows, L"fetchRow", {Variant(std::int32_t{0})});
  std::vector<std::wstring> cells;
  for (const Variant& cell : row.array().data()) cells.push_back(toText(cell));
  EXPECT_EQ(cells, (std::vector<std::wstring>{
                       L"Net1", L"Failed",
                       L"Process failed. No data found. No cluster was made, and the baseline is as it was."}));
  EXPECT_EQ(lowerTitle(), L"") << "no cluster has a training to tell of";
  saveScreenshot("baseline_page_first_training_no_data.png");
}

}  // namespace
}  // namespace orvane
