#include "analysis/filter/bnf_number_scan.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <string>
#include <system_error>

namespace orvane {
namespace {

bool isBlank(wchar_t c) noexcept { return c == L' ' || c == L'\t' || c == L'\r' || c == L'\n'; }
bool isDigit(wchar_t c) noexcept { return c >= L'0' && c <= L'9'; }

std::size_t skipBlanks(std::wstring_view text) noexcept {
  std::size_t i = 0;
  while (i < text.size() && isBlank(text[i])) ++i;
  return i;
}

std::size_t skipDigits(std::wstring_view text, std::size_t i) noexcept {
  while (i < text.size() && isDigit(text[i])) ++i;
  return i;
}

// The matched characters are all ASCII, so narrowing them is exact; from_chars then converts
// without looking at LC_NUMERIC (which a host program such as Qt sets from the environment).
std::string narrow(std::wstring_view text) {
  std::string s;
  s.reserve(text.size());
  for (wchar_t c : text) s.push_back(static_cast<char>(c));
  return s;
}

template <class T>
bool convertInteger(std::wstring_view digits, bool negative, T& out) {
  const std::string s = (negative ? "-" : "") + narrow(digits);
  T value{};
  const auto result = std::from_chars(s.data(), s.data() + s.size(), value);
  if (result.ec != std::errc() || result.ptr != s.data() + s.size()) return false;
  out = value;
  return true;
}

// Blanks, a sign when allowed, digits; 0 when there is no number or it is out of T's range.
template <class T>
std::size_t scanInteger(std::wstring_view text, T& out, bool signAllowed) noexcept {
  std::size_t i = skipBlanks(text);
  bool negative = false;
  if (signAllowed && i < text.size() && (text[i] == L'+' || text[i] == L'-'))
    negative = text[i++] == L'-';
  const std::size_t end = skipDigits(text, i);
  if (end == i) return 0;
  try {
    return convertInteger(text.substr(i, end - i), negative, out) ? end : 0;
  } catch (...) {
    // Out of memory for the copy: the scan promises no exception, and 0 leaves out unchanged.
    return 0;
  }
}

}  // namespace

std::size_t scanUnsignedNumber(std::wstring_view text, std::uint32_t& out) noexcept {
  return scanInteger(text, out, false);
}

std::size_t scanLongNumber(std::wstring_view text, long& out) noexcept {
  return scanInteger(text, out, true);
}

std::size_t scanDoubleNumber(std::wstring_view text, double& out) noexcept {
  const std::size_t begin = skipBlanks(text);
  std::size_t i = begin;
  bool negative = false;
  if (i < text.size() && (text[i] == L'+' || text[i] == L'-')) negative = text[i++] == L'-';
  const std::size_t mantissa = i;
  i = skipDigits(text, i);
  std::size_t digits = i - mantissa;
  if (i < text.size() && text[i] == L'.') {
    const std::size_t fraction = i + 1;
    const std::size_t fractionEnd = skipDigits(text, fraction);
    digits += fractionEnd - fraction;
    if (digits > 0) i = fractionEnd;
  }
  if (digits == 0) return 0;
  if (i < text.size() && (text[i] == L'e' || text[i] == L'E')) {
    std::size_t e = i + 1;
    if (e < text.size() && (text[e] == L'+' || text[e] == L'-')) ++e;
    const std::size_t exponentEnd = skipDigits(text, e);
    if (exponentEnd > e) i = exponentEnd;
  }
  try {
    const std::string s = (negative ? "-" : "") + narrow(text.substr(mantissa, i - mantissa));
    double value = 0;
    const auto result = std::from_chars(s.data(), s.data() + s.size(), value);
    if (result.ec != std::errc() || result.ptr != s.data() + s.size() || !std::isfinite(value))
      return 0;
    out = value;
    return i;
  } catch (...) {
    // Out of memory for the copy: the scan promises no exception, and 0 leaves out unchanged.
    return 0;
  }
}

bool parseWholeDouble(std::wstring_view text, double& out) noexcept {
  double value = 0;
  const std::size_t used = scanDoubleNumber(text, value);
  if (used == 0 || skipBlanks(text.substr(used)) != text.size() - used) return false;
  out = value;
  return true;
}

}  // namespace orvane
