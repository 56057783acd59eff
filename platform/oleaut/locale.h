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
  const wchar_t* trueText;   // "True"
  const wchar_t* falseText;  // "False"
};

// The locale the process uses for LOCALE_USER_DEFAULT (default 1033).
Lcid userLocale() noexcept;
// Sets the user locale; an identifier with no known LocaleInfo throws ComError E_INVALIDARG.
void setUserLocale(Lcid lcid);

// Locale data of an identifier; LOCALE_USER_DEFAULT and LOCALE_SYSTEM_DEFAULT resolve to the
// user locale, LOCALE_INVARIANT to en-US rules. Unknown identifiers throw E_INVALIDARG.
const LocaleInfo& localeInfo(Lcid lcid);

}  // namespace orvane
