// A firewall log with damaged lines (markup where an address stands) through the runs the user
// starts: "Create Baseline" and a report's "Analyze" each say how many lines they left out and
// where the first lies, in the progress window as the reading ends and in the cluster's row of
// the Status table; the results view's title says it of the results, until a run that left
// nothing out replaces them. The lines read whole that became no event (other devices' lines,
// Teardowns without their Built) are counted apart from the damaged ones, in the same places
// and in the report's mail.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "analysis/store/classified_events_in_jet_db.h"
#include "analysis/store/family_settings.h"
#include "console/runs/report_classification.h"
#include "tests/console/pages/baseline/firewall_stop_fixture.h"
#include "tests/required_test_services.h"
#include "tests/smtp_test_sink.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;
using testing::FirewallAnalysisRoad;
using testing::joined;
using testing::RecordingNotificator;
using testing::visitors;
using testing::writeAsaLog;
using store_testing::StoreFolderFixture;

// Puts the lines into the log after its line `after`.
void insertLines(const fs::path& log, const std::vector<std::string>& inserted, std::size_t after) {
  std::ifstream in(log, std::ios::binary);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  in.close();
  lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(std::min(after, lines.size())), inserted.begin(),
               inserted.end());
  std::ofstream out(log, std::ios::binary | std::ios::trunc);
  for (const std::string& line : lines) out << line << '\n';
}

// Puts count damaged lines into the log after its line `after`: a connection whose foreign
// address field holds markup, as someone sending traffic could make a device log it.
void insertDamagedLines(const fs::path& log, int count, std::size_t after) {
  std::vector<std::string> damaged;
  for (int i = 0; i < count; ++i)
    damaged.push_back("Dec 30 2009 10:20:00: %ASA-6-302013: Built inbound TCP connection " + std::to_string(90000 + i) +
                      " for outside:<b>203.0.113." + std::to_string(i) +
                      "</b>/443 (203.0.113.9/443) to inside:10.0.0.80/80 (10.0.0.80/80)");
  insertLines(log, damaged, after);
}

// The progress window at the end of a run that listed these lines.
void saveFinishedProgressWindow(const std::vector<std::wstring>& lines, const char* name) {
  CNotificatorDlg dialog(nullptr);
  auto* poll = new QTimer(&dialog);
  QObject::connect(poll, &QTimer::timeout, &dialog, [&] {
    if (dialog.state() != ProgressLog::State::Finished) return;
    poll->stop();
    dialog.resize(dialog.sizeHint().expandedTo(dialog.size()));
    EXPECT_TRUE(dialog.grab().save(testing::screenshotPath(name)));
    dialog.button()->click();
  });
  poll->start(5);
  dialog.run([&lines](RunNotificator& run) {
    for (const std::wstring& text : lines) run.notify(text, LineKind::Progress);
    run.finish();
  });
}

class FirewallDamagedLines : public FirewallAnalysisRoad {};

TEST_F(FirewallDamagedLines, TrainingAndAnalyzeSayHowManyLinesTheyLeftOutAndWhereTheFirstIs) {
  RecordingNotificator training;
  ModelFamilyPtr family =
      trainedFamily(L"", training, [](const fs::path& log) { insertDamagedLines(log, 60, 100); });
  ASSERT_TRUE(family);
  ASSERT_EQ(results.size(), 1u) << toUtf8(joined(training.lines));
  const fs::path monday = scratch.path() / "monday.log";
  const std::wstring mondayLeftOut =
      L"60 damaged lines of the source were left out, the first at line 101 of " + fromUtf8(monday.string());
  EXPECT_TRUE(training.has(mondayLeftOut)) << toUtf8(joined(training.lines));
  EXPECT_TRUE(training.has(L"Model Firewall1 : Baseline Created")) << "the outcome's line is the outcome's";
  EXPECT_EQ(results[0].details, L"Baseline Created. " + mondayLeftOut);
  saveFinishedProgressWindow(training.lines, "firewall_training_lines_left_out.png");

  // One damaged line in Tuesday's log, at its very start.
  const ConcreteModelPtr cluster = *family->modelsBegin();
  const ClassificationPtr report = reportOn(*family, visitors(2));
  const fs::path tuesday = scratch.path() / "tuesday.log";
  insertDamagedLines(tuesday, 1, 0);
  RecordingNotificator analyzing;
  std::vector<TrainResult> rows = classifyAllClusters({*report, *family, analyzing});
  ASSERT_EQ(rows.size(), 1u) << toUtf8(joined(analyzing.lines));
  const std::wstring tuesdayLeftOut =
      L"A damaged line of the source was left out, at line 1 of " + fromUtf8(tuesday.string());
  EXPECT_TRUE(analyzing.has(tuesdayLeftOut)) << toUtf8(joined(analyzing.lines));
  EXPECT_EQ(rows[0].details, L"Analysis Completed. " + tuesdayLeftOut);

  // The results say it wherever they are shown, whenever the view is opened.
  const std::wstring title = resultsTitle(report, cluster);
  EXPECT_EQ(title.substr(0, title.find(L'\n')), L"         " + tuesdayLeftOut);
  saveResultsView("firewall_results_lines_left_out.png", 900, 520);

  // A run over a log without damage has nothing to say of it.
  writeAsaLog(tuesday, visitors(2), 1);
  RecordingNotificator again;
  rows = classifyAllClusters({*report, *family, again});
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].details, L"Analysis Completed");
  EXPECT_EQ(resultsTitle(report, cluster).find(L"damaged"), std::wstring::npos);
}

// An Analyze over a log whose every line is damaged, then over an empty log, reads no event:
// each fails, says why (and, for the damaged log, how many lines it left out), runs no analysis
// schema, and leaves the complete results of the run before byte for byte, with their title.
TEST_F(FirewallDamagedLines, AnAnalyzeThatReadsNoEventFailsAndLeavesTheResultsAsTheyWere) {
  const ModelFamilyPtr family = trainedOnMonday();
  ASSERT_TRUE(family);
  const ConcreteModelPtr cluster = *family->modelsBegin();
  const ClassificationPtr report = reportOn(*family, visitors(2));
  RecordingNotificator whole;
  std::vector<TrainResult> rows = classifyAllClusters({*report, *family, whole});
  ASSERT_EQ(rows.size(), 1u);
  ASSERT_TRUE(rows[0].successful) << toUtf8(joined(whole.lines));
  const fs::path database = fs::path(toUtf8(clusterDatabasePath(report->folderPath(), *cluster)));
  // Shown first, as a view's first opening of new results writes their index.
  const std::wstring titleBefore = resultsTitle(report, cluster);
  const std::string before = StoreFolderFixture::readFile(database);

  const fs::path tuesday = scratch.path() / "tuesday.log";
  const std::wstring noData = L"Process failed. No data found. The results are as they were.";
  const struct {
    const char* what;
    int damagedLines;
  } logs[] = {{"every line damaged", 300}, {"empty", 0}};
  for (const auto& log : logs) {
    SCOPED_TRACE(log.what);
    std::ofstream(tuesday, std::ios::binary | std::ios::trunc).close();
    if (log.damagedLines > 0) insertDamagedLines(tuesday, log.damagedLines, 0);
    RecordingNotificator analyzing;
    rows = classifyAllClusters({*report, *family, analyzing});
    ASSERT_EQ(rows.size(), 1u) << toUtf8(joined(analyzing.lines));
    EXPECT_FALSE(rows[0].successful);
    EXPECT_FALSE(rows[0].stopped);
    const std::wstring leftOut = log.damagedLines == 0 ? L""
                                                       : L" " + std::to_wstring(log.damagedLines) +
                                                             L" damaged lines of the source were left out, the first "
                                                             L"at line 1 of " + fromUtf8(tuesday.string());
    EXPECT_EQ(rows[0].details, noData + leftOut);
    EXPECT_TRUE(analyzing.has(L"Model Firewall1 : " + noData)) << toUtf8(joined(analyzing.lines));
    for (const std::wstring& line : analyzing.lines)
      EXPECT_EQ(line.find(L"Running analysis schema"), std::wstring::npos) << "no analysis over no events";
    EXPECT_TRUE(StoreFolderFixture::readFile(database) == before) << "the results are the complete run's, byte for byte";
    EXPECT_EQ(resultsTitle(report, cluster), titleBefore);
    if (log.damagedLines > 0) saveFinishedProgressWindow(analyzing.lines, "firewall_analyze_every_line_damaged.png");
  }
}

// One syslog file of a site, as its central syslog server writes it: the firewall's lines, a
// switch's and a server's among them, and Teardowns at its start of connections built before
// it (a rotated log). Each kind is counted apart from the damaged lines, in the progress
// window, the Status row, the results' title and the report's mail.
TEST_F(FirewallDamagedLines, ASyslogFileOfThreeDevicesCountsEachKindOfLineApart) {
  const auto sink = test_services::smtpSink();
  ORVANE_NEED_TEST_SERVICE(sink.running(), "no SMTP sink (scripts/test-services start BUILD_DIR)");
  const ModelFamilyPtr family = trainedOnMonday();
  ASSERT_TRUE(family);
  const ConcreteModelPtr cluster = *family->modelsBegin();
  const ClassificationPtr report = reportOn(*family, visitors(2));
  const std::string to = test_services::uniqueRecipient("three-devices");
  MailConfig mail;
  mail.MailTo = fromUtf8(to);
  mail.MailFrom = L"orvane@sender.test";
  mail.MailSmtp = fromUtf8(sink.server);
  ASSERT_TRUE(mail.saveToIni());
  ClassificationSettings settings;
  family->configuration().loadClassificationSettings(settings, *report);
  settings.exportAndMail = true;
  family->configuration().saveClassificationSettings(settings, *report);

  const fs::path tuesday = scratch.path() / "tuesday.log";
  std::vector<std::string> switchLines, serverLines, teardowns;
  for (int i = 0; i < 15; ++i)
    switchLines.push_back("Dec 30 10:2" + std::to_string(i % 10) + ":00 sw-core-1 %LINK-3-UPDOWN: Interface "
                          "GigabitEthernet0/" + std::to_string(i) + ", changed state to up");
  for (int i = 0; i < 10; ++i)
    serverLines.push_back("<86>Dec 30 10:30:0" + std::to_string(i) + " web01 sshd[2211]: Accepted publickey for "
                          "deploy from 10.0.0.9 port 5012" + std::to_string(i) + " ssh2");
  for (int i = 0; i < 3; ++i)
    teardowns.push_back("Dec 30 2009 10:00:00: %ASA-6-302014: Teardown TCP connection " + std::to_string(777001 + i) +
                        " for outside:198.51.100.3/4431 to inside:10.0.0.80/80 duration 0:01:00 bytes 1200");
  insertLines(tuesday, teardowns, 0);
  insertDamagedLines(tuesday, 7, 100);
  insertLines(tuesday, switchLines, 300);
  insertLines(tuesday, serverLines, 900);

  RecordingNotificator analyzing;
  const std::vector<TrainResult> rows = classifyAllClusters({*report, *family, analyzing});
  ASSERT_EQ(rows.size(), 1u) << toUtf8(joined(analyzing.lines));
  const std::wstring damaged =
      L"7 damaged lines of the source were left out, the first at line 101 of " + fromUtf8(tuesday.string());
  const std::wstring others = L"25 lines of other devices or programs are not read";
  const std::wstring unbuilt = L"3 Teardowns without their Built in the log are not read";
  const std::wstring all = damaged + L". " + others + L". " + unbuilt;
  EXPECT_TRUE(analyzing.has(all)) << toUtf8(joined(analyzing.lines));
  EXPECT_EQ(rows[0].details.rfind(L"Analysis Completed. " + all, 0), 0u) << toUtf8(rows[0].details);
  const std::wstring title = resultsTitle(report, cluster);
  EXPECT_EQ(title.substr(0, title.find(L'\n')), L"         " + all);
  saveResultsView("firewall_results_three_devices.png", 900, 520);
  saveFinishedProgressWindow(analyzing.lines, "firewall_analyze_three_devices.png");

  const auto mails = test_services::receivedMails(sink, to);
  ASSERT_EQ(mails.size(), 1u);
  const std::string body = mails[0].parts.at(0).body;
  for (const std::wstring& line : {damaged, others, unbuilt})
    EXPECT_NE(body.find("\r\n" + toUtf8(line) + ".\r\n"), std::string::npos) << toUtf8(line) << "\n" << body;
}

}  // namespace
}  // namespace orvane
