// What a cluster's results view says above its results of the runs: which run made the results
// (when, from which source) whenever they are not the last Analyze's, and how that last Analyze
// of the cluster ended (completed, stopped before the cluster, read no event, report not
// mailed), the same after the analyst selected another node and after a restart.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <functional>

#include "analysis/store/run_outcome_record.h"
#include "console/runs/report_classification.h"
#include "console/runs/run_outcomes.h"
#include "tests/console/pages/results/results_view_fixture.h"
#include "tests/console/pages/results/title_lines.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;
using testing::RecordingNotificator;
using testing::titleLinesOf;

class LastAnalyzeTitle : public testing::ResultsViewTest {
 protected:
  void TearDown() override {
    leave();
    ResultsViewTest::TearDown();
  }

  // The title of the cluster's results view, shown anew as selecting its node shows it.
  std::wstring titleOf(const ConcreteModelPtr& cluster) {
    leave();
    view = std::make_shared<ClassifResultsController>(report, cluster, realServices());
    splitter = createControl(L"OrvaneGUI.RichSplitterCtrl.1", &host);
    view->Populate(splitter);
    return decorator(L"lowerDecorator", L"titleText");
  }
  // The view's "Analyze", as the user presses it.
  void analyzeOnPage(const ConcreteModelPtr& cluster) {
    titleOf(cluster);
    view->onButtonClicked(1002, true);
  }
  void leave() {
    if (view) view->ReleaseResults();
    view.reset();
  }
  // The console started again on the models folder: the family and its report read from disk.
  void restart() {
    leave();
    model.reset();
    report.reset();
    family.reset();
    family = testing::openNet1Family(scratch.path() / "types", scratch.path() / "data");
    report = family->findClassification(L"daily")->second;
  }
  ConcreteModelPtr clusterAt(std::size_t index) { return *std::next(family->modelsBegin(), static_cast<std::ptrdiff_t>(index)); }

  // The report's own source: the table "train.csv" of folder.
  void reportReads(const fs::path& folder) {
    DataSourceDescription source;
    ASSERT_TRUE(family->configuration().loadDataSource(source, true, false));
    const auto text = std::dynamic_pointer_cast<CsvConnString>(source.connection);
    ASSERT_TRUE(text);
    text->folder = folder.wstring();
    family->configuration().saveDataSource(source, false, true, report.get());
  }
  std::wstring fileOf(const fs::path& folder) { return (folder / "train.csv").wstring(); }
  RunOutcomeRecord lastAnalyze(const ConcreteModelPtr& cluster) {
    const std::optional<RunOutcomeRecord> record = loadAnalyzeOutcome(*report, *cluster);
    EXPECT_TRUE(record);
    return record.value_or(RunOutcomeRecord{});
  }
  // When and from which source the cluster's results were made, as they say it.
  std::wstring madeBy(const ConcreteModelPtr& cluster) {
    ModelColumns columns;
    cluster->serializer().loadModelColumns(columns);
    ClusterClassificationResults results(*report, *cluster, columns, true);
    const std::optional<ResultsMadeBy> made = results.runNotes().madeBy;
    results.releaseResults();
    EXPECT_TRUE(made);
    return made ? runWhenAndSource(made->at, made->source) : std::wstring();
  }
  void saveShot(const char* name) {
    const QString shots = QCoreApplication::applicationDirPath() + QStringLiteral("/screenshots");
    QDir().mkpath(shots);
    screenshot((shots + QLatin1Char('/') + QString::fromLatin1(name)).toLocal8Bit().constData());
  }

  std::shared_ptr<ClassifResultsController> view;
};

// A report of two clusters analyzed whole on one log, then on the next day's and stopped as its
// first cluster is done: the first cluster's results are the new run's and say so; the second
// cluster's title says that the last Analyze did not reach it and that its results are of the
// earlier run, of the other source.
TEST_F(LastAnalyzeTitle, AnAnalyzeOfAnotherSourceStoppedBetweenClustersSaysWhichRunMadeEachResults) {
  testing::writeTrafficCsv(scratch.path() / "data", 240, 2);
  Clusterization clusterization;
  clusterization.columnNames = {L"host"};
  family->configuration().saveClusterization(clusterization);
  RecordingNotificator training;
  std::vector<TrainResult> trained;
  runBaselineWorker(BaselineRun{*family, training,
                                [this](const SingleClusterPtr& definition, const std::wstring& miscName) {
                                  family->createCluster(definition, miscName);
                                },
                                trained});
  ASSERT_EQ(family->modelCount(), 2u);
  RecordingNotificator whole;
  for (const TrainResult& row : classifyAllClusters({*report, *family, whole})) ASSERT_TRUE(row.successful);
  const std::wstring earlierMade = madeBy(clusterAt(1));

  const fs::path nextDay = scratch.path() / "next";
  testing::writeTrafficCsv(nextDay, 180, 2);
  reportReads(nextDay);
  const std::wstring firstDone = L"Model " + clusterAt(0)->displayName() + L" : Analysis Completed";
  RecordingNotificator stopping;
  stopping.stopWhen = [&] { return stopping.has(firstDone); };
  const std::vector<TrainResult> rows = classifyAllClusters({*report, *family, stopping});
  ASSERT_EQ(rows.size(), 2u);
  ASSERT_TRUE(rows[0].successful && rows[1].stopped);

  std::vector<std::wstring> shown;
  for (const char* when : {"after another node", "after a restart"}) {
    SCOPED_TRACE(when);
    if (std::string(when) == "after a restart") restart();
    const RunOutcomeRecord last = lastAnalyze(clusterAt(1));
    EXPECT_EQ(titleLinesOf(titleOf(clusterAt(0))),
              std::vector<std::wstring>{L"         Results of the Analyze of " + madeBy(clusterAt(0)) + L": Successful"});
    EXPECT_NE(madeBy(clusterAt(0)).find(L"which read " + fileOf(nextDay)), std::wstring::npos);
    EXPECT_EQ(titleLinesOf(titleOf(clusterAt(1))),
              (std::vector<std::wstring>{
                  L"         Last Analyze, " + runWhenAndSource(last.at, fileOf(nextDay)) +
                      L": Stopped: Not analyzed: the Analyze was stopped before this cluster, and its results are as "
                      L"they were",
                  L"         These results are of an earlier Analyze, of " + earlierMade}));
    EXPECT_NE(earlierMade.find(L"which read " + fileOf(scratch.path() / "data")), std::wstring::npos);
    if (shown.empty()) saveShot("results_view_not_reached_by_last_analyze.png");
    const std::wstring first = titleOf(clusterAt(0));
    shown.push_back(first + L"|" + titleOf(clusterAt(1)));
  }
  EXPECT_EQ(shown[0], shown[1]) << "the titles a restart shows are those shown before it";
}

// However the last Analyze of a cluster ended, its results view says so with its time, whatever
// the analyst selected meanwhile and after a restart: a first Analyze that read no event (no
// results), a later one that read none (the earlier results stay, and say whose they are), and
// one whose report was not mailed.
TEST_F(LastAnalyzeTitle, TheLastAnalyzeOfTheClusterIsSaidAfterAnotherNodeAndARestart) {
  const fs::path data = scratch.path() / "data";
  const fs::path empty = scratch.path() / "empty";
  testing::writeTrafficCsv(empty, 0, 1);
  const std::wstring noData = L"Failed: Process failed. No data found. The results are as they were.";
  const struct {
    const char* name;
    std::function<void()> before;  // what is analyzed before the last Analyze
    std::function<void()> last;    // how the report is set up for the last Analyze
    bool withResults;
    bool earlierResults;
    std::wstring outcome;
  } cases[] = {
      {"a first Analyze that read no event", [] {}, [&] { reportReads(empty); }, false, false, noData},
      {"a later Analyze that read no event", [&] { analyzeOnPage(model); }, [&] { reportReads(empty); }, true, true,
       noData},
      {"an Analyze whose report was not mailed", [] {},
       [&] {
         MailConfig mail;
         mail.MailTo = L"analyst@example.org";
         mail.MailFrom = L"orvane@sender.test";
         mail.MailSmtp = L"127.0.0.1:1";  // no server listens there: the connection is refused at once
         ASSERT_TRUE(mail.saveToIni());
         ClassificationSettings settings;
         family->configuration().loadClassificationSettings(settings, *report);
         settings.exportAndMail = true;
         family->configuration().saveClassificationSettings(settings, *report);
       },
       true, false, L"Not mailed: Mailing Failed: Can't connect to smtp-server 127.0.0.1, port 1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    model = trainedCluster();
    reportReads(data);
    c.before();
    c.last();
    analyzeOnPage(model);
    const RunOutcomeRecord last = lastAnalyze(model);
    std::vector<std::wstring> expected;
    if (!c.withResults || c.earlierResults)
      expected.push_back(L"         Last Analyze, " + runWhenAndSource(last.at, last.source) + L": " + c.outcome);
    if (c.earlierResults) expected.push_back(L"         These results are of an earlier Analyze, of " + madeBy(model));
    if (c.withResults && !c.earlierResults)
      expected.push_back(L"         Results of the Analyze of " + madeBy(model) + L": " + c.outcome);
    EXPECT_EQ(titleLinesOf(titleOf(model)), expected) << "as the run ends";
    titleOf(untrainedCluster());
    EXPECT_EQ(titleLinesOf(titleOf(model)), expected) << "after another node";
    if (c.earlierResults) saveShot("results_view_last_analyze_failed.png");
    restart();
    model = *family->modelsBegin();
    EXPECT_EQ(titleLinesOf(titleOf(model)), expected) << "after a restart";
    if (!c.withResults) saveShot("results_view_first_analyze_failed.png");
    if (c.withResults && !c.earlierResults) saveShot("results_view_not_mailed.png");

    // The next case starts from a family without clusters and results.
    leave();
    while (!family->isEmpty()) family->deleteCluster(family->modelsBegin());
    model.reset();
  }
}

}  // namespace
}  // namespace orvane
