#include "platform/ado/sqlite_number_text.h"

#include <charconv>
#include <cstdint>
#include <limits>
#include <string>
#include <system_error>

namespace orvane::ado {
namespace {

bool isSqliteBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }
bool isAsciiDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

std::optional<double> sqliteNumberInText(std::string_view text) {
  while (!text.empty() && isSqliteBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && isSqliteBlank(text.back())) text.remove_suffix(1);
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }

  // The digits, and the power of ten of the first that is not 0 (1 for 1.5, 0 for 0.5): a
  // number beyond the double range is an infinity when that is positive, else zero.
  std::size_t at = 0;
  std::int64_t leadingPower = 0;
  bool nonZero = false;
  std::size_t digits = 0;
  for (; at < text.size() && isAsciiDigit(text[at]); ++at, ++digits) {
    nonZero = nonZero || text[at] != '0';
    if (nonZero) ++leadingPower;
  }
  if (at < text.size() && text[at] == '.') {
    for (++at; at < text.size() && isAsciiDigit(text[at]); ++at, ++digits) {
      if (!nonZero && text[at] == '0') --leadingPower;
      nonZero = nonZero || text[at] != '0';
    }
  }
  if (digits == 0) return std::nullopt;
  const std::size_t mantissaEnd = at;

  // SQLite stops counting an exponent at 10 000, so that a long one cannot overflow.
  std::int64_t exponent = 0;
  bool exponentCapped = false;
  if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
    ++at;
    const bool exponentNegative = at < text.size() && text[at] == '-';
    if (at < text.size() && (text[at] == '-' || text[at] == '+')) ++at;
    if (at == text.size() || !isAsciiDigit(text[at])) return std::nullopt;
    for (; at < text.size() && isAsciiDigit(text[at]); ++at) {
      exponentCapped = exponentCapped || exponent >= 10000;
      exponent = exponent < 10000 ? exponent * 10 + (text[at] - '0') : 10000;
    }
    if (exponentNegative) exponent = -exponent;
  }
  if (at != text.size()) return std::nullopt;

  double value = 0;
  std::errc error{};
  if (!exponentCapped) {
    error = std::from_chars(text.data(), text.data() + text.size(), value).ec;
  } else {
    const std::string counted = std::string(text.substr(0, mantissaEnd)) + "e" + std::to_string(exponent);
    error = std::from_chars(counted.data(), counted.data() + counted.size(), value).ec;
  }
  if (error == std::errc::result_out_of_range)
    value = leadingPower + exponent > 0 ? std::numeric_limits<double>::infinity() : 0.0;
  else if (error != std::errc())
    return std::nullopt;  // not reached: the text is of the form from_chars reads
  return negative ? -value : value;
}

}  // namespace orvane::ado
