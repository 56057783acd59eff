// The mail-out after a cluster's classification, against the loopback sink of
// scripts/test-services and a server of the test's own that stalls.
#include "console/runs/report_mail_out.h"

#include <gtest/gtest.h>

#include <atomic>
#include <optional>

#include "analysis/store/results_run_notes.h"
#include "analysis/store/settings_paths.h"
#include "console/runs/cluster_results_export.h"
#include "platform/oleaut/utf8.h"
#include "tests/console/runs/cluster_results_fixture.h"
#include "tests/required_test_services.h"
#include "tests/smtp_test_sink.h"
#include "tests/support/stalling_smtp_server.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test_support::StallingSmtpServer;
using testing::RecordingNotificator;

// Stops at once when asked to.
class StoppableNotificator final : public RunNotificator {
 public:
  void notify(const std::wstring& text, LineKind) override { lines.push_back(text); }
  void showMessage(const std::wstring& text, const std::wstring&) override { lines.push_back(text); }
  int runModal(const ModalQuestion&) override { return 0; }
  bool isAborted() const override { return stop; }
  void finish() override {}
  void showElapsedTime(bool) override {}
  std::vector<std::wstring> lines;
  std::atomic<bool> stop{false};
};

struct ReportMailOut : testing::ClassifiedReport {
  void SetUp() override {
    ClassifiedReport::SetUp();
    tmp = root / "tmp";
    fs::create_directories(tmp);
    if (const char* old = ::getenv("TMPDIR")) previousTmp = old;
    ::setenv("TMPDIR", tmp.c_str(), 1);
  }
  void TearDown() override {
    if (previousTmp) ::setenv("TMPDIR", previousTmp->c_str(), 1);
    else ::unsetenv("TMPDIR");
  }

  void mailSettings(const std::wstring& to, const std::wstring& from, const std::wstring& server) {
    MailConfig mail;
    mail.MailTo = to;
    mail.MailFrom = from;
    mail.MailSmtp = server;
    ASSERT_TRUE(mail.saveToIni());
  }
  bool tmpIsEmpty() const { return fs::is_empty(tmp); }

  ClassificationSettings settings(std::int32_t maxRows) {
    ClassificationSettings s;
    family->configuration().loadClassificationSettings(s, *report, model);
    s.maxRow2Export = maxRows;
    return s;
  }

  fs::path tmp;
  std::optional<std::string> previousTmp;
};

const std::wstring kSending = L"Sending e-mail report";

bool hasLine(const std::vector<std::wstring>& lines, const std::wstring& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

TEST_F(ReportMailOut, SendsTheExportAsTheAttachment) {
  const auto sink = test_services::smtpSink();
  ORVANE_NEED_TEST_SERVICE(sink.running(), "no SMTP sink (scripts/test-services start BUILD_DIR)");
  fillResults(20);
  const std::string to = test_services::uniqueRecipient("mailout");
  mailSettings(fromUtf8(to), L"orvane@sender.test", fromUtf8(sink.server));
  RecordingNotificator notificator;
  mailClusterResults(*report, *model, settings(10), notificator);
  EXPECT_EQ(notificator.lines, (std::vector<std::wstring>{kSending, L"Mailing OK"}));
  EXPECT_TRUE(tmpIsEmpty());

  const auto mails = test_services::receivedMails(sink, to);
  ASSERT_EQ(mails.size(), 1u);
  EXPECT_EQ(mails[0].headers.at("subject"), "Orvane Report");
  ASSERT_FALSE(mails[0].parts.empty());
  // The body says what the attachment is: the report, the model, when it ran, and how much of
  // the results it holds with the limit that cut it (Export's own limit is another).
  const std::string body = mails[0].parts[0].body;
  // fillResults gives three rows of its own beside the plain ones: 23 in all.
  for (const std::string& line :
       {std::string("Report: daily"), "Model: " + toUtf8(family->name()), "Cluster: " + toUtf8(model->displayName()),
        std::string("Analyzed: "), std::string("Events in the results: 23"),
        std::string("No damaged line of the source was left out."),
        std::string("The attached file holds the 10 least typical of them: the report's \"Maximum Records in Email "
                    "Report\" is 10.")})
    EXPECT_NE(body.find(line), std::string::npos) << line << "\n" << body;
  const auto* attachment = mails[0].attachment("orvane2export.csv");
  ASSERT_NE(attachment, nullptr);
  const fs::path expected = root / "expected.csv";
  ASSERT_TRUE(exportClusterResults(*report, *model, expected.wstring(), 10));
  EXPECT_EQ(attachment->body, readFile(expected));
  EXPECT_EQ(attachment->headers.at("content-type"), "text/csv");

  // Without a limit, the whole results go, and the body says so.
  const std::string whole = test_services::uniqueRecipient("mailout-whole");
  mailSettings(fromUtf8(whole), L"orvane@sender.test", fromUtf8(sink.server));
  mailClusterResults(*report, *model, settings(0), notificator);
  const auto wholeMails = test_services::receivedMails(sink, whole);
  ASSERT_EQ(wholeMails.size(), 1u);
  ASSERT_FALSE(wholeMails[0].parts.empty());
  EXPECT_NE(wholeMails[0].parts[0].body.find("The attached file holds all 23 of them."), std::string::npos)
      << wholeMails[0].parts[0].body;
  EXPECT_EQ(wholeMails[0].parts[0].body.find("Findings"), std::string::npos) << "a cluster without analysis schemas";

  // Results whose run left lines out, of a cluster with analysis schemas: the body says how many
  // lines, and what the schemas found.
  ResultsRunNotes notes;
  notes.linesLeftOut = {60, {L"/logs/a.log", 101}};
  results->releaseResults();
  writeResultsRunNotes(results->databasePath(), notes);
  CustomSchemaMap schemas;
  const fs::path script = fs::path(toUtf8(getModelsFolder())) / "scan.wsc";
  writeFile(script, "<component/>");
  schemas[L"script:" + fromUtf8(script.string())] = {};
  family->configuration().document()->saveCustomSchemas(getModelsFolder(), schemas);
  family->configuration().document()->commit();
  const std::string noted = test_services::uniqueRecipient("mailout-noted");
  mailSettings(fromUtf8(noted), L"orvane@sender.test", fromUtf8(sink.server));
  mailClusterResults(*report, *model, settings(0), notificator);
  const auto notedMails = test_services::receivedMails(sink, noted);
  ASSERT_EQ(notedMails.size(), 1u);
  const std::string notedBody = notedMails[0].parts.at(0).body;
  for (const std::string& line :
       {std::string("Findings of the analysis schemas: 0, flagging 0 of the events"),
        std::string("60 damaged lines of the source were left out, the first at line 101 of /logs/a.log.")})
    EXPECT_NE(notedBody.find(line), std::string::npos) << line << "\n" << notedBody;
}

TEST_F(ReportMailOut, FailuresAreListedAndLeaveNoFileBehind) {
  fillResults(5);
  StallingSmtpServer stalling(StallingSmtpServer::Mode::afterData);
  StallingSmtpServer refusing(StallingSmtpServer::Mode::refusesRecipient);
  struct Case {
    const char* name;
    std::wstring server;
    std::wstring to;
    bool stop;
    bool withResults;
    std::vector<std::wstring> lines;
  };
  const std::vector<Case> cases = {
      {"no server set", L"", L"to@sink.test", false, true,
       {kSending, L"Please, specify all e-mail addresses and smtp server."}},
      {"no recipient set", stalling.server(), L"", false, true,
       {kSending, L"Please, specify all e-mail addresses and smtp server."}},
      {"closed port", StallingSmtpServer::closedPort(), L"to@sink.test", false, true,
       {kSending, L"Can't connect to smtp-server", L"Mailing Failed"}},
      // Each failure says why; a server never reached has said so on the line before.
      {"server stalls until the time-out", stalling.server(), L"to@sink.test", false, true,
       {kSending, L"Mailing Failed: The smtp-server did not answer in time"}},
      {"server stalls until Stop", stalling.server(), L"to@sink.test", true, true,
       {kSending, L"Mailing Failed: the run was stopped before the report was sent"}},
      {"server refuses the recipient", refusing.server(), L"to@sink.test", false, true,
       {kSending, L"Mailing Failed: " + fromUtf8(StallingSmtpServer::kRefusal)}},
      {"no results", stalling.server(), L"to@sink.test", false, false, {kSending, L"Export Failed"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    mailSettings(c.to, L"orvane@sender.test", c.server);
    if (!c.withResults) fs::remove(toUtf8(results->databasePath()));
    StoppableNotificator notificator;
    MailTimeouts timeouts;
    // Stop comes long before the time-out; without Stop the time-out ends the stall.
    timeouts.transfer = c.stop ? 60s : 1500ms;
    std::thread stopper;
    if (c.stop) stopper = std::thread([&] {
      std::this_thread::sleep_for(300ms);
      notificator.stop = true;
    });
    const auto start = std::chrono::steady_clock::now();
    mailClusterResults(*report, *model, settings(0), notificator, timeouts);
    if (stopper.joinable()) stopper.join();
    EXPECT_EQ(notificator.lines, c.lines);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);
    EXPECT_TRUE(tmpIsEmpty());
  }
}

TEST_F(ReportMailOut, AClassificationMailsAfterItsEndOnlyWhenTheReportAsksAndEventsWereFound) {
  const auto sink = test_services::smtpSink();
  ORVANE_NEED_TEST_SERVICE(sink.running(), "no SMTP sink (scripts/test-services start BUILD_DIR)");
  const std::string to = test_services::uniqueRecipient("run");
  mailSettings(fromUtf8(to), L"orvane@sender.test", fromUtf8(sink.server));
  const auto classify = [&] {
    RecordingNotificator notificator;
    runClassificationWorker(ClusterClassificationRun{*report, *model, notificator});
    return notificator.lines;
  };
  EXPECT_FALSE(hasLine(classify(), kSending));
  // Where the report page's tick stores it: the report's own settings.
  ClassificationSettings mailing;
  family->configuration().loadClassificationSettings(mailing, *report);
  mailing.exportAndMail = true;
  family->configuration().saveClassificationSettings(mailing, *report);
  const auto lines = classify();
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(std::vector<std::wstring>(lines.end() - 3, lines.end()),
            (std::vector<std::wstring>{L"End classification", kSending, L"Mailing OK"}));
  EXPECT_EQ(test_services::receivedMails(sink, to).size(), 1u);
  // A source that holds no event: nothing to mail.
  writeFile(root / "data" / "train.csv", "host,proto,port,bytes\n");
  EXPECT_FALSE(hasLine(classify(), kSending));
  EXPECT_EQ(test_services::receivedMails(sink, to).size(), 1u);
}

}  // namespace
}  // namespace orvane
