// Automation dates: a double counting days since 1899-12-30 00:00, the fraction being the time
// of day. Before that day the integer part counts back and the fraction still counts forward
// (-1.25 is 1899-12-29 06:00), as automation dates do.
#pragma once

#include <cstdint>
#include <string>

#include "platform/oleaut/hresult.h"
#include "platform/oleaut/locale.h"

namespace orvane {

// Civil date and time, as SYSTEMTIME: month 1-12, dayOfWeek 0 = Sunday.
struct SystemTime {
  int year = 0;
  int month = 0;
  int dayOfWeek = 0;
  int day = 0;
  int hour = 0;
  int minute = 0;
  int second = 0;
  int milliseconds = 0;
  friend bool operator==(const SystemTime&, const SystemTime&) = default;
};

// Valid automation dates lie in years 100..9999.
constexpr double kMinOleDate = -657434.0;              // 0100-01-01
constexpr double kMaxOleDate = 2958465.99999999;       // 9999-12-31 23:59:59

// Flags of varDateFromStr (LOCALE_NOUSEROVERRIDE is accepted and changes nothing: there are no
// user overrides).
constexpr std::uint32_t VAR_TIMEVALUEONLY = 0x00000001;  // drop the date: result in [0, 1)
constexpr std::uint32_t VAR_DATEVALUEONLY = 0x00000002;  // drop the time
constexpr std::uint32_t LOCALE_NOUSEROVERRIDE = 0x80000000;

// True when the date is a number in the valid range (years 100..9999).
bool isValidOleDate(double oleDate) noexcept;

// False when a field is out of range or the date falls outside years 100..9999.
// Milliseconds are kept (the system's own conversion drops them; we keep sub-second time).
bool systemTimeToVariantTime(const SystemTime& time, double& oleDate);
// False when the date is outside the valid range or NaN. Times are rounded to the millisecond.
bool variantTimeToSystemTime(double oleDate, SystemTime& time);

// Parses a date and/or time text in the conventions of the locale: M/d/yyyy for en-US,
// ISO "yyyy-mm-dd[ T]hh:mm[:ss[.fff]]", month names and abbreviations of the locale or English
// ("Jan 5 2004", "5 January 2004", "5. März 2004" in de-DE; weekday names are skipped),
// a missing year (the current year), two-digit years (00-29 -> 2000s, 30-99 -> 1900s), times with
// or without seconds and AM/PM. A time alone gives a date of 0 plus the time.
// Returns S_OK, DISP_E_TYPEMISMATCH for text that is not a date, DISP_E_OVERFLOW out of range,
// E_INVALIDARG for an unknown locale; oleDate is only written on success.
HRESULT varDateFromStr(const std::wstring& text, Lcid lcid, std::uint32_t flags, double& oleDate);

// Formats a date as automation conversion to text does for the locale: the date part only
// when there is no time, the time only when the integer part is 0, both otherwise
// ("1/5/2004 3:04:05 PM" in en-US). The time is rounded to the second. A date that is not
// valid (isValidOleDate) throws ComError DISP_E_OVERFLOW; an unknown locale E_INVALIDARG.
std::wstring formatOleDate(double oleDate, Lcid lcid);
// As formatOleDate, but always the date and the time, also at midnight and on day 0
// ("1/5/2004 12:00:00 AM"), for readers that expect a complete time stamp.
std::wstring formatOleDateAndTime(double oleDate, Lcid lcid);

// Formats a civil date and time with a pattern of the kind LocaleInfo::shortDatePattern holds,
// extended by ddd/dddd (weekday names) and MMM/MMMM (month names) of the locale. Fields are
// written as they are (no range check).
std::wstring formatDatePattern(const SystemTime& time, const std::wstring& pattern,
                               const LocaleInfo& locale);

}  // namespace orvane
