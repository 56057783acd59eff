/*
 * Loads, saves and edits the report e-mail settings. Load and save map the three MailSettings
 * fields onto keys of one profile section, in the file whose path mailSettingsPath builds.
 * editMailSettings shows the fields in a modal form and works only on the struct, never on the
 * file.
 */
#include "console/shell/mail_settings.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <filesystem>

#include "console/shell/settings_paths.h"
#include "platform/profile/private_profile.h"
#include "platform/ui/qt_text.h"
#include "platform/oleaut/utf8.h"
#include "platform/win32/path.h"

namespace orvane {
namespace {

constexpr const wchar_t* kSection = L"MailConfig";

}  // namespace

MailSettings loadMailSettings(const std::wstring& iniPath) {
  MailSettings settings;
  settings.mailFrom = getPrivateProfileString(kSection, L"MailFrom", L"", iniPath);
  settings.mailTo = getPrivateProfileString(kSection, L"MailTo", L"", iniPath);
  settings.mailSmtp = getPrivateProfileString(kSection, L"MailSmtp", L"", iniPath);
  return settings;
}

bool saveMailSettings(const MailSettings& settings, const std::wstring& iniPath) noexcept {
  try {
    // The folder is made before the first write so that write has somewhere to go; a folder that
    // already exists is not an error.
    std::filesystem::create_directories(toUtf8(parentFolder(iniPath)));
    writePrivateProfileString(kSection, L"MailFrom", settings.mailFrom, iniPath);
    writePrivateProfileString(kSection, L"MailTo", settings.mailTo, iniPath);
    writePrivateProfileString(kSection, L"MailSmtp", settings.mailSmtp, iniPath);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

std::wstring mailSettingsPath() { return joinPath(userConfigFolder(), L"mailsettings.ini"); }

bool editMailSettings(MailSettings& settings, QWidget* owner) {
  // The dialog lives on the stack and owns the layout, fields and buttons created below, so all of
  // them are deleted on return; their texts are read before that.
  QDialog dialog(owner);
  dialog.setWindowTitle(QStringLiteral("Report Distribution Settings"));
  auto* form = new QFormLayout(&dialog);
  auto* to = new QLineEdit(toQString(settings.mailTo));
  auto* from = new QLineEdit(toQString(settings.mailFrom));
  auto* smtp = new QLineEdit(toQString(settings.mailSmtp));
  form->addRow(QStringLiteral("E-Mail Report to:"), to);
  form->addRow(QStringLiteral("From E-Mail:"), from);
  form->addRow(QStringLiteral("SMTPServer:"), smtp);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
  form->addRow(buttons);
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  // The width is in average characters so it scales with the font: with 7-pixel characters the
  // dialog is at least 420 pixels wide.
  dialog.setMinimumWidth(dialog.fontMetrics().averageCharWidth() * 60);
  // Fields are copied back only after OK, so Cancel or closing the window leaves settings as
  // passed in.
  if (dialog.exec() != QDialog::Accepted) return false;
  settings.mailTo = fromQString(to->text());
  settings.mailFrom = fromQString(from->text());
  settings.mailSmtp = fromQString(smtp->text());
  return true;
}

}  // namespace orvane
