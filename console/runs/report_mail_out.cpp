#include "console/runs/report_mail_out.h"

#include <errno.h>
#include <stdlib.h>
#include <unistd.h>

#include <stdexcept>

#include "analysis/base/notificator.h"
#include "analysis/store/family_settings.h"
#include "analysis/runs/cluster_classification_results.h"
#include "analysis/runs/cluster_training.h"
#include "analysis/store/model_tree.h"
#include "analysis/store/settings_paths.h"
#include "console/runs/cluster_results_export.h"
#include "console/runs/run_naming.h"
#include "console/runs/run_notes_text.h"
#include "console/runs/run_outcomes.h"
#include "console/runs/run_notificator.h"
#include "console/runs/run_strings.h"
#include "platform/mail/smtp_mail.h"
#include "platform/oleaut/conversion.h"
#include "platform/oleaut/utf8.h"
#include "platform/ui/qt_text.h"
#include "platform/win32/interruption.h"
#include "platform/win32/last_error.h"
#include "platform/win32/string_resources.h"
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

// What the results hold besides their events, as their views tell it: the findings of the
// analysis schemas (with the events they flag), and the lines the run left out as damaged.
struct ResultsSummary {
  bool withSchemas = false;
  ClusterClassificationResults::Findings findings;
  LinesLeftOut linesLeftOut;
};

ResultsSummary resultsSummary(const Classification& report, const ConcreteModel& model) {
  ResultsSummary summary;
  CustomSchemaMap schemas;
  model.serializer().loadCustomSchemas(getModelsFolder(), schemas);
  summary.withSchemas = !schemas.empty();
  const ClusterSettings cluster = loadClusterSettings(model.serializer());
  ClusterClassificationResults results(report, model, cluster.columns,
                                       cluster.sequence.isTrivial || cluster.sequence.maxLength < 2);
  summary.findings = results.findings();
  summary.linesLeftOut = results.runNotes().linesLeftOut;
  results.releaseResults();
  return summary;
}

// What the message says of its attachment: which report of which model and cluster, when it
// was analyzed (just now: the mail-out ends the run), how many events the results hold, what
// the analyses found among them and the lines the run left out, and how many of them the file
// holds with the limit that cut it, so that a reader who also exported the report (with a limit
// of its own) knows why the two files differ.
std::wstring mailBody(const Classification& report, const ConcreteModel& model, const ExportedRows& rows,
                      const ResultsSummary& summary, const std::wstring& runId) {
  const auto line = [](const wchar_t* format, const QString& a, const QString& b = {}) {
    QString text = toQString(format).arg(a);
    if (!b.isNull()) text = text.arg(b);
    return text + QStringLiteral("\r\n");  // a mail's line end
  };
  const std::wstring cluster = shownClusterName(model);
  const std::wstring family = model.family() ? model.family()->name() : cluster;
  QString body = line(run_text::kMailBodyReport, toQString(report.name()));
  body += line(run_text::kMailBodyModel, toQString(family));
  if (cluster != family) body += line(run_text::kMailBodyCluster, toQString(cluster));
  // The run the attached rows are of, which the file (the table alone) does not say; results
  // without notes tell nothing of theirs, and the mail-out ends the run: just now.
  body += line(run_text::kMailBodyAnalyzed,
               toQString(rows.madeBy ? runNameText(*rows.madeBy) : runTimeText(runClockNow())));
  if (rows.madeBy && !runId.empty() && rows.madeBy->run != runId)
    body += line(run_text::kMailResultsOfAnotherAnalyze, toQString(runNameText(*rows.madeBy)));
  body += line(run_text::kMailBodyEvents, QString::number(rows.events));
  if (summary.withSchemas || summary.findings.findings > 0)
    body += line(run_text::kMailBodyFindings, QString::number(summary.findings.findings),
                 QString::number(summary.findings.events));
  body += summary.linesLeftOut.count > 0
              ? line(run_text::kMailBodyLinesLeftOut, toQString(damagedLinesText(summary.linesLeftOut)))
              : toQString(run_text::kMailBodyNoLineLeftOut) + QStringLiteral("\r\n");
  for (const std::wstring& passed : linesPassedOverTexts(summary.linesLeftOut))
    body += line(run_text::kMailBodyLinesLeftOut, toQString(passed));
  body += rows.written < rows.events
              ? line(run_text::kMailBodyAttachmentCut, QString::number(rows.written), QString::number(rows.limit))
              : line(run_text::kMailBodyAttachmentWhole, QString::number(rows.written));
  return fromQString(body);
}

// "Can't connect to smtp-server <server>, port <port>".
std::wstring cantConnectText(const std::wstring& server) {
  return formatMessage(run_text::kCantConnectToSmtp, {smtpServerAndPort(server)});
}

// What the mail library's result says of the message sent to the recipients `to` through server.
MailOutcome outcomeOf(const SmtpResult& result, const std::wstring& to, const std::wstring& server, bool stopped) {
  MailOutcome mail;
  // The message went to those the server took, not to the whole list.
  mail.to = to;
  if (!result.refusedRecipients.empty()) {
    mail.to.clear();
    for (const std::wstring& address : result.acceptedRecipients)
      mail.to += (mail.to.empty() ? L"" : run_text::kListSeparator) + address;
  }
  for (const SmtpResult::Refusal& refusal : result.refusedRecipients)
    mail.refused.push_back({refusal.address, refusal.answer});
  switch (result.outcome) {
    case SmtpOutcome::Sent:
      mail.kind = MailOutcome::Kind::Sent;
      mail.acceptedAt = result.acceptedAt;
      mail.stoppedAfterSending = stopped;
      return mail;
    case SmtpOutcome::Unconfirmed:
      mail.kind = MailOutcome::Kind::Unconfirmed;
      mail.reason = result.timedOut ? std::wstring(run_text::kMailWaitTimedOut)
                    : stopped       ? std::wstring(run_text::kMailWaitStopped)
                                    : fromQString(toQString(run_text::kMailWaitBrokenOff).arg(toQString(result.reason)));
      return mail;
    default:
      break;
  }
  mail.kind = MailOutcome::Kind::NotSent;
  // Why it failed: the server's own answer (to each recipient of a list when it took none), else
  // what ended the conversation.
  if (result.acceptedRecipients.empty() && mail.refused.size() > 1) {
    mail.reason = formatMessage(run_text::kMailAllRecipientsRefused, {refusedRecipientsText(mail.refused)});
    mail.refused.clear();  // said in the reason
    return mail;
  }
  mail.reason = result.serverAnswer;
  if (mail.reason.empty() && result.outcome == SmtpOutcome::Stopped) mail.reason = run_text::kMailingStopped;
  if (mail.reason.empty() && result.outcome == SmtpOutcome::CannotConnect) mail.reason = cantConnectText(server);
  if (mail.reason.empty()) mail.reason = result.reason;
  return mail;
}

MailOutcome notSent(const std::wstring& reason) {
  MailOutcome mail;
  mail.kind = MailOutcome::Kind::NotSent;
  mail.reason = reason;
  return mail;
}

// The mail's outcome, said as the step's last line.
MailOutcome said(RunNotificator& notificator, const MailOutcome& outcome) {
  notificator.notify(mailOutcomeText(outcome), LineKind::Progress);
  return outcome;
}

// The step's lines after the settings were found complete.
MailOutcome sendResults(const Classification& report, const ConcreteModel& model,
                        const ClassificationSettings& settings, const MailConfig& mail, RunNotificator& notificator,
                        const MailTimeouts& timeouts, const std::wstring& runId) {
  const PrivateAttachment attachment;
  ExportedRows rows;
  std::wstring body;
  try {
    // The attachment's statement and rows, and the summary's statements, hear the Stop.
    const StopRequestScope stoppable(&notificator);
    if (notificator.isAborted()) return said(notificator, notSent(run_text::kMailingStopped));
    if (!exportClusterResults(report, model, attachment.path(), settings.maxRow2Export > 0 ? settings.maxRow2Export : 0,
                              &rows)) {
      notificator.notify(run_text::kExportFailed, LineKind::Progress);
      return notSent(run_text::kExportFailed);
    }
    body = mailBody(report, model, rows, resultsSummary(report, model), runId);
  } catch (...) {
    if (!notificator.isAborted() || !isInterruption(std::current_exception())) throw;
    return said(notificator, notSent(run_text::kMailingStopped));
  }
  MailMessage message;
  message.from = mail.MailFrom;
  message.to = mail.MailTo;
  message.subject = run_text::kMailSubject;
  message.body = body;
  message.attachmentPath = attachment.path();
  message.attachmentName = run_text::kMailAttachmentName;
  message.attachmentType = L"text/csv";  // what exportClusterResults writes
  SmtpOptions options;
  options.server = mail.MailSmtp;
  options.connectTimeout = timeouts.connect;
  options.transferTimeout = timeouts.transfer;
  options.stopRequested = [&notificator] { return notificator.isAborted(); };
  const SmtpResult result = sendMail(message, options);
  const MailOutcome outcome = outcomeOf(result, mail.MailTo, mail.MailSmtp, notificator.isAborted());
  if (result.outcome == SmtpOutcome::CannotConnect) {
    // Said in two lines, the reason first.
    notificator.notify(cantConnectText(mail.MailSmtp), LineKind::Progress);
    notificator.notify(run_text::kMailingFailed, LineKind::Progress);
    return outcome;
  }
  if (result.outcome == SmtpOutcome::Sent) notificator.notify(run_text::kMailingOk, LineKind::Progress);
  notificator.notify(mailOutcomeText(outcome), LineKind::Progress);
  return outcome;
}

}  // namespace

MailOutcome mailClusterResults(const Classification& report, const ConcreteModel& model,
                               const ClassificationSettings& settings, RunNotificator& notificator,
                               const MailTimeouts& timeouts, const std::wstring& runId) {
  notificator.showElapsedTime(true);
  notificator.notify(run_text::kSendingMail, LineKind::Phase);
  MailConfig mail;
  mail.loadFromIni();
  MailOutcome outcome;
  if (mail.MailFrom.empty() || mail.MailTo.empty() || mail.MailSmtp.empty()) {
    notificator.notify(run_text::kMailSettingsMissing, LineKind::Progress);
    outcome = notSent(run_text::kMailSettingsMissing);
  } else {
    outcome = sendResults(report, model, settings, mail, notificator, timeouts, runId);
  }
  notificator.showElapsedTime(false);
  return outcome;
}

}  // namespace orvane
