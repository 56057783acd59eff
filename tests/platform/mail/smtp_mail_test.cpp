#include "platform/mail/smtp_mail.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cwchar>
#include <fstream>
#include <optional>
#include <stdexcept>

#include "platform/oleaut/utf8.h"
#include "tests/required_test_services.h"
#include "tests/smtp_test_sink.h"
#include "tests/support/stalling_smtp_server.h"

namespace orvane {
namespace {

using namespace std::chrono_literals;
using test_services::smtpSink;
using test_support::StallingSmtpServer;

// Sets (or, with nullptr, removes) an environment variable for its lifetime.
class EnvironmentValue {
 public:
  EnvironmentValue(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) previous_ = old;
    if (value) ::setenv(name, value, 1);
    else ::unsetenv(name);
  }
  ~EnvironmentValue() {
    if (previous_) ::setenv(name_.c_str(), previous_->c_str(), 1);
    else ::unsetenv(name_.c_str());
  }
  EnvironmentValue(const EnvironmentValue&) = delete;
  EnvironmentValue& operator=(const EnvironmentValue&) = delete;

 private:
  std::string name_;
  std::optional<std::string> previous_;
};

void needAMissingSink() { ORVANE_NEED_TEST_SERVICE(false, "no SMTP sink"); }

TEST(TestServices, AMissingServerFailsTheTestInCiAndUnderScriptsTest) {
  struct Case {
    const char* ci;
    const char* marker;
    bool required;
  };
  const Case cases[] = {
      {nullptr, nullptr, false}, {"true", nullptr, true}, {"false", nullptr, false},
      {nullptr, "1", true},      {nullptr, "0", false},   {"false", "1", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("CI=") + (c.ci ? c.ci : "(unset)") + " marker=" + (c.marker ? c.marker : "(unset)"));
    const EnvironmentValue ci("CI", c.ci);
    const EnvironmentValue marker("ORVANE_REQUIRE_TEST_SERVICES", c.marker);
    EXPECT_EQ(test_services::servicesRequired(), c.required);
  }
  const EnvironmentValue ci("CI", "true");
  EXPECT_FATAL_FAILURE(needAMissingSink(), "no SMTP sink");
}

struct UrlCase {
  const wchar_t* server;
  const char* url;  // nullptr: refused
};

TEST(SmtpUrl, TakesAHostAndAPortAndNothingElse) {
  const UrlCase cases[] = {
      {L"mail.example.org", "smtp://mail.example.org"},
      {L"127.0.0.1:2525", "smtp://127.0.0.1:2525"},
      {L"[::1]:25", "smtp://[::1]:25"},
      {L"[::1]", "smtp://[::1]"},
      {L"", nullptr},
      {L"user:secret@mail.example.org", nullptr},
      {L"mail.example.org/path", nullptr},
      {L"smtp://mail.example.org", nullptr},
      {L"mail example.org", nullptr},
      {L"mail.example.org\r\nRCPT", nullptr},
      {L"mail.example.org:", nullptr},
      {L"mail.example.org:0", nullptr},
      {L"mail.example.org:65536", nullptr},
      {L"mail.example.org:25x", nullptr},
      {L"[::1", nullptr},
      {L"[::1]x", nullptr},
  };
  for (const UrlCase& c : cases) {
    SCOPED_TRACE(toUtf8(c.server));
    if (c.url) EXPECT_EQ(smtpUrl(c.server), c.url);
    else EXPECT_THROW(smtpUrl(c.server), std::invalid_argument);
  }
}

class SmtpMail : public ::testing::Test {
 protected:
  void SetUp() override {
    attachment_ = std::filesystem::temp_directory_path() / ("smtp_mail_test_" + std::to_string(::getpid()) + ".csv");
    std::ofstream(attachment_, std::ios::binary) << content_;
  }
  void TearDown() override { std::filesystem::remove(attachment_); }

  MailMessage message(const std::string& to) const {
    MailMessage m;
    m.from = L"orvane@sender.test";
    m.to = fromUtf8(to);
    m.subject = L"Orvane Report";
    m.body = L"Cluster \u00e9t\u00e9";
    m.attachmentPath = attachment_.wstring();
    m.attachmentName = L"orvane2export.csv";
    m.attachmentType = L"text/csv";
    return m;
  }

  // Long enough to span several base64 lines, with bytes that are not ASCII.
  const std::string content_ = "\"Membership\",Source\r\n\"0.5000000\",\"a,b\"\r\n" + std::string(300, 'x') +
                               "\xc3\xa9\r\n";
  std::filesystem::path attachment_;
};

TEST_F(SmtpMail, SendsTheMessageWithItsAttachmentToTheSink) {
  const auto sink = smtpSink();
  ORVANE_NEED_TEST_SERVICE(sink.running(), "no SMTP sink (scripts/test-services start BUILD_DIR)");
  const std::string to = test_services::uniqueRecipient("sends");
  SmtpOptions options;
  options.server = fromUtf8(sink.server);
  MailMessage m = message(to);
  m.subject = L"R\u00e9port";
  const SmtpResult result = sendMail(m, options);
  ASSERT_EQ(result.outcome, SmtpOutcome::Sent) << toUtf8(result.reason);

  const auto mails = test_services::receivedMails(sink, to);
  ASSERT_EQ(mails.size(), 1u);
  const auto& mail = mails.front();
  EXPECT_EQ(mail.headers.at("from"), "<orvane@sender.test>");
  EXPECT_EQ(mail.headers.at("subject"), "=?UTF-8?B?UsOpcG9ydA==?=");
  EXPECT_EQ(mail.headers.at("x-priority"), "3 (Normal)");
  const auto* file = mail.attachment("orvane2export.csv");
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(file->body, content_);
  EXPECT_EQ(file->headers.at("content-type"), "text/csv");
}

TEST_F(SmtpMail, EachAddressOfAListIsARecipientOfItsOwn) {
  const auto sink = smtpSink();
  ORVANE_NEED_TEST_SERVICE(sink.running(), "no SMTP sink (scripts/test-services start BUILD_DIR)");
  const std::string first = test_services::uniqueRecipient("list");
  const std::string second = test_services::uniqueRecipient("list");
  const std::string third = test_services::uniqueRecipient("list");
  SmtpOptions options;
  options.server = fromUtf8(sink.server);
  const SmtpResult result = sendMail(message(first + ", " + second + ";" + third + " ;"), options);
  ASSERT_EQ(result.outcome, SmtpOutcome::Sent) << toUtf8(result.reason);
  EXPECT_EQ(result.acceptedRecipients,
            (std::vector<std::wstring>{fromUtf8(first), fromUtf8(second), fromUtf8(third)}));
  EXPECT_TRUE(result.refusedRecipients.empty());
  const auto mails = test_services::receivedMails(sink, first);
  ASSERT_EQ(mails.size(), 1u);
  EXPECT_EQ(mails.front().headers.at("to"), "<" + first + ">, <" + second + ">, <" + third + ">");
}

// The server refuses one address of three: the message goes to the two it took, and the result
// names the one it refused with the server's answer; refused all, nothing is sent.
TEST_F(SmtpMail, ARefusedRecipientLeavesTheOthersTheirMessage) {
  StallingSmtpServer server(StallingSmtpServer::Mode::refusesMarked);
  SmtpOptions options;
  options.server = server.server();
  const SmtpResult result = sendMail(message("a@site.test, refused@site.test; c@site.test"), options);
  ASSERT_EQ(result.outcome, SmtpOutcome::Sent) << toUtf8(result.reason);
  EXPECT_TRUE(server.messageEnded());
  EXPECT_EQ(result.acceptedRecipients, (std::vector<std::wstring>{L"a@site.test", L"c@site.test"}));
  ASSERT_EQ(result.refusedRecipients.size(), 1u);
  EXPECT_EQ(result.refusedRecipients[0].address, L"refused@site.test");
  EXPECT_EQ(toUtf8(result.refusedRecipients[0].answer), StallingSmtpServer::kRefusal);

  StallingSmtpServer refusingAll(StallingSmtpServer::Mode::refusesMarked);
  options.server = refusingAll.server();
  const SmtpResult none = sendMail(message("refused1@site.test;refused2@site.test"), options);
  EXPECT_EQ(none.outcome, SmtpOutcome::Failed);
  EXPECT_FALSE(refusingAll.messageEnded());
  EXPECT_TRUE(none.acceptedRecipients.empty());
  EXPECT_EQ(none.refusedRecipients.size(), 2u);
}

TEST(MailRecipients, SplitsAtCommasAndSemicolons) {
  const std::pair<std::wstring, std::vector<std::wstring>> cases[] = {
      {L"a@x.test", {L"a@x.test"}},
      {L" a@x.test , b@y.test;c@z.test ", {L"a@x.test", L"b@y.test", L"c@z.test"}},
      {L"a@x.test;; ,", {L"a@x.test"}},
      {L" ; ", {}},
      // A quoted local part holds separators; a backslash in it takes a quote as it is.
      {L"\"a,b\"@x.test; c@y.test", {L"\"a,b\"@x.test", L"c@y.test"}},
      {L"\"a;\\\",b\"@x.test,c@y.test", {L"\"a;\\\",b\"@x.test", L"c@y.test"}},
  };
  for (const auto& [text, addresses] : cases) EXPECT_EQ(mailRecipients(text), addresses) << toUtf8(text);
}

TEST(SmtpServerAndPort, NamesTheServerAndThePortUsed) {
  EXPECT_EQ(smtpServerAndPort(L"mail.site.test"), L"mail.site.test, port 25");
  EXPECT_EQ(smtpServerAndPort(L"127.0.0.1:2525"), L"127.0.0.1, port 2525");
  EXPECT_EQ(smtpServerAndPort(L"[::1]:587"), L"[::1], port 587");
}

TEST_F(SmtpMail, FailuresEndAsTheirOutcome) {
  StallingSmtpServer silent(StallingSmtpServer::Mode::silent);
  StallingSmtpServer afterData(StallingSmtpServer::Mode::afterData);
  StallingSmtpServer refusing(StallingSmtpServer::Mode::refusesRecipient);
  struct Case {
    const char* name;
    std::wstring server;
    std::chrono::milliseconds connectTimeout;
    std::chrono::milliseconds transferTimeout;
    SmtpOutcome outcome;
    std::string serverAnswer;
  };
  const Case cases[] = {
      {"closed port", StallingSmtpServer::closedPort(), 10s, 120s, SmtpOutcome::CannotConnect, ""},
      // Connected, the server never greets: no "cannot connect" (see the phases' test).
      {"no greeting", silent.server(), 300ms, 120s, SmtpOutcome::Failed, ""},
      // The server has the whole message and never says whether it took it: it may deliver it.
      {"stalls after the message", afterData.server(), 10s, 1500ms, SmtpOutcome::Unconfirmed, ""},
      {"bad server text", L"user@host", 10s, 120s, SmtpOutcome::Failed, ""},
      {"refuses the recipient", refusing.server(), 10s, 120s, SmtpOutcome::Failed, StallingSmtpServer::kRefusal},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SmtpOptions options;
    options.server = c.server;
    options.connectTimeout = c.connectTimeout;
    options.transferTimeout = c.transferTimeout;
    const auto start = std::chrono::steady_clock::now();
    const SmtpResult result = sendMail(message("nobody@sink.test"), options);
    EXPECT_EQ(result.outcome, c.outcome) << toUtf8(result.reason);
    EXPECT_FALSE(result.reason.empty());
    EXPECT_EQ(toUtf8(result.serverAnswer), c.serverAnswer);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 8s);
  }
}

// A Stop ends the conversation within a second in whichever phase the server holds it, and the
// outcome says what the server has: nothing whole before the message's end went out; after it,
// the server's answer, waited for a while, decides (a message it accepted is sent, whatever the
// Stop cut after it). The stop question is asked from one thread at a time: the test's own
// notes of it are plain values.
TEST_F(SmtpMail, StopEndsTheConversationAndTheOutcomeSaysWhatTheServerHas) {
  // Larger than what the sockets' buffers hold, so that a server that stops reading holds its
  // sender in the middle of the message.
  std::ofstream(attachment_, std::ios::binary) << std::string(24 << 20, 'x');
  using Mode = StallingSmtpServer::Mode;
  struct Case {
    const char* name;
    Mode mode;
    const char* held;
    SmtpOutcome outcome;
    bool messageEnded;
  };
  const Case cases[] = {
      {"before the greeting", Mode::silent, "", SmtpOutcome::Stopped, false},
      {"awaiting the answer to EHLO", Mode::holdsCommand, "EHLO", SmtpOutcome::Stopped, false},
      {"awaiting the answer to MAIL FROM", Mode::holdsCommand, "MAIL", SmtpOutcome::Stopped, false},
      {"awaiting the answer to RCPT TO", Mode::holdsCommand, "RCPT", SmtpOutcome::Stopped, false},
      {"awaiting the answer to DATA", Mode::holdsCommand, "DATA", SmtpOutcome::Stopped, false},
      {"while the message goes out", Mode::stopsReading, "", SmtpOutcome::Stopped, false},
      {"after its end, the answer never coming", Mode::afterData, "", SmtpOutcome::Unconfirmed, true},
      {"after its end, the server accepting it then", Mode::answersLate, "", SmtpOutcome::Sent, true},
      {"awaiting the answer to QUIT, the message accepted", Mode::holdsCommand, "QUIT", SmtpOutcome::Sent, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StallingSmtpServer server(c.mode, c.held);
    SmtpOptions options;
    options.server = server.server();
    std::optional<std::chrono::steady_clock::time_point> stoppedAt;
    int asked = 0;  // a plain value: two threads asking at once race on it (the thread checker says so)
    options.stopRequested = [&] {
      ++asked;
      const bool stop = c.mode == Mode::answersLate ? server.messageEnded() : server.holding();
      if (stop && !stoppedAt) stoppedAt = std::chrono::steady_clock::now();
      return stop;
    };
    const SmtpResult result = sendMail(message("nobody@sink.test"), options);
    const auto end = std::chrono::steady_clock::now();
    EXPECT_EQ(result.outcome, c.outcome) << toUtf8(result.reason);
    EXPECT_EQ(server.messageEnded(), c.messageEnded);
    ASSERT_TRUE(stoppedAt);
    EXPECT_GE(asked, 2);
    EXPECT_LT(end - *stoppedAt, 1s) << "the Stop was heard late";
    if (c.outcome == SmtpOutcome::Sent) {
      EXPECT_GE(result.acceptedAt, std::chrono::system_clock::now() - 10s);
      EXPECT_LE(result.acceptedAt, std::chrono::system_clock::now());
    }
  }
  // A stop that comes before the conversation ends it before connecting.
  StallingSmtpServer silent(StallingSmtpServer::Mode::silent);
  SmtpOptions options;
  options.server = silent.server();
  options.stopRequested = [] { return true; };
  EXPECT_EQ(sendMail(message("nobody@sink.test"), options).outcome, SmtpOutcome::Stopped);
}

// A server that holds the conversation past a time-out is said by what it did not do: the
// greeting, the answer to a command, or the message; "cannot connect" is only for a server no
// connection was made to.
TEST_F(SmtpMail, ATimeOutIsSaidByThePhaseItCut) {
  std::ofstream(attachment_, std::ios::binary) << std::string(24 << 20, 'x');
  using Mode = StallingSmtpServer::Mode;
  struct Case {
    Mode mode;
    const char* held;
    const wchar_t* said;  // the reason up to the seconds
  };
  const Case cases[] = {
      {Mode::silent, "", L"the smtp-server did not greet within "},
      {Mode::holdsCommand, "EHLO", L"the smtp-server did not answer EHLO within "},
      {Mode::holdsCommand, "MAIL", L"the smtp-server did not answer MAIL FROM within "},
      {Mode::holdsCommand, "RCPT", L"the smtp-server did not answer RCPT TO within "},
      {Mode::holdsCommand, "DATA", L"the smtp-server did not answer DATA within "},
      {Mode::stopsReading, "", L"the smtp-server did not take the whole message within "},
  };
  for (const Case& c : cases) {
    StallingSmtpServer server(c.mode, c.held);
    SCOPED_TRACE(toUtf8(c.said));
    SmtpOptions options;
    options.server = server.server();
    // The greeting and EHLO are the connect time-out's, the rest the whole conversation's.
    options.connectTimeout = 700ms;
    options.transferTimeout = 1500ms;
    const SmtpResult result = sendMail(message("nobody@sink.test"), options);
    EXPECT_EQ(result.outcome, SmtpOutcome::Failed);
    EXPECT_TRUE(result.timedOut);
    EXPECT_TRUE(server.holding());
    const std::wstring& reason = result.reason;
    ASSERT_EQ(reason.rfind(c.said, 0), 0u) << toUtf8(reason);
    const std::wstring seconds = reason.substr(std::wcslen(c.said));
    EXPECT_EQ(seconds.find_first_not_of(L"0123456789."), seconds.size() - 2) << toUtf8(reason);
    EXPECT_EQ(seconds.substr(seconds.size() - 2), L" s") << toUtf8(reason);
  }
  SmtpOptions nowhere;
  nowhere.server = StallingSmtpServer::closedPort();
  const SmtpResult closed = sendMail(message("nobody@sink.test"), nowhere);
  EXPECT_EQ(closed.outcome, SmtpOutcome::CannotConnect) << toUtf8(closed.reason);
}

// A quoted local part may hold the list's separators: it stays one recipient, its own RCPT TO.
TEST_F(SmtpMail, AQuotedLocalPartWithACommaIsOneRecipient) {
  StallingSmtpServer server(StallingSmtpServer::Mode::refusesMarked);
  SmtpOptions options;
  options.server = server.server();
  const SmtpResult result = sendMail(message("\"a,b\"@site.test; c@site.test"), options);
  ASSERT_EQ(result.outcome, SmtpOutcome::Sent) << toUtf8(result.reason);
  EXPECT_EQ(server.recipients(), (std::vector<std::string>{"\"a,b\"@site.test", "c@site.test"}));
  EXPECT_EQ(result.acceptedRecipients, (std::vector<std::wstring>{L"\"a,b\"@site.test", L"c@site.test"}));
}

TEST_F(SmtpMail, LineBreaksInHeadersAreRefusedBeforeConnecting) {
  StallingSmtpServer silent(StallingSmtpServer::Mode::silent);
  const std::pair<const char*, void (*)(MailMessage&)> cases[] = {
      {"subject", [](MailMessage& m) { m.subject = L"Report\r\nBcc: someone@else.test"; }},
      {"sender", [](MailMessage& m) { m.from = L"a@b.test\nRCPT TO:<x@y>"; }},
      {"recipient", [](MailMessage& m) { m.to = L"a@b.test>\r\nDATA"; }},
      {"empty recipient", [](MailMessage& m) { m.to.clear(); }},
      {"a list of separators only", [](MailMessage& m) { m.to = L" ; , "; }},
      {"a bracket in the list's second address", [](MailMessage& m) { m.to = L"a@b.test, c@d.test>"; }},
  };
  for (const auto& [name, spoil] : cases) {
    SCOPED_TRACE(name);
    MailMessage m = message("nobody@sink.test");
    spoil(m);
    SmtpOptions options;
    options.server = silent.server();
    options.connectTimeout = 5s;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(sendMail(m, options).outcome, SmtpOutcome::Failed);
    // Refused at once: a connection to the silent server would have waited for its greeting.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
  }
}

}  // namespace
}  // namespace orvane
