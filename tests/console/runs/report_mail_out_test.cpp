// The mail-out after a cluster's classification, against the loopback sink of
// scripts/test-services and a server of the test's own that stalls.
#include "console/runs/report_mail_out.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <functional>
#include <mutex>
#include <set>
#include <thread>
#include <optional>
#include <regex>

#include "analysis/store/results_run_notes.h"
#include "analysis/store/settings_paths.h"
#include "console/runs/cluster_results_export.h"
#include "console/runs/run_outcomes.h"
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

// Presses Stop once `when` first says so, asked every few milliseconds on a thread of its own
// (as a user presses it, whether or not the run asks), noting when.
class StopWhen final : public RunNotificator {
 public:
  explicit StopWhen(std::function<bool()> when) {
    presser_ = std::thread([this, when = std::move(when)] {
      while (!done_ && !stop_) {
        if (when()) {
          stoppedAt_ = std::chrono::steady_clock::now();
          stop_ = true;
        }
        std::this_thread::sleep_for(2ms);
      }
    });
  }
  ~StopWhen() override {
    done_ = true;
    presser_.join();
  }
  void notify(const std::wstring& text, LineKind) override { lines.push_back(text); }
  void showMessage(const std::wstring& text, const std::wstring&) override { lines.push_back(text); }
  int runModal(const ModalQuestion&) override { return 0; }
  bool isAborted() const override { return stop_; }
  void finish() override {}
  void showElapsedTime(bool) override {}
  // When Stop was pressed; read once the run has ended.
  std::optional<std::chrono::steady_clock::time_point> stoppedAt() const {
    if (!stop_) return std::nullopt;
    return stoppedAt_;
  }
  std::vector<std::wstring> lines;

 private:
  std::atomic<bool> stop_{false};
  std::atomic<bool> done_{false};
  std::chrono::steady_clock::time_point stoppedAt_{};
  std::thread presser_;
};

// Whether a message to a recipient reached the sink since this was made: asked again and again
// while other tests fill the sink with large messages, it reads only the headers of new ones.
class SinkArrivals {
 public:
  explicit SinkArrivals(const test_services::SmtpSink& sink) : folder_(sink.maildir / "new") {
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder_, ec)) before_.insert(entry.path().filename().string());
  }
  bool holdsMailTo(const std::string& to) const {
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder_, ec)) {
      if (before_.count(entry.path().filename().string())) continue;
      std::ifstream in(entry.path(), std::ios::binary);
      std::string head(4096, '\0');
      in.read(head.data(), static_cast<std::streamsize>(head.size()));
      head.resize(static_cast<std::size_t>(in.gcount()));
      if (head.find("<" + to + ">") != std::string::npos) return true;
    }
    return false;
  }

 private:
  fs::path folder_;
  std::set<std::string> before_;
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
  const auto before = std::chrono::system_clock::now();
  const MailOutcome sent = mailClusterResults(*report, *model, settings(10), notificator);
  EXPECT_EQ(sent.kind, MailOutcome::Kind::Sent);
  EXPECT_EQ(sent.to, fromUtf8(to));
  EXPECT_GE(sent.acceptedAt, before - 1s);
  EXPECT_LE(sent.acceptedAt, std::chrono::system_clock::now());
  EXPECT_FALSE(sent.stoppedAfterSending);
  EXPECT_EQ(notificator.lines, (std::vector<std::wstring>{kSending, L"Mailing OK", mailOutcomeText(sent)}));
  EXPECT_EQ(mailOutcomeText(sent), L"Sent to " + fromUtf8(to) + L": the smtp-server accepted the report at " +
                                       localTimeText(sent.acceptedAt) + L".");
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

  // Results whose run left lines out and passed over messages of other kinds (kept with the
  // results), of a cluster with analysis schemas: the body says how many lines, and what the
  // schemas found.
  ResultsRunNotes notes;
  notes.linesLeftOut = {60, {L"/logs/a.log", 101}, 11137};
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
        std::string("60 damaged lines of the source were left out, the first at line 101 of /logs/a.log."),
        std::string("11137 lines of other messages (denied connections, \u2026) are not read by this type.")})
    EXPECT_NE(notedBody.find(line), std::string::npos) << line << "\n" << notedBody;
}

TEST_F(ReportMailOut, FailuresAreListedAndLeaveNoFileBehind) {
  fillResults(5);
  StallingSmtpServer stalling(StallingSmtpServer::Mode::afterData);
  StallingSmtpServer silent(StallingSmtpServer::Mode::silent);
  StallingSmtpServer refusing(StallingSmtpServer::Mode::refusesRecipient);
  StallingSmtpServer refusingSome(StallingSmtpServer::Mode::refusesMarked);
  StallingSmtpServer slowOnRecipients(StallingSmtpServer::Mode::holdsCommand, "RCPT");
  // The Stop cases' own servers: holding() stays true once a conversation was held.
  StallingSmtpServer silentUntilStop(StallingSmtpServer::Mode::silent);
  StallingSmtpServer stallingUntilStop(StallingSmtpServer::Mode::afterData);
  StallingSmtpServer quoted(StallingSmtpServer::Mode::refusesMarked);
  const std::wstring closed = StallingSmtpServer::closedPort();
  const std::wstring closedPort = closed.substr(closed.find(L':') + 1);
  const std::wstring refusal = fromUtf8(StallingSmtpServer::kRefusal);
  const auto unconfirmed = [](const wchar_t* ended) {
    return L"Mailing not confirmed: the smtp-server had the whole report for to@sink.test but had not answered when " +
           std::wstring(ended) + L", so it may have been delivered.";
  };
  struct Case {
    const char* name;
    std::wstring server;
    std::wstring to;
    // The server whose holding() the Stop waits for: the phase is held by the server, never
    // guessed by time. None: no Stop.
    const StallingSmtpServer* stopWhenHeld;
    bool withResults;
    std::vector<std::wstring> lines;
    // The last line when it tells the time the server accepted the report.
    std::function<std::wstring(const MailOutcome&)> sentLine = {};
  };
  const std::vector<Case> cases = {
      {"no server set", L"", L"to@sink.test", nullptr, true,
       {kSending, L"Please, specify all e-mail addresses and smtp server."}},
      {"no recipient set", stalling.server(), L"", nullptr, true,
       {kSending, L"Please, specify all e-mail addresses and smtp server."}},
      // The line names where the run tried to connect.
      {"closed port", closed, L"to@sink.test", nullptr, true,
       {kSending, L"Can't connect to smtp-server 127.0.0.1, port " + closedPort, L"Mailing Failed"}},
      // Each failure says why; a server never reached has said so on the line before. A server
      // that took the connection was reached: its silence is said by the phase it held.
      {"server never greets until Stop", silentUntilStop.server(), L"to@sink.test", &silentUntilStop, true,
       {kSending, L"Mailing Failed: the run was stopped before the report was sent"}},
      {"server never greets until the time-out", silent.server(), L"to@sink.test", nullptr, true,
       {kSending, L"Mailing Failed: the smtp-server did not greet within \u2026 s"}},
      {"server answers RCPT TO after the time-out", slowOnRecipients.server(), L"to@sink.test", nullptr, true,
       {kSending, L"Mailing Failed: the smtp-server did not answer RCPT TO within \u2026 s"}},
      // A server that had the whole report and never answered may have delivered it.
      {"server stalls after the report until the time-out", stalling.server(), L"to@sink.test", nullptr, true,
       {kSending, unconfirmed(L"the time to wait for its answer was up")}},
      {"server stalls after the report until Stop", stallingUntilStop.server(), L"to@sink.test", &stallingUntilStop,
       true,
       {kSending, unconfirmed(L"the run was stopped")}},
      {"server refuses the recipient", refusing.server(), L"to@sink.test", nullptr, true,
       {kSending, L"Mailing Failed: " + refusal}},
      // A quoted local part holds a comma and stays one address of the list.
      {"a quoted local part with a comma", quoted.server(), L"\"a,b\"@sink.test; refused@sink.test", nullptr, true,
       {kSending, L"Mailing OK"},
       [&refusal](const MailOutcome& sent) {
         return L"Sent to \"a,b\"@sink.test: the smtp-server accepted the report at " + localTimeText(sent.acceptedAt) +
                L". The smtp-server refused refused@sink.test (" + refusal + L").";
       }},
      // Each address of a list is a recipient of its own: the report goes to those the server
      // takes, and the outcome names each it refused.
      {"server refuses one recipient of three", refusingSome.server(), L"a@sink.test, refused@sink.test; c@sink.test",
       nullptr, true,
       {kSending, L"Mailing OK"},
       [&refusal](const MailOutcome& sent) {
         return L"Sent to a@sink.test, c@sink.test: the smtp-server accepted the report at " +
                localTimeText(sent.acceptedAt) + L". The smtp-server refused refused@sink.test (" + refusal + L").";
       }},
      {"server refuses every recipient of two", refusingSome.server(), L"refused1@sink.test;refused2@sink.test", nullptr,
       true,
       {kSending, L"Mailing Failed: the smtp-server refused every recipient: refused1@sink.test (" + refusal +
                      L"), refused2@sink.test (" + refusal + L")"}},
      {"no results", stalling.server(), L"to@sink.test", nullptr, false, {kSending, L"Export Failed"}},
  };
  // The seconds a time-out waited, which differ from run to run, as the cases write them.
  const auto secondsLeftOut = [](std::vector<std::wstring> lines) {
    static const std::wregex seconds(L"within [0-9.]+ s");
    for (std::wstring& line : lines) line = std::regex_replace(line, seconds, L"within \u2026 s");
    return lines;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    mailSettings(c.to, L"orvane@sender.test", c.server);
    if (!c.withResults) fs::remove(toUtf8(results->databasePath()));
    const StallingSmtpServer* held = c.stopWhenHeld;
    StopWhen notificator([held] { return held != nullptr && held->holding(); });
    MailTimeouts timeouts;
    // Stop comes long before the time-outs; without Stop the time-out ends the stall.
    timeouts.transfer = held ? 60s : 1500ms;
    timeouts.connect = held ? 30s : 1000ms;
    const auto start = std::chrono::steady_clock::now();
    const MailOutcome outcome = mailClusterResults(*report, *model, settings(0), notificator, timeouts);
    std::vector<std::wstring> lines = c.lines;
    if (c.sentLine) lines.push_back(c.sentLine(outcome));
    EXPECT_EQ(secondsLeftOut(notificator.lines), lines);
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
  ASSERT_GE(lines.size(), 4u);
  EXPECT_EQ(std::vector<std::wstring>(lines.end() - 4, lines.end() - 1),
            (std::vector<std::wstring>{L"End classification", kSending, L"Mailing OK"}));
  EXPECT_EQ(lines.back().rfind(L"Sent to " + fromUtf8(to) + L": the smtp-server accepted the report at ", 0), 0u)
      << toUtf8(lines.back());
  EXPECT_EQ(test_services::receivedMails(sink, to).size(), 1u);
  // A source that holds no event: nothing to mail.
  writeFile(root / "data" / "train.csv", "host,proto,port,bytes\n");
  EXPECT_FALSE(hasLine(classify(), kSending));
  EXPECT_EQ(test_services::receivedMails(sink, to).size(), 1u);
}

// Stop in the mail step is heard within a second wherever it comes, and the step says truly
// what the server has: before it accepted the report (here, while the attachment of a large
// cluster is written), nothing was sent; after it accepted it, the report is sent, to whom and
// when, and the Stop could not call it back.
TEST_F(ReportMailOut, AStopIsHeardWithinASecondAndTheStepSaysWhetherTheServerTookTheReport) {
  const auto sink = test_services::smtpSink();
  ORVANE_NEED_TEST_SERVICE(sink.running(), "no SMTP sink (scripts/test-services start BUILD_DIR)");
  StallingSmtpServer late(StallingSmtpServer::Mode::answersLate);
  struct Case {
    const char* name;
    std::int64_t events;  // the results grown to as many
    bool sinkTakesIt;     // else the server that accepts late, kLateAnswer after the report's end
    bool stopAfterAcceptance;
    MailOutcome::Kind kind;
  };
  const Case cases[] = {
      {"once the sink has the report", 120000, true, true, MailOutcome::Kind::Sent},
      {"between the report's end and the server's acceptance", 120000, false, true, MailOutcome::Kind::Sent},
      // An attachment that takes seconds to write.
      {"in the attachment's writing", 600000, true, false, MailOutcome::Kind::NotSent},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    growResults(c.events);
    const std::string to = test_services::uniqueRecipient("stopped");
    mailSettings(fromUtf8(to), L"orvane@sender.test", c.sinkTakesIt ? fromUtf8(sink.server) : late.server());
    const auto start = std::chrono::steady_clock::now();
    const SinkArrivals arrivals(sink);
    StopWhen notificator([&] {
      if (!c.stopAfterAcceptance) return std::chrono::steady_clock::now() - start > 300ms;
      return c.sinkTakesIt ? arrivals.holdsMailTo(to) : late.messageEnded();
    });
    const MailOutcome outcome = mailClusterResults(*report, *model, settings(0), notificator);
    const auto end = std::chrono::steady_clock::now();
    if (c.stopAfterAcceptance) {
      // The server had it before the step ended: Stop is pressed, after the step if not before.
      for (int wait = 0; wait < 500 && !notificator.stoppedAt(); ++wait) std::this_thread::sleep_for(2ms);
    }
    ASSERT_TRUE(notificator.stoppedAt());
    EXPECT_LT(end - std::min(end, *notificator.stoppedAt()), 1s) << "the Stop was heard late";
    EXPECT_EQ(outcome.kind, c.kind);
    EXPECT_TRUE(tmpIsEmpty());
    if (c.kind == MailOutcome::Kind::NotSent) {
      EXPECT_EQ(notificator.lines,
                (std::vector<std::wstring>{kSending, L"Mailing Failed: the run was stopped before the report was sent"}));
      EXPECT_TRUE(test_services::receivedMails(sink, to).empty());
      continue;
    }
    EXPECT_EQ(outcome.to, fromUtf8(to));
    // The sink ends the conversation within milliseconds of taking the report, which a Stop
    // pressed then may come after; the late server's is pressed before it answers.
    if (!c.sinkTakesIt) {
      EXPECT_TRUE(outcome.stoppedAfterSending);
    }
    const std::wstring said = L"Sent to " + fromUtf8(to) + L": the smtp-server accepted the report at " +
                              localTimeText(outcome.acceptedAt) + L"." +
                              (outcome.stoppedAfterSending
                                   ? L" The Stop came once the smtp-server had the whole report: a sent report cannot be called back."
                                   : L"");
    EXPECT_EQ(mailOutcomeText(outcome), said);
    EXPECT_EQ(notificator.lines, (std::vector<std::wstring>{kSending, L"Mailing OK", said}));
    if (c.sinkTakesIt) {
      EXPECT_EQ(test_services::receivedMails(sink, to).size(), 1u);
    }
  }
}

}  // namespace
}  // namespace orvane
