/*
 * Implements the scanner's reading steps for both wide and byte text and the wtol-style reading of
 * a leading number. Each reading step either moves position_ past what it matched and returns
 * true, or leaves position_ where the call found it and returns false. The header's integer()
 * builds on readMagnitude for its digits.
 */
#include "analysis/datasource/format_scanner.h"

namespace orvane {

template <class Char>
void BasicFormatScanner<Char>::skipSpaces() noexcept {
  while (position_ < text_.size() && isScanSpace(text_[position_])) ++position_;
}

template <class Char>
bool BasicFormatScanner<Char>::literal(View pattern) noexcept {
  // The start is kept so that a partial match can be undone. For example, literal("a b") against
  // "a  x" matches 'a', lets the blank take both spaces, then fails on 'x' and returns to the
  // start.
  const std::size_t start = position_;
  for (const Char c : pattern) {
    // A blank in the pattern matches zero or more spaces, so "a b" also matches "ab" and "a \t b".
    if (isScanSpace(c)) {
      skipSpaces();
      continue;
    }
    if (position_ >= text_.size() || text_[position_] != c) {
      position_ = start;
      return false;
    }
    ++position_;
  }
  return true;
}

template <class Char>
bool BasicFormatScanner<Char>::word(View& out) noexcept {
  // The start is taken before the spaces are skipped, so a failed word also gives back the spaces
  // it skipped: "   " returns false with the position unmoved.
  const std::size_t start = position_;
  skipSpaces();
  const std::size_t first = position_;
  while (position_ < text_.size() && !isScanSpace(text_[position_])) ++position_;
  if (position_ == first) {
    position_ = start;
    return false;
  }
  out = text_.substr(first, position_ - first);
  return true;
}

template <class Char>
bool BasicFormatScanner<Char>::until(Char stop, View& out) noexcept {
  const std::size_t first = position_;
  std::size_t end = text_.find(stop, first);
  if (end == View::npos) end = text_.size();
  // Unlike word, until skips no spaces. It fails only when the stop character stands right at the
  // position (an empty field); when there is no stop character, it takes everything to the end of
  // the text.
  if (end == first) return false;
  out = text_.substr(first, end - first);
  position_ = end;
  return true;
}

template <class Char>
bool BasicFormatScanner<Char>::digits(View& out) noexcept {
  const std::size_t first = position_;
  std::size_t end = first;
  while (end < text_.size() && isDecimalDigit(text_[end])) ++end;
  if (end == first) return false;
  out = text_.substr(first, end - first);
  position_ = end;
  return true;
}

template <class Char>
bool BasicFormatScanner<Char>::nonDigits(View& out) noexcept {
  const std::size_t first = position_;
  std::size_t end = first;
  while (end < text_.size() && !isDecimalDigit(text_[end])) ++end;
  if (end == first) return false;
  out = text_.substr(first, end - first);
  position_ = end;
  return true;
}

template <class Char>
bool BasicFormatScanner<Char>::readMagnitude(std::uint64_t& magnitude) noexcept {
  const std::size_t start = position_;
  std::uint64_t value = 0;
  while (position_ < text_.size() && isDecimalDigit(text_[position_])) {
    const std::uint64_t digit = static_cast<std::uint64_t>(text_[position_] - Char('0'));
    // This rejects any digit that would push value*10+digit past 2^64-1. With value
    // 1844674407370955161, the digit 5 gives exactly the maximum, while the digit 6 fails because
    // (max-6)/10 is 1844674407370955160.
    if (value > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) {
      position_ = start;
      return false;
    }
    value = value * 10 + digit;
    ++position_;
  }
  // This is reached without a digit, and the position was never moved.
  if (position_ == start) return false;
  magnitude = value;
  return true;
}

// These explicit instantiations match the header's extern template declarations, so other files
// use these two copies instead of building their own.
template class BasicFormatScanner<wchar_t>;
template class BasicFormatScanner<char>;

namespace {

template <class Char>
std::int32_t leadingDecimalOf(std::basic_string_view<Char> text) noexcept {
  std::size_t i = 0;
  while (i < text.size() && isScanSpace(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == Char('+') || text[i] == Char('-'))) negative = text[i++] == Char('-');
  std::int64_t value = 0;
  // Once value reaches 2147483648, further digits are still passed over but not added. This keeps
  // value bounded for the clamps below: "99999999999" stops growing after ten digits and returns
  // 2147483647, and "-2147483648" returns the minimum exactly.
  constexpr std::int64_t kLimit = std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1;
  for (; i < text.size() && isDecimalDigit(text[i]); ++i) {
    if (value < kLimit) value = value * 10 + (text[i] - Char('0'));
  }
  if (negative) value = -value;
  if (value > std::numeric_limits<std::int32_t>::max()) return std::numeric_limits<std::int32_t>::max();
  if (value < std::numeric_limits<std::int32_t>::min()) return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(value);
}

}  // namespace

std::int32_t leadingDecimal(std::wstring_view text) noexcept { return leadingDecimalOf(text); }
std::int32_t leadingDecimal(std::string_view text) noexcept { return leadingDecimalOf(text); }

}  // namespace orvane
