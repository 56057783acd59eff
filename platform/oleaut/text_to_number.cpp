/*
 * Reads a number written as text into an ExactNumber, using the locale's decimal and thousands
 * separators: blanks around, a sign in front or behind or parentheses for a negative, integer
 * digits, a fraction and an exponent. The digits are kept as text with a decimal exponent, so
 * nothing is rounded before the caller converts the value. Any other character returns
 * DISP_E_TYPEMISMATCH and leaves out unchanged.
 */
#include <algorithm>

#include "platform/oleaut/number_text.h"

namespace orvane {

namespace {

bool isBlank(wchar_t c) {
  return c == L' ' || c == L'\t' || c == L'\r' || c == L'\n' || c == L'\u00A0';
}

bool isDigit(wchar_t c) { return c >= L'0' && c <= L'9'; }

}  // namespace

// Example with "," for thousands and "." for decimals: " 1,234.5- " gives digits "12345", exponent
// -1 and a negative sign, before normalise.
HRESULT parseNumberText(const std::wstring& text, const LocaleInfo& locale, ExactNumber& out) {
  std::size_t i = 0;
  const std::size_t n = text.size();
  auto skipBlanks = [&] {
    while (i < n && isBlank(text[i])) ++i;
  };
  skipBlanks();
  bool negative = false;
  bool signSeen = false;
  bool parenthesis = false;
  if (i < n && (text[i] == L'+' || text[i] == L'-')) {
    negative = text[i] == L'-';
    signSeen = true;
    ++i;
    skipBlanks();
  } else if (i < n && text[i] == L'(') {
    negative = parenthesis = true;
    ++i;
    skipBlanks();
  }

  ExactNumber number;
  bool anyDigit = false;
  // Integer part; a thousands separator counts only after a digit.
  for (; i < n; ++i) {
    const wchar_t c = text[i];
    if (isDigit(c)) {
      number.digits.push_back(static_cast<char>(c));
      anyDigit = true;
    } else if (c == locale.thousandsSeparator && anyDigit && c != locale.decimalSeparator) {
      continue;
    } else {
      break;
    }
  }
  if (i < n && text[i] == locale.decimalSeparator) {
    ++i;
    for (; i < n && isDigit(text[i]); ++i) {
      number.digits.push_back(static_cast<char>(text[i]));
      --number.exponent;
      anyDigit = true;
    }
  }
  // "." or "-" alone fails; ".5" and "5." both pass.
  if (!anyDigit) return DISP_E_TYPEMISMATCH;
  if (i < n && (text[i] == L'e' || text[i] == L'E')) {
    ++i;
    bool exponentNegative = false;
    if (i < n && (text[i] == L'+' || text[i] == L'-')) exponentNegative = text[i++] == L'-';
    if (i >= n || !isDigit(text[i])) return DISP_E_TYPEMISMATCH;
    long long e = 0;
    for (; i < n && isDigit(text[i]); ++i) {
      // Far beyond any representable value; keeping it bounded avoids overflow of the count.
      if (e < 100000000) e = e * 10 + (text[i] - L'0');
    }
    const long long total = number.exponent + (exponentNegative ? -e : e);
    // The total is clamped, so "1e99999999999" still fits in an int.
    number.exponent = static_cast<int>(std::max<long long>(std::min<long long>(total, 1000000000), -1000000000));
  }
  skipBlanks();
  if (parenthesis) {
    if (i >= n || text[i] != L')') return DISP_E_TYPEMISMATCH;
    ++i;
  } else if (!signSeen && i < n && (text[i] == L'+' || text[i] == L'-')) {
    negative = text[i] == L'-';
    ++i;
  }
  skipBlanks();
  if (i != n) return DISP_E_TYPEMISMATCH;
  number.negative = negative;
  number.normalise();
  out = std::move(number);
  return S_OK;
}

}  // namespace orvane
