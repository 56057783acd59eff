// The road of "Create Baseline" offscreen: a run stopped in the window, then a full one.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QThread>
#include <QTimer>

#include "analysis/store/model_tree.h"
#include "analysis/runs/cluster_classification_results.h"
#include "console/runs/classification_with_progress.h"
#include "console/runs/report_classification.h"
#include "console/runs/training_with_progress.h"
#include "platform/oleaut/utf8.h"
#include "tests/console/runs/baseline_fixture.h"

namespace orvane {
namespace {

using testing::BaselineFamily;

// Acts on the progress window once it is up and cond holds; then presses OK when it has ended.
void driveWindow(std::function<bool(CNotificatorDlg&)> act, const char* screenshot) {
  // The timer has no parent and deletes itself with deleteLater only after it has pressed OK on a
  // finished window. It is started before the run is called, so its 5 ms ticks fire while the
  // run's modal window is up.
  auto* timer = new QTimer;
  // acted is shared by every tick, so act is tried on each tick until it first returns true and is
  // never called again after that.
  auto acted = std::make_shared<bool>(false);
  QObject::connect(timer, &QTimer::timeout, [timer, act, acted, screenshot] {
    // Ticks do nothing until the active modal widget is the progress window.
    auto* dialog = dynamic_cast<CNotificatorDlg*>(QApplication::activeModalWidget());
    if (!dialog) return;
    if (!*acted) *acted = act(*dialog);
    // A window is photographed and closed only once it is Finished. Act may have returned true
    // earlier, for example after pressing Stop, and polling goes on until the stop has ended.
    if (dialog->state() != ProgressLog::State::Finished) return;
    dialog->grab().save(screenshot);
    dialog->button()->click();
    timer->deleteLater();
  });
  timer->start(5);
}

// rfind with position 0 compares only at the start, so this is true exactly when text begins with
// prefix; for example, L"Cluster a" with L"Cluster " gives 0.
bool startsWith(const std::wstring& text, const std::wstring& prefix) { return text.rfind(prefix, 0) == 0; }

TEST_F(BaselineFamily, ARunStoppedInTheWindowKeepsItsClustersAndTheNextRunTrainsThemAll) {
  writeSource(300);
  auto family = openFamily();
  Clusterization clusterization;
  // The data is clustered on the single column proto; with this source that gives two clusters, as
  // the model count below expects.
  clusterization.columnNames = {L"proto"};
  family->configuration().saveClusterization(clusterization);
  QWidget owner;
  bool createdOnGuiThread = true;
  // Records whether every creation ran on the GUI thread; the && keeps the flag false once any
  // call was made off it.
  const ClusterCreator create = [&](const SingleClusterPtr& definition, const std::wstring& miscName) {
    createdOnGuiThread = createdOnGuiThread && QThread::currentThread() == qApp->thread();
    family->createCluster(definition, miscName);
  };

  std::vector<std::wstring> stoppedLines;
  driveWindow(
      [&](CNotificatorDlg& dialog) {
        const auto& lines = dialog.lines();
        // While no line starts with "Cluster ", returning false makes the next tick try again. The
        // first such line means training has reached the clusters, and the click then stops the
        // run.
        if (std::none_of(lines.begin(), lines.end(), [](const auto& l) { return startsWith(l, L"Cluster "); }))
          return false;
        dialog.button()->click();
        return true;
      },
      "/tmp/orvane-training-stopped.png");
  const std::vector<TrainResult> stopped = trainWithProgress(&owner, *family, create);
  EXPECT_TRUE(createdOnGuiThread);
  // Both clusters exist even though the run was stopped.
  EXPECT_EQ(family->modelCount(), 2u);
  // Each cluster has its row, stopped or trained before the stop.
  ASSERT_EQ(stopped.size(), 2u);
  // Only the last row has to be stopped; the first may have trained before the stop.
  EXPECT_TRUE(stopped.back().stopped);

  // This act succeeds at once, so the driver only waits for the end and then presses OK.
  driveWindow([](CNotificatorDlg&) { return true; }, "/tmp/orvane-training-done.png");
  // Running again on the same family creates no further clusters, since the count stays 2, and
  // trains them all.
  const std::vector<TrainResult> done = trainWithProgress(&owner, *family, create);
  EXPECT_EQ(family->modelCount(), 2u);
  ASSERT_EQ(done.size(), 2u);
  for (const TrainResult& row : done) {
    EXPECT_TRUE(row.successful) << row.details;
    EXPECT_EQ(row.details, L"Baseline Created");
  }
  for (auto it = family->modelsBegin(); it != family->modelsEnd(); ++it) EXPECT_TRUE((*it)->isTrained());
}

// The family trained with a cluster per protocol.
std::unique_ptr<FileSystemModelFamily> trainedByProtocol(BaselineFamily& fixture) {
  fixture.writeSource(300);
  auto family = fixture.openFamily();
  Clusterization clusterization;
  clusterization.columnNames = {L"proto"};
  family->configuration().saveClusterization(clusterization);
  testing::RecordingNotificator training;
  // The worker is run directly, with no progress window, so the family is already trained when the
  // tests show theirs.
  runBaselineWorker(fixture.runOf(*family, training));
  return family;
}

TEST_F(BaselineFamily, AClusterIsClassifiedBehindTheWindowAndItsResultsHandedOverAfterwards) {
  auto family = trainedByProtocol(*this);
  ConcreteModel& model = **family->modelsBegin();
  ASSERT_TRUE(model.isTrained());
  Classification& report = *family->createClassification(L"daily")->second;

  QWidget owner;
  driveWindow([](CNotificatorDlg&) { return true; }, "/tmp/orvane-classification-done.png");
  const ClusterClassificationRunResult result = classifyWithProgress(&owner, report, model);
  EXPECT_FALSE(result.stopped);
  EXPECT_GT(result.classified, 0);
  ASSERT_TRUE(result.results);
  EXPECT_TRUE(result.results->hasResults());
}

TEST_F(BaselineFamily, AReportsClustersAreClassifiedBehindTheWindowAndListedAfterwards) {
  auto family = trainedByProtocol(*this);
  // At least two clusters, so the report's run covers more than one.
  ASSERT_GT(family->modelCount(), 1u);
  Classification& report = *family->createClassification(L"daily")->second;
  QWidget owner;
  std::vector<std::wstring> lines;
  auto* timer = new QTimer;
  // This timer takes no action before the end, so the run goes to completion; it copies the lines
  // only from a Finished window, then closes it.
  QObject::connect(timer, &QTimer::timeout, [timer, &lines] {
    auto* dialog = dynamic_cast<CNotificatorDlg*>(QApplication::activeModalWidget());
    if (!dialog || dialog->state() != ProgressLog::State::Finished) return;
    lines = dialog->lines();
    dialog->grab().save("/tmp/orvane-report-classification-done.png");
    dialog->button()->click();
    timer->deleteLater();
  });
  timer->start(5);
  const std::vector<TrainResult> rows = classifyReportWithProgress(&owner, report, *family);
  // One row for each model of the family.
  ASSERT_EQ(rows.size(), family->modelCount());
  for (const TrainResult& row : rows) {
    EXPECT_TRUE(row.successful) << toUtf8(row.name);
    EXPECT_EQ(row.details, L"Analysis Completed");
  }
  ASSERT_FALSE(lines.empty());
  // The report's run opens and ends the listing once; each cluster is named by its own line.
  EXPECT_EQ(std::count(lines.begin(), lines.end(), L"Start classification"), 1);
  // The start line must appear exactly once and the end line at most once.
  EXPECT_LE(std::count(lines.begin(), lines.end(), L"End classification"), 1);
}

}  // namespace
}  // namespace orvane
