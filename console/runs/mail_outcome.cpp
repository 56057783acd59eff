#include "console/runs/mail_outcome.h"

#include <cstdio>
#include <ctime>

#include "console/runs/run_notes_text.h"
#include "console/runs/run_strings.h"
#include "platform/ui/qt_text.h"

namespace orvane {

std::wstring localTimeText(std::chrono::system_clock::time_point at) {
  const std::time_t seconds = std::chrono::system_clock::to_time_t(at);
  std::tm local{};
  localtime_r(&seconds, &local);
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", local.tm_year + 1900, local.tm_mon + 1,
                local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
  return std::wstring(text, text + std::char_traits<char>::length(text));
}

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
