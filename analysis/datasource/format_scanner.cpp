#include "analysis/datasource/format_scanner.h"

namespace orvane {

void FormatScanner::skipSpaces() noexcept {
  while (position_ < text_.size() && isScanSpace(text_[position_])) ++position_;
}

bool FormatScanner::literal(std::wstring_view pattern) noexcept {
  const std::size_t start = position_;
  for (const wchar_t c : pattern) {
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

bool FormatScanner::word(std::wstring_view& out) noexcept {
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

bool FormatScanner::until(wchar_t stop, std::wstring_view& out) noexcept {
  const std::size_t first = position_;
  std::size_t end = text_.find(stop, first);
  if (end == std::wstring_view::npos) end = text_.size();
  if (end == first) return false;
  out = text_.substr(first, end - first);
  position_ = end;
  return true;
}

bool FormatScanner::digits(std::wstring_view& out) noexcept {
  const std::size_t first = position_;
  std::size_t end = first;
  while (end < text_.size() && isDecimalDigit(text_[end])) ++end;
  if (end == first) return false;
  out = text_.substr(first, end - first);
  position_ = end;
  return true;
}

bool FormatScanner::nonDigits(std::wstring_view& out) noexcept {
  const std::size_t first = position_;
  std::size_t end = first;
  while (end < text_.size() && !isDecimalDigit(text_[end])) ++end;
  if (end == first) return false;
  out = text_.substr(first, end - first);
  position_ = end;
  return true;
}

bool FormatScanner::readMagnitude(std::uint64_t& magnitude) noexcept {
  const std::size_t start = position_;
  std::uint64_t value = 0;
  while (position_ < text_.size() && isDecimalDigit(text_[position_])) {
    const std::uint64_t digit = static_cast<std::uint64_t>(text_[position_] - L'0');
    if (value > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) {
      position_ = start;
      return false;
    }
    value = value * 10 + digit;
    ++position_;
  }
  if (position_ == start) return false;
  magnitude = value;
  return true;
}

std::int32_t leadingDecimal(std::wstring_view text) noexcept {
  std::size_t i = 0;
  while (i < text.size() && isScanSpace(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == L'+' || text[i] == L'-')) negative = text[i++] == L'-';
  std::int64_t value = 0;
  constexpr std::int64_t kLimit = std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1;
  for (; i < text.size() && isDecimalDigit(text[i]); ++i) {
    if (value < kLimit) value = value * 10 + (text[i] - L'0');
  }
  if (negative) value = -value;
  if (value > std::numeric_limits<std::int32_t>::max()) return std::numeric_limits<std::int32_t>::max();
  if (value < std::numeric_limits<std::int32_t>::min()) return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(value);
}

}  // namespace orvane
