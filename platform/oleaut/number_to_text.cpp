#include <cmath>
#include <cstdio>

#include "platform/oleaut/number_text.h"

namespace orvane {

std::wstring formatDouble(double v, int significantDigits, const LocaleInfo& locale) {
  if (std::isnan(v)) return L"NaN";
  if (std::isinf(v)) return v < 0 ? L"-Infinity" : L"Infinity";
  if (v == 0) return L"0";  // also -0
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.*G", significantDigits, v);
  std::wstring text;
  for (const char* p = buffer; *p; ++p) {
    text.push_back(*p == '.' ? locale.decimalSeparator : static_cast<wchar_t>(*p));
  }
  return text;
}

std::wstring formatExact(const ExactNumber& v, const LocaleInfo& locale) {
  if (v.isZero()) return L"0";
  std::wstring text = v.negative ? L"-" : L"";
  const long long length = static_cast<long long>(v.digits.size());
  const long long integerDigits = length + v.exponent;
  if (integerDigits <= 0) {
    text += L'0';
    text += locale.decimalSeparator;
    text.append(static_cast<std::size_t>(-integerDigits), L'0');
    text.append(v.digits.begin(), v.digits.end());
    return text;
  }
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
