// What became of the report mail that follows a cluster's Analyze, as the progress window, the
// Status row and whatever keeps a run's outcome say it. Told as the smtp-server told it: a
// message the server accepted is sent (a Stop after that cannot call it back), one it never had
// whole is not, and one it had whole but never answered may have been delivered.
#pragma once

#include <chrono>
#include <string>
#include <vector>

namespace orvane {

struct MailOutcome {
  enum class Kind {
    None,         // no mail was asked for, or the run never came to it
    NotSent,      // nothing was delivered; reason says why
    Sent,         // the server accepted it for `to` at acceptedAt
    Unconfirmed,  // the server had it whole but had not answered when `reason` ended the wait
  };
  Kind kind = Kind::None;
  // The recipients the message went to: those the server accepted (Sent, Unconfirmed), as a
  // list of the settings' form.
  std::wstring to;
  // The recipients the server refused, each with its answer (any kind but None).
  struct Refusal {
    std::wstring address;
    std::wstring answer;
    friend bool operator==(const Refusal&, const Refusal&) = default;
  };
  std::vector<Refusal> refused;
  // When the server's acceptance arrived (Sent): an instant, shown in the local time.
  std::chrono::system_clock::time_point acceptedAt{};
  // NotSent: why (a whole sentence or the window's own line); Unconfirmed: what ended the wait.
  std::wstring reason;
  // Sent: the run was stopped once the server had the whole message (which it then accepted).
  bool stoppedAfterSending = false;

  friend bool operator==(const MailOutcome&, const MailOutcome&) = default;
};

// The sentence that says it: "Sent to x: the smtp-server accepted the report at 5/2/2024
// 2:03:07 PM." (and that a Stop that came once the server had it could not call it back),
// "Mailing Failed: <reason>", "Mailing not confirmed: ..."; "" for None. A sent or unconfirmed
// mail some of whose recipients the server refused is followed by "The smtp-server refused
// b@site (550 ...)."
std::wstring mailOutcomeText(const MailOutcome& mail);
// "a@site (550 ...), b@site (550 ...)".
std::wstring refusedRecipientsText(const std::vector<MailOutcome::Refusal>& refused);

}  // namespace orvane
