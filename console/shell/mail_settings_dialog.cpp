/*
 * Shows a modal form over a MailConfig's MailTo, MailFrom and MailSmtp fields and copies the
 * edited texts back only when the user presses OK.
 */
#include "console/shell/mail_settings_dialog.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>

#include "platform/ui/qt_text.h"

namespace orvane {

bool editMailSettings(MailConfig& settings, QWidget* owner) {
  QDialog dialog(owner);
  dialog.setWindowTitle(QStringLiteral("Report Distribution Settings"));
  auto* form = new QFormLayout(&dialog);
  auto* to = new QLineEdit(toQString(settings.MailTo));
  auto* from = new QLineEdit(toQString(settings.MailFrom));
  auto* smtp = new QLineEdit(toQString(settings.MailSmtp));
  form->addRow(QStringLiteral("E-Mail Report to:"), to);
  form->addRow(QStringLiteral("From E-Mail:"), from);
  form->addRow(QStringLiteral("SMTPServer:"), smtp);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
  form->addRow(buttons);
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  // About sixty average characters wide, so the field width follows the dialog font.
  dialog.setMinimumWidth(dialog.fontMetrics().averageCharWidth() * 60);
  // Any result other than Accepted, including closing the window, returns before settings is
  // written.
  if (dialog.exec() != QDialog::Accepted) return false;
  settings.MailTo = fromQString(to->text());
  settings.MailFrom = fromQString(from->text());
  settings.MailSmtp = fromQString(smtp->text());
  return true;
}

}  // namespace orvane
