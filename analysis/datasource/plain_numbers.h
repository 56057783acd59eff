// The plain numbers that fill log fields (digits only, nothing before them, at most nine) read
// without the format scanner's call per item. Each reader takes only that plain form and says
// when a text is not in it; the caller then reads the text as before (the scanner, or
// leadingDecimal), so the values never differ from the scanner's.
//
// Stateless; safe on any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "analysis/datasource/format_scanner.h"

namespace orvane {

// The digits at position as value, position moved behind them; false (nothing changed) when no
// digit is there or more than nine are (a value the scanner may refuse).
inline bool readPlainNumber(std::string_view text, std::size_t& position, int& value) noexcept {
  std::size_t at = position;
  std::int64_t number = 0;  // a tenth digit is read only to refuse the text
  while (at < text.size() && at - position < 10 && isDecimalDigit(text[at])) number = number * 10 + (text[at++] - '0');
  const std::size_t digits = at - position;
  if (digits == 0 || digits > 9) return false;
  value = static_cast<int>(number);
  position = at;
  return true;
}

// Numbers separated by the characters of separators, one each ("2009-12-29" with "--"): true
// with separators.size() + 1 values stored when the text starts so (what follows the last
// number is not read, as the scanner's formats leave it); otherwise false and nothing stored.
inline bool readPlainNumbers(std::string_view text, std::string_view separators, int* values) noexcept {
  std::size_t at = 0;
  int read[8];
  if (separators.size() >= 8) return false;
  for (std::size_t i = 0; i <= separators.size(); ++i) {
    if (i > 0 && (at >= text.size() || text[at++] != separators[i - 1])) return false;
    if (!readPlainNumber(text, at, read[i])) return false;
  }
  for (std::size_t i = 0; i <= separators.size(); ++i) values[i] = read[i];
  return true;
}

// The numbers of a text that is exactly of the fixed form layout, where each 'd' stands for one
// digit and any other character for itself ("dddd-dd-dd", "dd:dd:dd"): true with the numbers
// stored in order (as readPlainNumbers reads such a text), otherwise false and nothing stored.
// Most log stamps have such a form, read here without finding where each number ends.
template <std::size_t N>
inline bool readFixedNumbers(std::string_view text, const char (&layout)[N], int* values) noexcept {
  constexpr std::size_t kLength = N - 1;
  if (text.size() != kLength) return false;
  int read[kLength];
  std::size_t count = 0;
  int value = 0;
  for (std::size_t i = 0; i < kLength; ++i) {
    if (layout[i] != 'd') {
      if (text[i] != layout[i]) return false;
      read[count++] = value;
      value = 0;
      continue;
    }
    if (!isDecimalDigit(text[i])) return false;
    value = value * 10 + (text[i] - '0');
  }
  read[count++] = value;
  for (std::size_t i = 0; i < count; ++i) values[i] = read[i];
  return true;
}

// leadingDecimal(text), read in place when the text starts with a plain number.
inline std::int32_t fieldDecimal(std::string_view text) noexcept {
  std::size_t at = 0;
  int value = 0;
  return readPlainNumber(text, at, value) ? value : leadingDecimal(text);
}

}  // namespace orvane
