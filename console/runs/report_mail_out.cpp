#include "console/runs/report_mail_out.h"

#include <errno.h>
#include <stdlib.h>
#include <unistd.h>

#include <stdexcept>

#include "analysis/store/family_settings.h"
#include "analysis/store/model_tree.h"
#include "console/runs/cluster_results_export.h"
#include "console/runs/run_notificator.h"
#include "console/runs/run_strings.h"
#include "platform/mail/smtp_mail.h"
#include "platform/oleaut/utf8.h"
#include "platform/win32/last_error.h"
#include "platform/win32/temp_file.h"

namespace orvane {

namespace {

// A folder only this user can enter, holding one empty file of a unique name; both are
// removed when it goes, whatever wrote to the file meanwhile.
class PrivateAttachment {
 public:
  PrivateAttachment() {
    std::string pattern = toUtf8(tempDirectory()) + "orvane-mail-XXXXXX";
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("Cannot create a temporary folder: " + systemErrorText(errno));
    folder_ = pattern;
    try {
      const TempFile file = createTempFile(fromUtf8(folder_), L"export");
      ::close(file.fd);
      path_ = file.path;
    } catch (...) {
      ::rmdir(folder_.c_str());
      throw;
    }
  }
  ~PrivateAttachment() {
    ::unlink(toUtf8(path_).c_str());
    ::rmdir(folder_.c_str());
  }
  PrivateAttachment(const PrivateAttachment&) = delete;
  PrivateAttachment& operator=(const PrivateAttachment&) = delete;

  const std::wstring& path() const noexcept { return path_; }

 private:
  std::string folder_;
  std::wstring path_;
};

// The step's lines after the settings were found complete.
void sendResults(const Classification& report, const ConcreteModel& model, const ClassificationSettings& settings,
                 const MailConfig& mail, RunNotificator& notificator, const MailTimeouts& timeouts) {
  const PrivateAttachment attachment;
  if (!exportClusterResults(report, model, attachment.path(), settings.maxRow2Export > 0 ? settings.maxRow2Export : 0)) {
    notificator.notify(run_text::kExportFailed, LineKind::Progress);
    return;
  }
  MailMessage message;
  message.from = mail.MailFrom;
  message.to = mail.MailTo;
  message.subject = run_text::kMailSubject;
  message.body = model.displayName();
  message.attachmentPath = attachment.path();
  message.attachmentName = run_text::kMailAttachmentName;
  message.attachmentType = L"text/csv";  // what exportClusterResults writes
  SmtpOptions options;
  options.server = mail.MailSmtp;
  options.connectTimeout = timeouts.connect;
  options.transferTimeout = timeouts.transfer;
  options.stopRequested = [&notificator] { return notificator.isAborted(); };
  const SmtpResult result = sendMail(message, options);
  if (result.outcome == SmtpOutcome::CannotConnect)
    notificator.notify(run_text::kCantConnectToSmtp, LineKind::Progress);
  if (result.outcome == SmtpOutcome::Sent) {
    notificator.notify(run_text::kMailingOk, LineKind::Progress);
    return;
  }
  // Why it failed: the server's own answer, else what ended the conversation; a server never
  // reached has had its line above.
  std::wstring reason = result.serverAnswer;
  if (reason.empty() && result.outcome == SmtpOutcome::Stopped) reason = run_text::kMailingStopped;
  if (reason.empty() && result.outcome != SmtpOutcome::CannotConnect) reason = result.reason;
  notificator.notify(reason.empty() ? std::wstring(run_text::kMailingFailed) : run_text::kMailingFailed + (L": " + reason),
                     LineKind::Progress);
}

}  // namespace

void mailClusterResults(const Classification& report, const ConcreteModel& model,
                        const ClassificationSettings& settings, RunNotificator& notificator,
                        const MailTimeouts& timeouts) {
  notificator.showElapsedTime(true);
  notificator.notify(run_text::kSendingMail, LineKind::Phase);
  MailConfig mail;
  mail.loadFromIni();
  if (mail.MailFrom.empty() || mail.MailTo.empty() || mail.MailSmtp.empty())
    notificator.notify(run_text::kMailSettingsMissing, LineKind::Progress);
  else
    sendResults(report, model, settings, mail, notificator, timeouts);
  notificator.showElapsedTime(false);
}

}  // namespace orvane
