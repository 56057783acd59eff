// The mail-out at the end of a cluster's classification: the cluster's results as CSV (at most
// the report's maxRow2Export rows) attached to a message from MailFrom to the recipients of
// MailTo (a list: smtp_mail.h) through MailSmtp (mailsettings.ini), each step listed as a
// progress line. The message's body names the report, the model (and cluster), the run the
// results are of, which the attachment (the table alone) does not hold (run_naming.h: its time
// with the zone, what it read, its period and filter), that they are of another Analyze when another run than
// runId made them (another process's replaced them), the events the results hold, the
// findings of the analysis schemas among them (when the cluster has schemas), how many lines
// of the source the run left out as damaged, and how many of the events the attachment holds,
// with the limit when it cut them. The attachment is a file
// of its own in a private temporary folder, removed with the folder on every path.
//
// Runs on the classification's thread. The notificator's Stop is heard within a second in every
// step: before anything is written, in the writing of the attachment (its statement and its
// rows), and in the conversation with the server (smtp_mail.h says how a message the server
// has whole is waited for).
#pragma once

#include <chrono>

#include "console/runs/mail_outcome.h"

namespace orvane {

class Classification;
class ConcreteModel;
class RunNotificator;
struct ClassificationSettings;

struct MailTimeouts {
  std::chrono::milliseconds connect{10000};
  // The whole conversation: a server that accepts and stalls holds the run no longer.
  std::chrono::milliseconds transfer{120000};
};

// Lines: "Sending e-mail report", then one of "Please, specify all e-mail addresses and smtp
// server.", "Export Failed", "Mailing OK" followed by what mailOutcomeText says of it (to whom,
// when the server accepted it), "Mailing Failed" (after "Can't connect to smtp-server <server>, port <n>" when the
// server could not be reached; followed by ": " and the server's answer when the server refused
// the message, or that the run was stopped before the report was sent), or what
// mailOutcomeText says of a message the server had whole but never answered. Returns the same
// as the typed outcome (None never). Errors reading the results propagate, but for the
// interruption of a Stop, which is a NotSent.
MailOutcome mailClusterResults(const Classification& report, const ConcreteModel& model,
                               const ClassificationSettings& settings, RunNotificator& notificator,
                               const MailTimeouts& timeouts = {}, const std::wstring& runId = {});

}  // namespace orvane
