// The e-mail settings of reports: the file "mailsettings.ini" in the user's settings folder,
// section "MailConfig" with the keys MailFrom, MailTo and MailSmtp; and the dialog that edits
// them ("Report Distribution Settings").
#pragma once

#include <string>

class QWidget;

namespace orvane {

struct MailSettings {
  std::wstring mailTo;
  std::wstring mailFrom;
  std::wstring mailSmtp;
};

// A missing file or key gives empty texts.
MailSettings loadMailSettings(const std::wstring& iniPath);
// False when a write failed (the keys written before it stay written).
bool saveMailSettings(const MailSettings& settings, const std::wstring& iniPath) noexcept;
// <user settings folder>/mailsettings.ini
std::wstring mailSettingsPath();

// Runs the dialog over settings, owned by owner; true (and settings changed) on OK.
bool editMailSettings(MailSettings& settings, QWidget* owner);

}  // namespace orvane
