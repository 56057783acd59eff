// Locales of the automation conversions.
//
// Only two locales matter to the system: the fixed English (United States) locale 1033 of
// conversions that must not depend on the user, and one process-wide "user locale" for those
// that follow the user (SQL literals of numbers, for one). The user locale defaults to
// en-US and changes only through setUserLocale: nothing reads LANG or LC_*.
#pragma once

#include <cstdint>
#include <string>

namespace orvane {

using Lcid = std::uint32_t;

constexpr Lcid kLocaleEnglishUS = 1033;
constexpr Lcid kLocaleEnglishUK = 2057;
constexpr Lcid kLocaleGerman = 1031;
constexpr Lcid LOCALE_USER_DEFAULT = 0x0400;
constexpr Lcid LOCALE_SYSTEM_DEFAULT = 0x0800;
constexpr Lcid LOCALE_INVARIANT = 0x007F;

// What conversions need to know of a locale.
struct LocaleInfo {
  Lcid lcid;
  wchar_t decimalSeparator;
  wchar_t thousandsSeparator;
  wchar_t dateSeparator;
  // Order of day, month and year in short dates: "MDY", "DMY" or "YMD".
  const wchar_t* dateOrder;
  bool twelveHourClock;
  const wchar_t* amDesignator;
  const wchar_t* pmDesignator;
  // The locale's words for booleans ("True"/"False", "Wahr"/"Falsch"); conversions use them
  // only with VARIANT_LOCALBOOL and otherwise always write and read "True"/"False".
  const wchar_t* trueText;
  const wchar_t* falseText;
  // Short-date and time patterns as the locale's settings write them: d, dd, M, MM, yy, yyyy,
  // h, hh (12-hour), H, HH, m, mm, s, ss, tt (AM/PM designator); other characters are literal
  // and '...' quotes literal text.
  const wchar_t* shortDatePattern;  // "M/d/yyyy" for en-US
  const wchar_t* timePattern;       // "h:mm:ss tt" for en-US
  // Names for patterns and for reading dates (January first, Sunday first).
  const wchar_t* monthNames[12];
  const wchar_t* monthAbbreviations[12];
  const wchar_t* dayNames[7];
  const wchar_t* dayAbbreviations[7];
};

// The locale of conversions that must not depend on the user: always 1033 (en-US).
Lcid conversionLocale() noexcept;

// The locale the process uses for LOCALE_USER_DEFAULT (default 1033).
Lcid userLocale() noexcept;
// Sets the user locale; an identifier with no known LocaleInfo throws ComError E_INVALIDARG and
// keeps the previous one. Known: 1033 en-US, 2057 en-GB, 1031 de-DE. Safe to call from any
// thread, but conversions running at the same time may see either locale.
void setUserLocale(Lcid lcid);

// Locale data of an identifier; LOCALE_USER_DEFAULT and LOCALE_SYSTEM_DEFAULT resolve to the
// user locale, LOCALE_INVARIANT to en-US rules; sort bits above the language are ignored.
// Unknown identifiers throw ComError E_INVALIDARG. The data is constant and lives as long as
// the program, so the reference may be kept and shared between threads.
const LocaleInfo& localeInfo(Lcid lcid);

}  // namespace orvane
