#include "console/runs/mail_outcome.h"

#include "console/runs/run_notes_text.h"
#include "console/runs/run_outcomes.h"
#include "console/runs/run_strings.h"
#include "platform/ui/qt_text.h"

namespace orvane {

std::wstring mailOutcomeText(const MailOutcome& mail) {
  switch (mail.kind) {
    case MailOutcome::Kind::None:
      return {};
    case MailOutcome::Kind::NotSent:
      return mail.reason.empty() ? std::wstring(run_text::kMailingFailed)
                                 : run_text::kMailingFailed + (L": " + mail.reason);
    case MailOutcome::Kind::Sent: {
      const std::wstring sent =
          fromQString(toQString(run_text::kMailSentTo).arg(toQString(mail.to), toQString(localTimeText(mail.acceptedAt))));
      return mail.stoppedAfterSending ? joinedSentences(sent, run_text::kMailSentBeforeStop) : sent;
    }
    case MailOutcome::Kind::Unconfirmed:
      return fromQString(toQString(run_text::kMailingUnconfirmed).arg(toQString(mail.to), toQString(mail.reason)));
  }
  return {};
}

}  // namespace orvane
