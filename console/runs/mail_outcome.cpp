/*
 * Turns a MailOutcome into the sentence that tells the user what became of the report mail.
 * mailOutcomeText picks the sentence by the outcome's kind. For Sent and Unconfirmed, withRefusals
 * then appends the refused recipients as refusedRecipientsText lists them.
 */
#include "console/runs/mail_outcome.h"

#include "console/runs/run_notes_text.h"
#include "console/runs/run_outcomes.h"
#include "console/runs/run_strings.h"
#include "platform/ui/qt_text.h"
#include "platform/win32/string_resources.h"

namespace orvane {

namespace {

// The sentence followed by the recipients the server refused, when it refused any.
std::wstring withRefusals(const std::wstring& sentence, const MailOutcome& mail) {
  if (mail.refused.empty()) return sentence;
  return joinedSentences(sentence,
                         formatMessage(run_text::kMailRecipientsRefused, {refusedRecipientsText(mail.refused)}));
}

}  // namespace

// Each refusal is its bare address when the server gave no answer, otherwise the address and the
// answer in the kRefusedRecipient form; an empty list gives an empty string.
std::wstring refusedRecipientsText(const std::vector<MailOutcome::Refusal>& refused) {
  std::wstring text;
  for (const MailOutcome::Refusal& refusal : refused) {
    if (!text.empty()) text += run_text::kListSeparator;
    text += refusal.answer.empty() ? refusal.address
                                   : formatMessage(run_text::kRefusedRecipient, {refusal.address, refusal.answer});
  }
  return text;
}

std::wstring mailOutcomeText(const MailOutcome& mail) {
  switch (mail.kind) {
    case MailOutcome::Kind::None:
      return {};
    case MailOutcome::Kind::NotSent:
      // Reason "timeout" gives the failure text followed by ": timeout".
      return mail.reason.empty() ? std::wstring(run_text::kMailingFailed)
                                 : run_text::kMailingFailed + (L": " + mail.reason);
    case MailOutcome::Kind::Sent: {
      // The first placeholder takes the recipients, the second the acceptance instant in local
      // time.
      const QString sentence =
          toQString(run_text::kMailSentTo).arg(toQString(mail.to), toQString(localTimeText(mail.acceptedAt)));
      const std::wstring sent = withRefusals(fromQString(sentence), mail);
      // The Stop note follows any refusals.
      return mail.stoppedAfterSending ? joinedSentences(sent, run_text::kMailSentBeforeStop) : sent;
    }
    case MailOutcome::Kind::Unconfirmed:
      return withRefusals(
          fromQString(toQString(run_text::kMailingUnconfirmed).arg(toQString(mail.to), toQString(mail.reason))), mail);
  }
  // Reached only for a value outside the four kinds.
  return {};
}

}  // namespace orvane
