/*
 * Converts automation dates to and from civil dates and writes them as locale text. Day numbers go
 * through daysFromCivil and civilFromDays, counted from 1970-01-01 and shifted by kOleEpoch.
 * splitOleDate separates a signed day from a positive time of day, and civilTime turns both into a
 * SystemTime. formatOleDateParts checks the date, splits it at whole seconds and chooses the date
 * pattern, the time pattern or both for formatDatePattern to expand.
 */
#include "platform/oleaut/ole_date.h"

#include <algorithm>
#include <cmath>

#include "platform/oleaut/com_error.h"

namespace orvane {

namespace {

// Days from 1970-01-01 of a proleptic Gregorian date (H. Hinnant's algorithm).
constexpr long long daysFromCivil(long long y, long long m, long long d) {
  // Years are counted from March so that a leap day ends its year; January and February belong to
  // the year before.
  y -= m <= 2;
  const long long era = (y >= 0 ? y : y - 399) / 400;
  const long long yoe = y - era * 400;
  const long long doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const long long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

void civilFromDays(long long z, int& year, int& month, int& day) {
  z += 719468;
  const long long era = (z >= 0 ? z : z - 146096) / 146097;
  const long long doe = z - era * 146097;
  const long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const long long mp = (5 * doy + 2) / 153;
  day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  year = static_cast<int>(yoe + era * 400 + (month <= 2));
}

// Day 0 of automation dates in days from 1970-01-01, so day + kOleEpoch feeds civilFromDays.
constexpr long long kOleEpoch = daysFromCivil(1899, 12, 30);
constexpr long long kMsPerDay = 86400000;

bool isLeapYear(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int daysInMonth(int year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && isLeapYear(year) ? 29 : kDays[month - 1];
}

// Splits a valid date into its civil day (days since the epoch; -1.25 is day -1) and the
// time of day in units of 1/unitsPerDay, rounded; a time that rounds up to midnight moves to
// the next civil day.
void splitOleDate(double oleDate, long long unitsPerDay, long long& day, long long& units) {
  // trunc keeps the integer part toward zero and the fraction positive: -1.25 gives day -1 and a
  // quarter day, 6:00.
  const double whole = std::trunc(oleDate);
  day = static_cast<long long>(whole);
  units = std::llround(std::fabs(oleDate - whole) * static_cast<double>(unitsPerDay));
  // A time within half a unit of a full day rounds to unitsPerDay: 0.9999999 in seconds gives
  // 86400, so it becomes day 1 at 0.
  if (units >= unitsPerDay) {
    ++day;
    units -= unitsPerDay;
  }
}

SystemTime civilTime(long long day, long long ms) {
  SystemTime t;
  civilFromDays(day + kOleEpoch, t.year, t.month, t.day);
  // day % 7 is negative before the epoch, so 7 is added to bring it into range, and the extra 6
  // puts day 0 at Saturday (6). Day -1 gives (-1 + 13) % 7 = 5, Friday.
  t.dayOfWeek = static_cast<int>(((day % 7) + 7 + 6) % 7);  // 1899-12-30 was a Saturday
  t.hour = static_cast<int>(ms / 3600000);
  t.minute = static_cast<int>(ms / 60000 % 60);
  t.second = static_cast<int>(ms / 1000 % 60);
  t.milliseconds = static_cast<int>(ms % 1000);
  return t;
}

void appendNumber(std::wstring& out, int value, int minDigits) {
  std::wstring digits = std::to_wstring(value < 0 ? -value : value);
  if (value < 0) out += L'-';
  if (static_cast<int>(digits.size()) < minDigits) out.append(minDigits - digits.size(), L'0');
  out += digits;
}

}  // namespace

// Both bounds are open and NaN fails each comparison, so NaN is not valid.
bool isValidOleDate(double oleDate) noexcept {
  // The last valid day runs up to (excluding) 9999-12-31 + 1 and the first back to 0100-01-01.
  return oleDate > kMinOleDate - 1.0 && oleDate < std::floor(kMaxOleDate) + 1.0;
}

bool systemTimeToVariantTime(const SystemTime& time, double& oleDate) {
  if (time.year < 100 || time.year > 9999 || time.month < 1 || time.month > 12) return false;
  if (time.day < 1 || time.day > daysInMonth(time.year, time.month)) return false;
  if (time.hour < 0 || time.hour > 23 || time.minute < 0 || time.minute > 59 || time.second < 0 ||
      time.second > 59 || time.milliseconds < 0 || time.milliseconds > 999) {
    return false;
  }
  const long long day = daysFromCivil(time.year, time.month, time.day) - kOleEpoch;
  const double fraction =
      ((time.hour * 60.0 + time.minute) * 60.0 + time.second + time.milliseconds / 1000.0) / 86400.0;
  // Before the epoch the fraction is subtracted, so the day counts back while the time counts
  // forward: 1899-12-29 06:00 is day -1 and gives -1.25.
  oleDate = day >= 0 ? static_cast<double>(day) + fraction : static_cast<double>(day) - fraction;
  return true;
}

bool variantTimeToSystemTime(double oleDate, SystemTime& time) {
  if (!isValidOleDate(oleDate)) return false;
  long long day, ms;
  splitOleDate(oleDate, kMsPerDay, day, ms);
  SystemTime t = civilTime(day, ms);
  // A date just under the upper limit can round past midnight of 9999-12-31 into year 10000, which
  // is refused.
  if (t.year > 9999) return false;
  time = t;
  return true;
}

std::wstring formatDatePattern(const SystemTime& time, const std::wstring& pattern,
                               const LocaleInfo& locale) {
  std::wstring out;
  const std::size_t n = pattern.size();
  for (std::size_t i = 0; i < n;) {
    const wchar_t c = pattern[i];
    // Quoted text is copied as it stands, a doubled quote inside it writes one quote, and an
    // unclosed quote runs to the end.
    if (c == L'\'') {
      ++i;
      while (i < n) {
        if (pattern[i] == L'\'') {
          if (i + 1 < n && pattern[i + 1] == L'\'') {
            out += L'\'';
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        out += pattern[i++];
      }
      continue;
    }
    // A run of one repeated letter is one field, and its length picks the form. yy gives two
    // digits of the year, yyy at least one digit, and yyyy or longer pads to the run length.
    std::size_t run = 1;
    while (i + run < n && pattern[i + run] == c) ++run;
    const int count = static_cast<int>(run);
    const int hour12 = time.hour % 12 == 0 ? 12 : time.hour % 12;
    const bool isPm = time.hour >= 12;
    switch (c) {
      case L'd':
        if (count <= 2) appendNumber(out, time.day, count);
        else if (time.dayOfWeek >= 0 && time.dayOfWeek < 7)
          out += count == 3 ? locale.dayAbbreviations[time.dayOfWeek] : locale.dayNames[time.dayOfWeek];
        break;
      case L'M':
        // A month outside 1..12 is written as digits, so the name tables are not indexed out of
        // range.
        if (count <= 2 || time.month < 1 || time.month > 12) appendNumber(out, time.month, std::min(count, 2));
        else out += count == 3 ? locale.monthAbbreviations[time.month - 1] : locale.monthNames[time.month - 1];
        break;
      case L'y':
        if (count <= 2) appendNumber(out, time.year % 100, count);
        else appendNumber(out, time.year, count == 3 ? 1 : count);
        break;
      case L'h': appendNumber(out, hour12, std::min(count, 2)); break;
      case L'H': appendNumber(out, time.hour, std::min(count, 2)); break;
      case L'm': appendNumber(out, time.minute, std::min(count, 2)); break;
      case L's': appendNumber(out, time.second, std::min(count, 2)); break;
      case L't': {
        const std::wstring designator = isPm ? locale.pmDesignator : locale.amDesignator;
        out += count == 1 ? designator.substr(0, 1) : designator;
        break;
      }
      default: out.append(run, c); break;
    }
    i += run;
  }
  // A locale without designators leaves the blank before "tt" dangling.
  while (!out.empty() && out.back() == L' ') out.pop_back();
  return out;
}

namespace {

// Unless always is set, day 0 gives the time only and a time of 0 seconds gives the date only, so
// 0.0 writes midnight as a time.
std::wstring formatOleDateParts(double oleDate, Lcid lcid, bool always) {
  const LocaleInfo& locale = localeInfo(lcid);
  if (!isValidOleDate(oleDate)) throw ComError(DISP_E_OVERFLOW, L"Overflow", kConversionErrorSource);
  long long day, seconds;
  // The time is rounded to whole seconds before the date is formed, so a time that rounds up to
  // midnight moves the date on.
  splitOleDate(oleDate, 86400, day, seconds);
  const SystemTime t = civilTime(day, seconds * 1000);
  if (t.year > 9999) throw ComError(DISP_E_OVERFLOW, L"Overflow", kConversionErrorSource);
  if (day == 0 && !always) return formatDatePattern(t, locale.timePattern, locale);
  if (seconds == 0 && !always) return formatDatePattern(t, locale.shortDatePattern, locale);
  return formatDatePattern(t, locale.shortDatePattern, locale) + L' ' +
         formatDatePattern(t, locale.timePattern, locale);
}

}  // namespace

std::wstring formatOleDate(double oleDate, Lcid lcid) { return formatOleDateParts(oleDate, lcid, false); }

std::wstring formatOleDateAndTime(double oleDate, Lcid lcid) {
  return formatOleDateParts(oleDate, lcid, true);
}

}  // namespace orvane
