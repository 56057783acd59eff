// Sending one message with one attachment through an SMTP server (libcurl): the sender, one
// recipient, a subject, a plain-text body and a file attached in base64 under a name and a type
// of our choosing. STARTTLS is used when the server offers it; the message goes in clear otherwise.
//
// The server text is a host name or address, optionally followed by ":port" (an IPv6 address
// in brackets); it is refused before anything is sent when it could name anything else (user
// information, a path, a scheme, blanks or control characters). Addresses, subject and body
// may not hold CR or LF (no header can be smuggled in). Nothing of the conversation is logged.
//
// Blocking; safe to call from any thread (every call has its own handle). The stop callback
// is asked from a thread of the call's own, every 50 ms while the conversation lasts, so it
// must be thread-safe (an atomic flag).
#pragma once

#include <chrono>
#include <functional>
#include <string>

namespace orvane {

struct MailMessage {
  std::wstring from;
  // One address text, handed to the server as it is (a list in it is not split).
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
  // Until the server has greeted and answered EHLO.
  std::chrono::milliseconds connectTimeout{10000};
  // The whole conversation, connecting included: a server that accepts and stalls ends here,
  // also while the message's end waits for the server's answer.
  std::chrono::milliseconds transferTimeout{120000};
  // True ends the conversation at its next check.
  std::function<bool()> stopRequested;
};

enum class SmtpOutcome {
  Sent,
  // The server could not be reached, or did not greet within the connect time-out.
  CannotConnect,
  // Refused, broken off, timed out after connecting, or a bad setting or attachment.
  Failed,
  Stopped,
};

struct SmtpResult {
  SmtpOutcome outcome = SmtpOutcome::Failed;
  // What went wrong, for the user (never holds a password: the server text has none).
  std::wstring reason;
  // The server's own one-line answer when it refused (its last reply with a 4xx or 5xx code),
  // printable characters only; empty when it refused nothing.
  std::wstring serverAnswer;
};

// Sends message through options.server; never throws for a network or server failure.
SmtpResult sendMail(const MailMessage& message, const SmtpOptions& options);

// The server text as a URL "smtp://host[:port]"; std::invalid_argument when it is empty or
// holds anything but a host and a port.
std::string smtpUrl(const std::wstring& server);

}  // namespace orvane
