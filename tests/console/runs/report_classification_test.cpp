// The report's own "Analyze" over every cluster of its family.
#include "console/runs/report_classification.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "analysis/runs/cluster_training.h"
#include "analysis/store/classified_events_in_jet_db.h"
#include "analysis/store/model_tree.h"
#include "analysis/store/results_run_notes.h"
#include "analysis/store/run_outcome_record.h"
#include "analysis/filter/filter_grammar.h"
#include "console/pages/results/last_analyze_lines.h"
#include "console/runs/report_export.h"
#include "console/runs/run_naming.h"
#include "console/runs/run_outcomes.h"
#include "console/shell/export_to_csv.h"
#include "platform/oleaut/utf8.h"
#include "tests/console/runs/cluster_results_fixture.h"
#include "tests/console/runs/table_readers.h"
#include "tests/required_test_services.h"
#include "tests/smtp_test_sink.h"
#include "tests/support/scoped_locale.h"
#include "tests/support/stalling_smtp_server.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;
using testing::RecordingNotificator;

// The report mails its results to `to` through `server` after each cluster's Analyze.
void mailAfterAnalyze(ModelFamily& family, Classification& report, const std::wstring& server, const std::wstring& to) {
  MailConfig mail;
  mail.MailTo = to;
  mail.MailFrom = L"orvane@sender.test";
  mail.MailSmtp = server;
  ASSERT_TRUE(mail.saveToIni());
  ClassificationSettings settings;
  family.configuration().loadClassificationSettings(settings, report);
  settings.exportAndMail = true;
  family.configuration().saveClassificationSettings(settings, report);
}

// Two trained clusters (one per host) and a third that was never trained.
struct ReportOfThreeClusters : testing::TrainedReport {
  void SetUp() override {
    trainClusters(120, 2);
    untrained = family->createCluster(nullptr, L"rest")->get();
    ASSERT_EQ(family->modelCount(), 3u);
    ASSERT_FALSE(untrained->isTrained());
  }

  void mailReportTo(const std::wstring& server, const std::wstring& to) {
    mailAfterAnalyze(*family, *report, server, to);
  }

  ConcreteModel* untrained = nullptr;
};

TEST_F(ReportOfThreeClusters, GivesARowPerClusterAndTheUntrainedOneFails) {
  RecordingNotificator notificator;
  const auto rows = classifyAllClusters({*report, *family, notificator});
  ASSERT_EQ(rows.size(), 3u);
  std::size_t row = 0;
  for (auto it = family->modelsBegin(); it != family->modelsEnd(); ++it, ++row) {
    SCOPED_TRACE(row);
    EXPECT_EQ(rows[row].name, (*it)->displayName());
    if (it->get() == untrained) {
      EXPECT_FALSE(rows[row].successful);
      EXPECT_EQ(rows[row].details, L"Cluster is not trained");
    } else {
      EXPECT_TRUE(rows[row].successful);
      EXPECT_EQ(rows[row].details, L"Analysis Completed");
    }
  }
  EXPECT_EQ(notificator.lines.front(), L"Start classification");
  EXPECT_EQ(notificator.lines.back(), L"End classification");
  // Once each, however many clusters the report classifies.
  const auto& lines = notificator.lines;
  EXPECT_EQ(std::count(lines.begin(), lines.end(), L"Start classification"), 1);
  EXPECT_EQ(std::count(lines.begin(), lines.end(), L"End classification"), 1);
  EXPECT_EQ(notificator.finished, 0) << "the report's run ends once, after its last cluster";
}

TEST_F(ReportOfThreeClusters, AStopGivesEveryClusterARowAndNoEndLine) {
  // The first check passes; the run stops at the second (inside the first cluster).
  RecordingNotificator notificator(2);
  const auto rows = classifyAllClusters({*report, *family, notificator});
  ASSERT_EQ(rows.size(), 3u);
  for (std::size_t row = 0; row < rows.size(); ++row) {
    SCOPED_TRACE(row);
    EXPECT_FALSE(rows[row].successful);
    EXPECT_EQ(rows[row].stopped, rows[row].details != L"Cluster is not trained") << toUtf8(rows[row].details);
  }
  EXPECT_FALSE(notificator.has(L"End classification"));
}

// A report of two clusters (one per host) analyzed whole once, then stopped before, inside and
// between its clusters: every cluster has its row saying what happened to it, and the results
// of each cluster the stop kept from its new results are those of the whole run, byte for byte,
// with nothing in them that speaks of a stop.
struct ReportOfTwoClusters : testing::TrainedReport {
  void SetUp() override {
    trainClusters(240, 2);
    ASSERT_EQ(family->modelCount(), 2u);
    RecordingNotificator whole;
    const auto rows = classifyAllClusters({*report, *family, whole});
    ASSERT_EQ(rows.size(), 2u);
    for (const TrainResult& row : rows) ASSERT_TRUE(row.successful) << toUtf8(row.details);
    // A view's first opening of new results writes their index: the bytes compared are those
    // the results keep once shown.
    for (std::size_t i = 0; i < 2; ++i) notesOf(i);
  }
  ConcreteModel& cluster(std::size_t index) const { return **std::next(family->modelsBegin(), index); }
  std::string resultsBytes(std::size_t index) const {
    return readFile(fs::path(toUtf8(clusterDatabasePath(report->folderPath(), cluster(index)))));
  }
  // The report pointed at the next day's log: "train.csv" of the folder "next".
  void readNextDay() {
    testing::writeTrafficCsv(root / "next", 180, 2);
    DataSourceDescription next;
    ASSERT_TRUE(family->configuration().loadDataSource(next, true, false));
    const auto text = std::dynamic_pointer_cast<CsvConnString>(next.connection);
    ASSERT_TRUE(text);
    text->folder = (root / "next").wstring();
    family->configuration().saveDataSource(next, false, true, report);
  }
  ResultsRunNotes notesOf(std::size_t index) const {
    const ClusterSettings settings = loadClusterSettings(cluster(index).serializer());
    ClusterClassificationResults results(*report, cluster(index), settings.columns, true);
    return results.runNotes();
  }
};

TEST_F(ReportOfTwoClusters, AStopBeforeInsideOrBetweenClustersGivesEachClusterItsRow) {
  const std::wstring notAnalyzed =
      L"Not analyzed: the Analyze was stopped before this cluster, and its results are as they were";
  const std::wstring unchanged =
      L"Stopped before any event was classified: nothing of this Analyze is kept, and the results are as they were";
  const std::string before[2] = {resultsBytes(0), resultsBytes(1)};
  const std::wstring firstDone = L"Model " + cluster(0).displayName() + L" : Analysis Completed";
  const auto linesSaying = [](const RecordingNotificator& n, const std::wstring& text) {
    return std::count(n.lines.begin(), n.lines.end(), text);
  };
  // Stops: at the first check (before the first cluster); inside the first cluster, once its
  // new results file is made and its events are being read (before it classified one: a run
  // keeps what it classified in whole batches); as the first cluster's outcome is listed
  // (between the clusters). What a stop inside a cluster's analyses keeps, and the title of
  // such results, the firewall family's stop tests show.
  enum class Where { Before, InsideFirst, Between };
  for (const Where where : {Where::Before, Where::InsideFirst, Where::Between}) {
    SCOPED_TRACE(static_cast<int>(where));
    RecordingNotificator stopping(where == Where::Before ? 1 : 0);
    if (where == Where::InsideFirst)
      stopping.stopWhen = [&] { return linesSaying(stopping, L"Reading and classifying the events") == 1; };
    if (where == Where::Between) stopping.stopWhen = [&] { return stopping.has(firstDone); };
    const auto rows = classifyAllClusters({*report, *family, stopping});
    ASSERT_EQ(rows.size(), 2u) << toUtf8(stopping.lines.back());
    EXPECT_FALSE(stopping.has(L"End classification"));
    for (std::size_t i = 0; i < 2; ++i) EXPECT_EQ(rows[i].name, cluster(i).displayName());

    // The second cluster was never reached: its row says so, its results are the whole run's.
    EXPECT_TRUE(rows[1].stopped);
    EXPECT_FALSE(rows[1].successful);
    EXPECT_EQ(rows[1].details, notAnalyzed);
    EXPECT_TRUE(resultsBytes(1) == before[1]) << "the second cluster's results changed";
    EXPECT_FALSE(notesOf(1).stopped);

    switch (where) {
      case Where::Before:
        EXPECT_EQ(rows[0].details, notAnalyzed);
        EXPECT_TRUE(rows[0].stopped);
        EXPECT_TRUE(resultsBytes(0) == before[0]) << "the first cluster's results changed";
        break;
      case Where::InsideFirst:
        EXPECT_EQ(rows[0].details, unchanged);
        EXPECT_TRUE(rows[0].stopped);
        EXPECT_TRUE(resultsBytes(0) == before[0]) << "a stop that kept no event replaces no results";
        EXPECT_FALSE(notesOf(0).stopped);
        break;
      case Where::Between:
        EXPECT_TRUE(rows[0].successful);
        EXPECT_FALSE(rows[0].stopped);
        EXPECT_EQ(rows[0].details, L"Analysis Completed");
        EXPECT_FALSE(notesOf(0).stopped) << "a whole cluster's results say nothing of the stop";
        break;
    }
  }
}

// The report analyzed whole on one source, then on another and stopped as its first cluster is
// done: each cluster keeps the outcome of that last run, and each cluster's results say which
// run made them: the first cluster's the new run's, the second's the earlier run's, which read
// the first source.
TEST_F(ReportOfTwoClusters, AnAnalyzeOfAnotherSourceStoppedBetweenClustersSaysWhichRunMadeEachResults) {
  const std::optional<RunOutcomeRecord> earlier = loadAnalyzeOutcome(*report, cluster(0));
  ASSERT_TRUE(earlier);
  ASSERT_TRUE(notesOf(0).madeBy);
  EXPECT_EQ(notesOf(0).madeBy->run, earlier->run) << "the whole run's results carry its id";
  EXPECT_EQ(loadAnalyzeOutcome(*report, cluster(1))->run, earlier->run) << "one run for both clusters";
  const std::wstring firstSource = (root / "data" / "train.csv").wstring();
  EXPECT_EQ(earlier->source, firstSource);
  EXPECT_EQ(notesOf(1).madeBy->source, firstSource);

  readNextDay();
  const std::wstring firstDone = L"Model " + cluster(0).displayName() + L" : Analysis Completed";
  RecordingNotificator stopping;
  stopping.stopWhen = [&] { return stopping.has(firstDone); };
  const auto rows = classifyAllClusters({*report, *family, stopping});
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_TRUE(rows[0].successful);
  EXPECT_TRUE(rows[1].stopped);

  const std::optional<RunOutcomeRecord> first = loadAnalyzeOutcome(*report, cluster(0));
  const std::optional<RunOutcomeRecord> second = loadAnalyzeOutcome(*report, cluster(1));
  ASSERT_TRUE(first && second);
  EXPECT_NE(first->run, earlier->run);
  EXPECT_EQ(second->run, first->run);
  EXPECT_EQ(first->status, RunStatus::Successful);
  EXPECT_EQ(first->details, L"Analysis Completed");
  EXPECT_EQ(second->status, RunStatus::Stopped);
  EXPECT_EQ(second->details, rows[1].details);
  const std::wstring nextSource = (root / "next" / "train.csv").wstring();
  EXPECT_EQ(first->source, nextSource);
  EXPECT_GE(first->at, earlier->at);

  // The results name their run: the first cluster's the new one, the second's the earlier one.
  EXPECT_EQ(notesOf(0).madeBy->run, first->run);
  EXPECT_EQ(notesOf(0).madeBy->source, nextSource);
  EXPECT_EQ(notesOf(1).madeBy->run, earlier->run);
  EXPECT_EQ(notesOf(1).madeBy->source, firstSource);
}

// The report's Analyze of another day's log, its own filter set, stopped between its clusters:
// each cluster's exported file is the table alone, and the Export's box names the run each file's
// results are of (time with its zone, the log, the period and the filter), and which cluster's
// results are of an earlier Analyze.
TEST_F(ReportOfTwoClusters, TheExportOfTwoRunsOverTwoLogsNamesEachFilesRunInItsBox) {
  const std::optional<RunOutcomeRecord> earlier = loadAnalyzeOutcome(*report, cluster(0));
  ASSERT_TRUE(earlier);
  readNextDay();
  ClassificationSettings settings;
  family->configuration().loadClassificationSettings(settings, *report);
  settings.filter = parseFilterText(L"port <> 53", nullptr).filter;
  ASSERT_TRUE(settings.filter);
  family->configuration().saveClassificationSettings(settings, *report);
  const std::wstring firstDone = L"Model " + cluster(0).displayName() + L" : Analysis Completed";
  RecordingNotificator stopping;
  stopping.stopWhen = [&] { return stopping.has(firstDone); };
  classifyAllClusters({*report, *family, stopping});
  const std::optional<RunOutcomeRecord> latest = loadAnalyzeOutcome(*report, cluster(0));
  ASSERT_TRUE(latest);
  ASSERT_NE(latest->run, earlier->run);

  const fs::path folder = root / "export";
  const ReportExportOutcome outcome = exportReportClusters(*family, *report, folder.wstring());
  ASSERT_EQ(outcome.exported.size(), 2u);
  for (const ExportedCluster& exported : outcome.exported) {
    const std::string file = testing::exportedTable(readFile(folder / toUtf8(exported.fileName)));
    EXPECT_EQ(file.find("Analyze"), std::string::npos) << "the run is named beside the file, not in it";
  }
  const std::wstring today = runTimeText(latest->at) + L", which read " + (root / "next" / "train.csv").wstring() +
                             L"; period: all data; filter: " + reportFilterText(settings.filter);
  const std::wstring yesterday =
      runTimeText(earlier->at) + L", which read " + (root / "data" / "train.csv").wstring() + L"; period: all data";
  EXPECT_NE(today.find(L" (UTC"), std::wstring::npos) << "the time names its zone";
  const auto fileOf = [&](std::size_t index, const std::wstring& run) {
    const ExportedCluster& exported = outcome.exported[index];
    return (folder / toUtf8(exported.fileName)).wstring() + L" holds " + std::to_wstring(exported.rows.written) +
           L" of the events of '" + exported.cluster + L"', from the Analyze of " + run + L".";
  };
  EXPECT_FALSE(outcome.exported[0].rows.ofEarlierAnalyze);
  EXPECT_TRUE(outcome.exported[1].rows.ofEarlierAnalyze);
  EXPECT_EQ(exportedClustersText(folder.wstring(), outcome.exported),
            fileOf(0, today) + L"\n\n" + fileOf(1, yesterday) + L"\nThe export of '" + cluster(1).displayName() +
                L"' holds results of an earlier Analyze than its last one: of " + yesterday + L".");
}

// The mails of one report analysed on two days over each day's log: each body names its run as
// the results do (the time with its zone, the log, the period); its attachment is the table
// alone, as csv.DictReader and pandas.read_csv with their defaults read it.
TEST_F(ReportOfTwoClusters, TheMailsOfTwoRunsOverTwoLogsNameEachRun) {
  const auto sink = test_services::smtpSink();
  ORVANE_NEED_TEST_SERVICE(sink.running(), "no SMTP sink (scripts/test-services start BUILD_DIR)");
  const std::string to = test_services::uniqueRecipient("named");
  mailAfterAnalyze(*family, *report, fromUtf8(sink.server), fromUtf8(to));

  std::vector<std::wstring> named;
  for (const char* day : {"data", "next"}) {
    if (std::string(day) == "next") readNextDay();
    RecordingNotificator run;
    classifyAllClusters({*report, *family, run});
    const std::optional<RunOutcomeRecord> last = loadAnalyzeOutcome(*report, cluster(0));
    ASSERT_TRUE(last);
    named.push_back(runTimeText(last->at) + L", which read " + (root / day / "train.csv").wstring() +
                    L"; period: all data");
  }
  const auto mails = test_services::receivedMails(sink, to);
  ASSERT_EQ(mails.size(), 4u);
  for (std::size_t i = 0; i < mails.size(); ++i) {
    SCOPED_TRACE(i);
    const std::wstring run = named[i / 2];
    const std::string body = mails[i].parts.at(0).body;
    EXPECT_NE(body.find("\r\nAnalyzed: " + toUtf8(run) + "\r\n"), std::string::npos) << body;
    const auto* attachment = mails[i].attachment("orvane2export.csv");
    ASSERT_NE(attachment, nullptr);
    // Every event of the cluster's results: the events of its one host.
    const std::string counted = "\r\nEvents in the results: ";
    ASSERT_NE(body.find(counted), std::string::npos) << body;
    const std::size_t events = std::stoul(body.substr(body.find(counted) + counted.size()));
    ASSERT_GT(events, 0u);
    const std::string host = toUtf8(cluster(i % 2).displayName()).find("h0") != std::string::npos ? "h0" : "h1";
    const fs::path file = root / ("attachment-" + std::to_string(i) + ".csv");
    writeFile(file, attachment->body);
    testing::expectReadAsTable(file, {"Membership", "host", "proto", "port", "bytes", "Mark"},
                               std::vector<std::string>(events, host));
  }
  EXPECT_NE(named[0], named[1]);
}

// One run is named by its start on every cluster's page, however long its clusters take, and
// a console in another zone than the one that ran it shows every time of the run, the mail's
// too, in its own clock, naming the zone.
TEST_F(ReportOfTwoClusters, ARunIsNamedByItsStartAlikeOnEveryPageAndInTheViewersZone) {
  const std::wstring firstDone = L"Model " + cluster(0).displayName() + L" : Analysis Completed";
  RecordingNotificator slow;
  bool waited = false;
  // The second cluster is published more than a second after the first.
  slow.stopWhen = [&] {
    if (!waited && slow.has(firstDone)) {
      waited = true;
      std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    }
    return false;
  };
  const std::int64_t before = runClockNow();
  classifyAllClusters({*report, *family, slow});
  ASSERT_TRUE(waited);
  std::vector<std::wstring> titles;
  for (std::size_t i = 0; i < 2; ++i) {
    const std::optional<RunOutcomeRecord> last = loadAnalyzeOutcome(*report, cluster(i));
    ASSERT_TRUE(last);
    EXPECT_LE(last->at, before + 1) << "named by when it started";
    const std::vector<std::wstring> lines = lastAnalyzeLines(last, notesOf(i).madeBy, true);
    ASSERT_EQ(lines.size(), 1u);
    titles.push_back(lines[0]);
  }
  EXPECT_EQ(titles[0], titles[1]);

  // A mail the server accepted at a known instant, kept by a console in Tokyo ...
  const std::int64_t accepted = 1'700'000'000;  // 2023-11-14 22:13:20 UTC
  TrainResult row;
  row.name = cluster(0).displayName();
  row.successful = true;
  row.details = L"Analysis Completed";
  row.mail.kind = MailOutcome::Kind::Sent;
  row.mail.to = L"analyst@site.example";
  row.mail.acceptedAt = std::chrono::system_clock::from_time_t(accepted);
  const RunIdentity run{L"run-in-tokyo", L"/logs/d4.log", accepted - 5};
  std::wstring tokyoText;
  {
    testing::ScopedTimeZone tokyo("Asia/Tokyo");
    ASSERT_TRUE(tokyo.available());
    RecordingNotificator keeping;
    recordAnalyzeOutcome(*report, cluster(0), row, run, keeping);
    tokyoText = runTimeText(accepted);
  }
  // ... read by a console in New York: one clock, named.
  testing::ScopedTimeZone newYork("America/New_York");
  ASSERT_TRUE(newYork.available());
  const std::optional<RunOutcomeRecord> kept = loadAnalyzeOutcome(*report, cluster(0));
  ASSERT_TRUE(kept);
  const std::wstring shown = outcomeText(*kept);
  EXPECT_NE(shown.find(L"accepted the report at " + runTimeText(accepted) + L"."), std::wstring::npos)
      << toUtf8(shown);
  EXPECT_EQ(shown.find(tokyoText), std::wstring::npos) << toUtf8(shown);
  EXPECT_NE(runTimeText(accepted).find(L"(UTC-05:00)"), std::wstring::npos) << toUtf8(runTimeText(accepted));
  EXPECT_NE(tokyoText.find(L"(UTC+09:00)"), std::wstring::npos) << toUtf8(tokyoText);
  // Kept beside the results in place, the record heads their title.
  const std::vector<std::wstring> title = lastAnalyzeLines(kept, notesOf(0).madeBy, true);
  ASSERT_FALSE(title.empty());
  EXPECT_NE(title[0].find(runTimeText(accepted - 5) + L", which read /logs/d4.log"), std::wstring::npos)
      << toUtf8(title[0]);
  EXPECT_EQ(title[0].find(L"+09:00"), std::wstring::npos) << toUtf8(title[0]);
}

// A mail step that sends nothing leaves the analysis complete, and its row, status and kept
// outcome say that the report was not mailed, with the step's own words.
TEST_F(ReportOfThreeClusters, AReportWhoseMailFailsNeverReadsPlainSuccessful) {
  // No server listens there: the connection is refused at once.
  mailReportTo(L"127.0.0.1:1", L"analyst@example.org");
  RecordingNotificator notificator;
  const auto rows = classifyAllClusters({*report, *family, notificator});
  ASSERT_EQ(rows.size(), 3u);
  std::size_t row = 0;
  for (auto it = family->modelsBegin(); it != family->modelsEnd(); ++it, ++row) {
    if (it->get() == untrained) continue;
    SCOPED_TRACE(row);
    EXPECT_TRUE(rows[row].successful) << "the analysis itself completed";
    EXPECT_EQ(mailStepOf(rows[row].mail), MailStep::NotSent);
    EXPECT_EQ(statusText(rows[row]), L"Not mailed");
    EXPECT_EQ(mailOutcomeText(rows[row].mail), L"Mailing Failed: Can't connect to smtp-server 127.0.0.1, port 1");
    const std::optional<RunOutcomeRecord> kept = loadAnalyzeOutcome(*report, **it);
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->mail, MailStep::NotSent);
    EXPECT_EQ(outcomeText(*kept),
              L"Not mailed: Analysis Completed. Mailing Failed: Can't connect to smtp-server 127.0.0.1, port 1");
  }
}

TEST_F(ReportOfThreeClusters, AReportThatMailsSendsAMessagePerClassifiedCluster) {
  const auto sink = test_services::smtpSink();
  ORVANE_NEED_TEST_SERVICE(sink.running(), "no SMTP sink (scripts/test-services start BUILD_DIR)");
  const std::string to = test_services::uniqueRecipient("report");
  mailReportTo(fromUtf8(sink.server), fromUtf8(to));
  RecordingNotificator notificator;
  const std::vector<TrainResult> rows = classifyAllClusters({*report, *family, notificator});
  EXPECT_EQ(std::count(notificator.lines.begin(), notificator.lines.end(), L"Mailing OK"), 2);
  // Each classified cluster's row says its mail went, to whom and when.
  for (const TrainResult& row : rows) {
    SCOPED_TRACE(toUtf8(row.name));
    if (!row.successful) continue;
    EXPECT_EQ(row.mail.kind, MailOutcome::Kind::Sent);
    EXPECT_EQ(row.details, L"Analysis Completed");
    EXPECT_NE(mailOutcomeText(row.mail).find(L"Sent to " + fromUtf8(to)), std::wstring::npos) << toUtf8(mailOutcomeText(row.mail));
  }
  const auto mails = test_services::receivedMails(sink, to);
  ASSERT_EQ(mails.size(), 2u);
  // The cluster each body's "Cluster: " line names.
  std::vector<std::string> bodies;
  for (const auto& received : mails) {
    EXPECT_NE(received.attachment("orvane2export.csv"), nullptr);
    const std::string& body = received.parts.at(0).body;
    const std::size_t at = body.find("\nCluster: ");
    ASSERT_NE(at, std::string::npos) << body;
    const std::size_t from = at + 10;
    bodies.push_back(body.substr(from, body.find_first_of("\r\n", from) - from));
  }
  std::vector<std::string> trained;
  for (auto it = family->modelsBegin(); it != family->modelsEnd(); ++it)
    if (it->get() != untrained) trained.push_back(toUtf8((*it)->displayName()));
  std::sort(bodies.begin(), bodies.end());
  std::sort(trained.begin(), trained.end());
  EXPECT_EQ(bodies, trained) << "each message names its cluster";

  // A mail that fails is its row's too: the analysis is complete, its report was not sent.
  const std::wstring closed = test_support::StallingSmtpServer::closedPort();
  mailReportTo(closed, fromUtf8(to));
  RecordingNotificator failing;
  for (const TrainResult& row : classifyAllClusters({*report, *family, failing})) {
    SCOPED_TRACE(toUtf8(row.name));
    if (row.name == untrained->displayName()) continue;
    EXPECT_TRUE(row.successful);
    EXPECT_EQ(row.mail.kind, MailOutcome::Kind::NotSent);
    EXPECT_EQ(mailOutcomeText(row.mail),
              L"Mailing Failed: Can't connect to smtp-server 127.0.0.1, port " + closed.substr(closed.find(L':') + 1));
  }
}

}  // namespace
}  // namespace orvane
