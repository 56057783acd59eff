/*
 * Sets defaults for the family's settings records, maps the traffic direction to and from text and
 * to a filter clause, and moves the three mail settings to and from an INI file in the settings
 * folder. Loading clears the record, then reads each key in turn; saving loads the file, sets all
 * three keys and saves it once.
 */
#include "analysis/store/family_settings.h"

#include <exception>

#include "analysis/store/settings_paths.h"
#include "platform/oleaut/text_case.h"
#include "platform/profile/profile_document.h"
#include "platform/win32/path_utilities.h"

namespace orvane {

void ClassificationSettings::setDefaults() {
  // These are the values of the header's member initializers, so a record reset here equals a
  // newly built one.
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
  // For example, setType(5) gives kBothDirections (2); only 0 and 1 are kept as given.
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
  // A clause is built only for one direction with a column named; both directions or an empty
  // column returns nullptr.
  if (column.empty() || (type != kInbound && type != kOutbound)) return nullptr;
  FilterCondition condition;
  condition.isRawData = true;
  condition.offsetInSequence = 0;
  condition.columnName = column;
  // The argument is the direction number itself, so outbound compares the raw column for equality
  // with 1.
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
  // Clearing first means a key that is absent, or not reached before an exception, reads as empty.
  clear();
  constexpr std::size_t kMaxValue = 2047;
  try {
    const ProfileDocument document = ProfileDocument::load(iniPath());
    // substr keeps at most 2047 characters; a shorter value stays whole.
    MailFrom = document.getString(L"MailConfig", L"MailFrom", L"").substr(0, kMaxValue);
    MailTo = document.getString(L"MailConfig", L"MailTo", L"").substr(0, kMaxValue);
    MailSmtp = document.getString(L"MailConfig", L"MailSmtp", L"").substr(0, kMaxValue);
  } catch (const std::exception&) {
    // an unreadable file reads as empty; the keys read before the failure stay
  }
}

bool MailConfig::saveToIni() const {
  // Any failure here, including creating the settings folder, returns false instead of throwing.
  try {
    createSettingsFolder();
    // One save of the whole record: a crash leaves the three values of one generation.
    const std::wstring path = iniPath();
    ProfileDocument document = ProfileDocument::load(path);
    document.setString(L"MailConfig", L"MailFrom", MailFrom);
    document.setString(L"MailConfig", L"MailTo", MailTo);
    document.setString(L"MailConfig", L"MailSmtp", MailSmtp);
    document.save(path);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace orvane
