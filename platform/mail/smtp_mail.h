// Sending one message with one attachment through an SMTP server (libcurl): the sender, the
// recipients (a list, each its own RCPT TO), a subject, a plain-text body and a file attached
// in base64 under a name and a type of our choosing. STARTTLS is used when the server offers
// it; the message goes in clear otherwise.
//
// The server text is a host name or address, optionally followed by ":port" (an IPv6 address
// in brackets); it is refused before anything is sent when it could name anything else (user
// information, a path, a scheme, blanks or control characters). Addresses, subject and body
// may not hold CR or LF (no header can be smuggled in). Nothing of the conversation is logged.
//
// Blocking; safe to call from any thread (every call has its own handle). The stop callback
// is asked once on the calling thread before anything is sent, then only from a thread of the
// call's own, every 50 ms while the conversation lasts: never from two threads at once, but
// from another thread than the caller's, so what it reads must be safe to read there (an atomic
// flag). A Stop ends the conversation within a second in every phase, the wait for the greeting
// and a connection still being made included.
//
// A conversation cut by a time-out says what the server did not do ("the smtp-server did not
// answer RCPT TO within 120 s", "... did not greet within 10 s"); CannotConnect is only for a
// server no connection was made to.
//
// What became of the message is told as the server told it. Once the server has accepted it
// (its answer to the message's end), it is sent, whatever cuts the conversation after that (a
// Stop, a time-out, the QUIT unanswered): a Stop cannot call it back. Once the whole message has
// gone out but before the server has answered, it may be delivered even if the conversation is
// cut then, so a Stop heard in that wait gives the server up to kAnswerWaitAfterStop to answer
// before the conversation is cut, and a message that is cut unanswered there is Unconfirmed,
// never "not sent". Cut any earlier, the server has no end of the message and delivers nothing.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace orvane {

struct MailMessage {
  std::wstring from;
  // The recipients: one address, or a list with ',' or ';' between them (blanks around each
  // address are passed over; a quoted local part, "a,b"@site, stays one address). Each is handed
  // to the server as a recipient of its own.
  std::wstring to;
  std::wstring subject;
  std::wstring body;
  // The file attached, read when the message is sent; empty: no attachment.
  std::wstring attachmentPath;
  // The name the recipient sees.
  std::wstring attachmentName;
  // The attachment's MIME type ("text/csv"), as its Content-Type header gives it; empty:
  // "application/octet-stream".
  std::wstring attachmentType;
};

struct SmtpOptions {
  std::wstring server;
  // Until the connection is made and the server has greeted and answered EHLO.
  std::chrono::milliseconds connectTimeout{10000};
  // The whole conversation, connecting included: a server that accepts and stalls ends here,
  // also while the message's end waits for the server's answer.
  std::chrono::milliseconds transferTimeout{120000};
  // True ends the conversation at its next check (see above for a message awaiting its answer).
  std::function<bool()> stopRequested;
};

// How long a Stop heard after the whole message went out waits for the server's answer to it.
inline constexpr std::chrono::milliseconds kAnswerWaitAfterStop{600};

enum class SmtpOutcome {
  Sent,
  // No connection to the server was made (not found, refused, or not taken within the connect
  // time-out).
  CannotConnect,
  // Refused, broken off, timed out once connected (the greeting's wait included: the reason says
  // which phase), or a bad setting or attachment.
  Failed,
  // Stopped before the server had the whole message: nothing was delivered.
  Stopped,
  // The whole message went out, and the conversation ended (Stop, time-out, broken off) before
  // the server answered it: the server may have delivered it.
  Unconfirmed,
};

struct SmtpResult {
  SmtpOutcome outcome = SmtpOutcome::Failed;
  // Sent: when the server's acceptance arrived.
  std::chrono::system_clock::time_point acceptedAt{};
  // What went wrong (or, Unconfirmed, what ended the wait for the answer), for the user (never
  // holds a password: the server text has none).
  std::wstring reason;
  // The conversation was cut because a time-out ran out (the overall transferTimeout, or the
  // connect time-out once connected, while the greeting or the answer to EHLO was awaited).
  bool timedOut = false;
  // The server's own one-line answer when it refused (its last reply with a 4xx or 5xx code),
  // printable characters only; empty when it refused nothing.
  std::wstring serverAnswer;
  // The recipients the server accepted (Sent: those the message went to) and those it refused,
  // each with its answer, in the list's order. A message is sent when the server accepted at
  // least one recipient and then the message.
  std::vector<std::wstring> acceptedRecipients;
  struct Refusal {
    std::wstring address;
    std::wstring answer;
    bool operator==(const Refusal&) const = default;
  };
  std::vector<Refusal> refusedRecipients;
};

// The addresses of a recipients text (MailMessage::to), in its order, without empty items.
std::vector<std::wstring> mailRecipients(const std::wstring& to);

// Sends message through options.server; never throws for a network or server failure.
SmtpResult sendMail(const MailMessage& message, const SmtpOptions& options);

// The server text as a URL "smtp://host[:port]"; std::invalid_argument when it is empty or
// holds anything but a host and a port.
std::string smtpUrl(const std::wstring& server);

// The server and the port a conversation goes to, as a user reads them: "mail.example.org, port
// 25" (the SMTP port when the text names none); the text as it stands when it is no server text.
std::wstring smtpServerAndPort(const std::wstring& server);

}  // namespace orvane
