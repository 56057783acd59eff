// What a cluster's results view says above its results of the runs: which run made the results
// (when, from which source) whenever they are not the last Analyze's, and how that last Analyze
// of the cluster ended (completed, stopped before the cluster, read no event, report not
// mailed), the same after the analyst selected another node and after a restart.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <chrono>
#include <functional>
#include <thread>

#include "analysis/store/run_outcome_record.h"
#include "console/runs/cluster_classification_run.h"
#include "console/runs/report_classification.h"
#include "console/runs/run_outcomes.h"
#include "tests/console/pages/results/results_view_fixture.h"
#include "tests/console/pages/results/title_lines.h"
#include "tests/support/stalling_smtp_server.h"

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

  // The report's own source: the table "train.csv" of folder (of the report of another
  // console's family when given).
  void reportReads(const fs::path& folder, ModelFamily* console = nullptr) {
    ModelFamily& of = console ? *console : *family;
    DataSourceDescription source;
    ASSERT_TRUE(of.configuration().loadDataSource(source, true, false));
    const auto text = std::dynamic_pointer_cast<CsvConnString>(source.connection);
    ASSERT_TRUE(text);
    text->folder = folder.wstring();
    of.configuration().saveDataSource(source, false, true, &*of.findClassification(L"daily")->second);
  }
  // The report mails its results through server.
  void reportMailsTo(const std::wstring& server) {
    MailConfig mail;
    mail.MailTo = L"analyst@example.org";
    mail.MailFrom = L"orvane@sender.test";
    mail.MailSmtp = server;
    ASSERT_TRUE(mail.saveToIni());
    ClassificationSettings settings;
    family->configuration().loadClassificationSettings(settings, *report);
    settings.exportAndMail = true;
    family->configuration().saveClassificationSettings(settings, *report);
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
         // No server listens there: the connection is refused at once.
         reportMailsTo(L"127.0.0.1:1");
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

// Two consoles on one report: the first's Analyze is in its mail step (a server that takes the
// message and does not answer) when the second analyzes the next day's log and fails to mail.
// The first run's record, kept after its mail step, comes after the second's results: the page
// names the newest results' run and says its outcome, never the first run's words over them.
TEST_F(LastAnalyzeTitle, AnotherConsolesAnalyzeDuringTheFirstsMailStepIsTheOneThePageNames) {
  model = trainedCluster();
  reportReads(scratch.path() / "data");
  test_support::StallingSmtpServer server(test_support::StallingSmtpServer::Mode::afterData);
  reportMailsTo(server.server());
  // The first console: the same models folder opened on its own, its Analyze on a thread.
  const std::unique_ptr<FileSystemModelFamily> firstConsole =
      testing::openNet1Family(scratch.path() / "types", scratch.path() / "data");
  Classification& firstReport = *firstConsole->findClassification(L"daily")->second;
  ConcreteModel& firstModel = **firstConsole->modelsBegin();
  AnalyzedCluster firstRun;
  std::thread first([&] {
    RecordingNotificator notificator;
    ClusterClassificationRun run{firstReport, firstModel, notificator};
    run.mailTimeouts = {std::chrono::seconds(10), std::chrono::seconds(8)};
    firstRun = analyzeCluster(run, {newRunId(), analyzeSourceText(*firstConsole, firstReport)});
  });
  for (int waited = 0; !server.messageEnded() && waited < 600; ++waited)
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  const bool inMailStep = server.messageEnded();

  const fs::path nextDay = scratch.path() / "next";
  testing::writeTrafficCsv(nextDay, 180, 2);
  reportReads(nextDay);
  reportMailsTo(test_support::StallingSmtpServer::closedPort());
  analyzeOnPage(model);
  first.join();
  ASSERT_TRUE(inMailStep) << "the first console's Analyze never reached its mail step";
  ASSERT_TRUE(firstRun.result.published);
  ASSERT_EQ(firstRun.row.mail.kind, MailOutcome::Kind::Unconfirmed) << "the first run's mail step ended too soon";

  const std::vector<std::wstring> lines = titleLinesOf(titleOf(model));
  ASSERT_EQ(lines.size(), 1u);
  const std::wstring newest = L"         Results of the Analyze of " + madeBy(model) + L": Not mailed: ";
  EXPECT_EQ(lines[0].substr(0, newest.size()), newest) << toUtf8(lines[0]);
  EXPECT_NE(madeBy(model).find(fileOf(nextDay)), std::wstring::npos);
  saveShot("results_view_newest_run_after_another_console_mailed.png");
}

// Two consoles on one models folder: A shows a report's results; B points the report at the next
// day's log and analyzes it. A mark in A is made only on the rows of the results A's title
// names: the page first reads the new results again with their title and settings, and the mark
// made then lands on the new run's event under the new run's title.
TEST_F(LastAnalyzeTitle, APageWhoseResultsAnotherConsoleReplacedReadsThemAgainBeforeAMark) {
  model = trainedCluster();
  reportReads(scratch.path() / "data");
  analyzeOnPage(model);
  const std::wstring dayOne = madeBy(model);
  ASSERT_NE(decorator(L"lowerDecorator", L"titleText").find(dayOne), std::wstring::npos);

  const fs::path nextDay = scratch.path() / "next";
  testing::writeTrafficCsv(nextDay, 180, 2);
  {
    const std::unique_ptr<FileSystemModelFamily> other =
        testing::openNet1Family(scratch.path() / "types", scratch.path() / "data");
    reportReads(nextDay, other.get());
    RecordingNotificator analyzing;
    Classification& otherReport = *other->findClassification(L"daily")->second;
    ASSERT_FALSE(runClassificationWorker(ClusterClassificationRun{otherReport, **other->modelsBegin(), analyzing}).stopped);
  }
  const std::wstring dayTwo = madeBy(model);
  ASSERT_NE(dayTwo, dayOne);

  const auto marksShown = [this] {
    std::int32_t marks = 0;
    const std::shared_ptr<ShownClusterResults> rows = view->results();
    for (std::int32_t row = 0; row < rows->rowCount(); ++row) {
      Variant data;
      rows->fetchRow(row, data);
      marks += toText(data.array().data().back()).empty() ? 0 : 1;
    }
    return marks;
  };
  const auto settle = [] {
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
  };
  const std::shared_ptr<ShownClusterResults> before = view->results();
  before->handleMenuCommand(kMarkAsBadCommand, 0);
  settle();
  EXPECT_NE(view->results(), before) << "the page did not read its results again";
  EXPECT_EQ(marksShown(), 0) << "a mark landed on the new run's event under the old title";
  std::wstring title = decorator(L"lowerDecorator", L"titleText");
  EXPECT_NE(title.find(dayTwo), std::wstring::npos) << toUtf8(title);
  EXPECT_EQ(title.find(dayOne), std::wstring::npos) << toUtf8(title);

  view->results()->handleMenuCommand(kMarkAsBadCommand, 0);
  settle();
  EXPECT_EQ(marksShown(), 1) << "the mark on the rows the page now names";
  title = decorator(L"lowerDecorator", L"titleText");
  EXPECT_NE(title.find(dayTwo), std::wstring::npos) << toUtf8(title);
  saveShot("results_view_read_again_after_another_console.png");
}

}  // namespace
}  // namespace orvane
