/*
 * Writes the numbers of automation conversions as locale text. formatDouble takes the C-locale
 * text std::to_chars writes in general form and swaps its '.' for the locale separator and its 'e'
 * for 'E'. formatExact lays out an ExactNumber's digits and decimal exponent in plain positional
 * form.
 */
#include <charconv>
#include <cmath>

#include "platform/oleaut/number_text.h"

namespace orvane {

std::wstring formatDouble(double v, int significantDigits, const LocaleInfo& locale) {
  if (std::isnan(v)) return L"NaN";
  if (std::isinf(v)) return v < 0 ? L"-Infinity" : L"Infinity";
  if (v == 0) return L"0";  // also -0
  // to_chars writes as printf's %G would in the C locale, whatever locale the host program set.
  char buffer[64];
  // General form drops trailing zeros, so 0.5 with 15 digits gives "0.5" and 1e20 gives "1e+20",
  // written as "1E+20".
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::general,
                                    significantDigits);
  std::wstring text;
  for (const char* p = buffer; p != result.ptr; ++p) {
    if (*p == '.') text.push_back(locale.decimalSeparator);
    else if (*p == 'e') text.push_back(L'E');
    else text.push_back(static_cast<wchar_t>(*p));
  }
  return text;
}

std::wstring formatExact(const ExactNumber& v, const LocaleInfo& locale) {
  if (v.isZero()) return L"0";
  std::wstring text = v.negative ? L"-" : L"";
  const long long length = static_cast<long long>(v.digits.size());
  // Digits "125" with exponent -1 give 2 here, hence "12.5"; digit "1" with exponent -4 gives -3,
  // so three zeros follow "0." in "0.0001".
  const long long integerDigits = length + v.exponent;
  if (integerDigits <= 0) {
    text += L'0';
    text += locale.decimalSeparator;
    text.append(static_cast<std::size_t>(-integerDigits), L'0');
    text.append(v.digits.begin(), v.digits.end());
    return text;
  }
  // A positive exponent pads past the digits: "12" with exponent 2 writes "1200" and no separator.
  for (long long i = 0; i < integerDigits; ++i) {
    text.push_back(i < length ? static_cast<wchar_t>(v.digits[static_cast<std::size_t>(i)]) : L'0');
  }
  if (integerDigits < length) {
    text += locale.decimalSeparator;
    for (long long i = integerDigits; i < length; ++i) text.push_back(static_cast<wchar_t>(v.digits[static_cast<std::size_t>(i)]));
  }
  return text;
}

}  // namespace orvane
