/*
 * Turns the text an administrator states for a device clock into one of three kinds, and gives the
 * offset from UTC that each kind applies at an instant. parse tries these in order: empty text or
 * the default's caption, a bare "UTC", "GMT" or "Z", a signed offset (after "UTC" or "GMT" or
 * not), and last a zone name loaded from the zone database. A fixed clock keeps its offset in
 * seconds and a normalized text, and a zone clock keeps its loaded rules. deviceClockChoices
 * builds the list of texts the page offers.
 */
#include "analysis/datasource/device_clock.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <stdexcept>

#include "platform/oleaut/text_case.h"
#include "platform/win32/system_time.h"
#include "platform/win32/zone_rules.h"
#include "platform/oleaut/utf8.h"

namespace orvane {
namespace {

// Offsets are kept to the minute, as every zone's offset of today is, and to the range zones use.
constexpr std::int64_t kLargestOffset = 15 * 3600;

// Formats seconds as "UTC±hh:mm", dropping leftover seconds: -19800 gives "UTC-05:30". The widest
// result is nine characters plus a terminator, which fits the buffer of 16.
std::wstring offsetText(std::int64_t offset) {
  wchar_t text[16];
  const std::int64_t size = offset < 0 ? -offset : offset;
  std::swprintf(text, 16, L"UTC%lc%02d:%02d", offset < 0 ? L'-' : L'+', static_cast<int>(size / 3600),
                static_cast<int>(size % 3600 / 60));
  return text;
}

// "+hh", "+hh:mm", "+hhmm" (either sign), in seconds; false when text is none of them.
bool parseOffset(std::wstring_view text, std::int64_t& offset) {
  if (text.empty() || (text.front() != L'+' && text.front() != L'-')) return false;
  const bool negative = text.front() == L'-';
  text.remove_prefix(1);
  std::wstring digits;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // A colon after two digits, as in "+05:30", is only a separator.
    if (text[i] == L':' && i == 2 && digits.size() == 2) continue;
    // A colon after one digit, as in "+5:30", pads the hour to "05". A colon anywhere else fails
    // the digit test below.
    if (text[i] == L':' && i == 1 && digits.size() == 1) {
      digits.insert(digits.begin(), L'0');
      continue;
    }
    if (text[i] < L'0' || text[i] > L'9') return false;
    digits += text[i];
  }
  // Short forms are widened to hhmm: "+5" becomes "0500" and "+12" becomes "1200". Three digits,
  // or five or more, are refused.
  if (digits.size() == 1) digits.insert(digits.begin(), L'0');
  if (digits.size() == 2) digits += L"00";
  if (digits.size() != 4) return false;
  const int hours = (digits[0] - L'0') * 10 + (digits[1] - L'0');
  const int minutes = (digits[2] - L'0') * 10 + (digits[3] - L'0');
  if (minutes >= 60) return false;
  // For example, "-05:30" gives -(5*3600 + 30*60) = -19800. Hours up to 99 parse, but the range
  // check refuses anything beyond 15 hours.
  offset = (hours * 3600LL + minutes * 60LL) * (negative ? -1 : 1);
  return offset <= kLargestOffset && offset >= -kLargestOffset;
}

// Only spaces and tabs are trimmed. Text of nothing but them becomes empty, so it reads as the
// machine's zone.
std::wstring trimmed(const std::wstring& text) {
  const std::size_t first = text.find_first_not_of(L" \t");
  if (first == std::wstring::npos) return {};
  return text.substr(first, text.find_last_not_of(L" \t") - first + 1);
}

}  // namespace

DeviceClock DeviceClock::parse(const std::wstring& given) {
  const std::wstring text = trimmed(given);
  DeviceClock clock;
  // A default-constructed clock is the machine kind with an empty text_, which is the stored form
  // of the default.
  if (text.empty() || text == kMachineZoneClockText) return clock;
  // The prefix is matched ignoring case, so "gmt+1" is read like "UTC+01:00".
  const bool utcPrefix = text.size() >= 3 && (equalNoCase(text.substr(0, 3), L"UTC") ||
                                             equalNoCase(text.substr(0, 3), L"GMT"));
  std::int64_t offset = 0;
  // A bare "UTC", "GMT" or "Z" leaves the offset at 0; otherwise the text after any prefix must
  // parse as an offset. A prefixed text whose rest is no offset falls through to the zone lookup
  // with its whole text.
  if ((utcPrefix && text.size() == 3) || (text.size() == 1 && (text == L"Z" || text == L"z")) ||
      parseOffset(utcPrefix ? std::wstring_view(text).substr(3) : std::wstring_view(text), offset)) {
    clock.kind_ = Kind::Fixed;
    clock.fixedOffset_ = offset;
    // Every zero offset, "+00:00" included, is stored as "UTC". Equality compares text_ only, so
    // such clocks equal a plain "UTC".
    clock.text_ = offset == 0 ? L"UTC" : offsetText(offset);
    return clock;
  }
  // "Etc/UTC" and the like are zones too: read from the database, whose rules they are.
  try {
    clock.rules_ = ZoneRules::load(text);
  } catch (const std::invalid_argument& refusal) {
    // The loader's reason is kept in the message, between the quoted text and the advice.
    throw std::invalid_argument("The device clock \"" + toUtf8(text) + "\" " + refusal.what() +
                                ": state \"UTC\", an offset such as \"UTC+02:00\", or a zone name such as "
                                "\"Europe/Berlin\".");
  }
  clock.kind_ = Kind::Zone;
  clock.text_ = text;
  return clock;
}

std::wstring DeviceClock::shownText() const { return kind_ == Kind::Machine ? kMachineZoneClockText : text_; }

std::wstring DeviceClock::zoneName() const { return kind_ == Kind::Machine ? localZoneName() : text_; }

// A machine clock asks the process's local zone at each instant, and a zone clock asks its loaded
// rules. The final return is reached only for a kind outside the enum.
std::int64_t DeviceClock::offsetAt(std::int64_t utcSeconds) const noexcept {
  switch (kind_) {
    case Kind::Machine:
      return localZoneOffsetAt(utcSeconds);
    case Kind::Fixed:
      return fixedOffset_;
    case Kind::Zone:
      return rules_->offsetAt(utcSeconds);
  }
  return 0;
}

std::vector<std::wstring> deviceClockChoices() {
  std::vector<std::wstring> choices{kMachineZoneClockText, L"UTC"};
  // Whole hours, and the half and three-quarter hours some zones keep.
  constexpr int kQuarterHours[] = {-38, -14, 14, 18, 22, 23, 26, 35, 38, 42, 51, 55};
  std::vector<int> quarters;
  // Zero is left out because "UTC" already stands at the head of the list.
  for (int hour = -12; hour <= 14; ++hour)
    if (hour != 0) quarters.push_back(hour * 4);
  quarters.insert(quarters.end(), std::begin(kQuarterHours), std::end(kQuarterHours));
  std::sort(quarters.begin(), quarters.end());
  // Offsets are counted in quarter hours so that whole and fractional ones sort together: 22
  // quarters is 22*900 = 19800 seconds, shown as "UTC+05:30".
  for (const int quarter : quarters) choices.push_back(offsetText(quarter * 900LL));
  std::vector<std::wstring> zones;
  // zone.tab is read first, and zone1970.tab only when the first yields no name. A file that
  // cannot be opened reads no lines, so it counts as yielding none.
  for (const char* table : {"/usr/share/zoneinfo/zone.tab", "/usr/share/zoneinfo/zone1970.tab"}) {
    std::ifstream file(table);
    std::string line;
    while (std::getline(file, line)) {
      if (line.empty() || line.front() == '#') continue;
      // code, coordinates, zone name, comment: separated by tabs.
      const std::size_t first = line.find('\t');
      const std::size_t second = first == std::string::npos ? first : line.find('\t', first + 1);
      if (second == std::string::npos) continue;
      // The name is the third tab-separated field. With no tab after it, the length wraps large
      // and substr takes the rest of the line.
      const std::string name = line.substr(second + 1, line.find('\t', second + 1) - second - 1);
      // Each byte is widened on its own, which keeps ASCII names as they are.
      const std::wstring wide(name.begin(), name.end());
      if (isZoneNameForm(wide)) zones.push_back(wide);
    }
    if (!zones.empty()) break;
  }
  std::sort(zones.begin(), zones.end());
  // Sorting and removing duplicates means a name listed twice is offered once.
  zones.erase(std::unique(zones.begin(), zones.end()), zones.end());
  choices.insert(choices.end(), zones.begin(), zones.end());
  return choices;
}

}  // namespace orvane
