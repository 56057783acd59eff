#include "analysis/store/family_settings.h"

#include <exception>

#include "analysis/store/settings_paths.h"
#include "platform/oleaut/text_case.h"
#include "platform/profile/private_profile.h"
#include "platform/win32/path_utilities.h"

namespace orvane {

void ClassificationSettings::setDefaults() {
  thresholds = {0.01f, 0.25f, 0.5f};
  severities = {true, true, true, true};
  useExhaustiveSearch = false;
  maxEvents = -1;
  maxEvents2Show = 500;
  sortBy = 0;
  topmostMode = 0x101;
  filter = nullptr;
  exportAndMail = false;
  maxRow2Export = 1000;
}

void TrafficTypeConfig::setDefaults() {
  type = kBothDirections;
  column = L"TrafficType";
}

void TrafficTypeConfig::setType(std::int32_t value) {
  type = (value == kInbound || value == kOutbound) ? value : kBothDirections;
}

void TrafficTypeConfig::setTypeFromText(const std::wstring& text) {
  if (equalNoCase(text, L"Inbound"))
    type = kInbound;
  else if (equalNoCase(text, L"Outbound"))
    type = kOutbound;
  else
    type = kBothDirections;
}

void TrafficTypeConfig::typeChoices(std::vector<Variant>& choices) {
  choices.clear();
  for (const wchar_t* text : {L"Inbound", L"Outbound", L"Both Directions"}) choices.emplace_back(text);
}

EventFilterClausePtr TrafficTypeConfig::buildFilter() const {
  if (column.empty() || (type != kInbound && type != kOutbound)) return nullptr;
  FilterCondition condition;
  condition.isRawData = true;
  condition.offsetInSequence = 0;
  condition.columnName = column;
  condition.argument = Variant(type);
  return makeConditionClause(kFilterEqual, std::move(condition));
}

void MailConfig::clear() {
  MailTo.clear();
  MailFrom.clear();
  MailSmtp.clear();
}

std::wstring MailConfig::iniPath() { return concatPath(getSettingsFolder(), L"mailsettings.ini"); }

void MailConfig::loadFromIni() {
  clear();
  constexpr std::size_t kMaxValue = 2047;
  try {
    const std::wstring path = iniPath();
    MailFrom = getPrivateProfileString(L"MailConfig", L"MailFrom", L"", path).substr(0, kMaxValue);
    MailTo = getPrivateProfileString(L"MailConfig", L"MailTo", L"", path).substr(0, kMaxValue);
    MailSmtp = getPrivateProfileString(L"MailConfig", L"MailSmtp", L"", path).substr(0, kMaxValue);
  } catch (const std::exception&) {
    // an unreadable file reads as empty; the keys read before the failure stay
  }
}

bool MailConfig::saveToIni() const {
  try {
    createDirectoryTree(getSettingsFolder());
    const std::wstring path = iniPath();
    writePrivateProfileString(L"MailConfig", L"MailFrom", MailFrom, path);
    writePrivateProfileString(L"MailConfig", L"MailTo", MailTo, path);
    writePrivateProfileString(L"MailConfig", L"MailSmtp", MailSmtp, path);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace orvane
