/*
 * Positions are offsets from begin_, and current_ moves between begin_ and end_. furthest_ only
 * grows: space skipping, reads and number scans record where they looked for a token, so it keeps
 * the deepest point even after setPosition backtracks.
 */
#include "analysis/filter/bnf_input.h"

#include <algorithm>
#include <stdexcept>
#include <string_view>

#include "analysis/filter/bnf_number_scan.h"

namespace orvane {

BnfStringInput::BnfStringInput(const wchar_t* buffer, std::size_t length) noexcept
    : begin_(buffer), end_(buffer ? buffer + length : buffer), current_(buffer), furthest_(buffer) {}

BnfPosition BnfStringInput::getPosition() const {
  return static_cast<BnfPosition>(current_ - begin_);
}

void BnfStringInput::setPosition(BnfPosition position) {
  // A position past the end is clamped to the end.
  current_ = begin_ + std::min<std::size_t>(position, static_cast<std::size_t>(end_ - begin_));
}

bool BnfStringInput::atEnd() const { return current_ == end_; }

void BnfStringInput::skipSpaces() {
  while (current_ != end_ &&
         (*current_ == L' ' || *current_ == L'\t' || *current_ == L'\r' || *current_ == L'\n'))
    ++current_;
  reached(current_);
}

std::wstring BnfStringInput::read(std::size_t count) {
  reached(current_);
  const std::size_t n = std::min<std::size_t>(count, static_cast<std::size_t>(end_ - current_));
  std::wstring text(current_, current_ + n);
  current_ += n;
  return text;
}

wchar_t BnfStringInput::peek() const {
  if (current_ == end_)
    throw std::out_of_range("attempt to read past the end of BnfStringInput's buffer.");
  return *current_;
}

template <class T, class Scanner>
bool BnfStringInput::scanWith(T& target, Scanner scanner) {
  const wchar_t* token = current_;
  // This skip only records furthest_; the scanner skips the same blanks itself, and used counts
  // from current_, so both advance together.
  while (token != end_ && (*token == L' ' || *token == L'\t' || *token == L'\r' || *token == L'\n'))
    ++token;
  reached(token);
  const std::size_t used =
      scanner(std::wstring_view(current_, static_cast<std::size_t>(end_ - current_)), target);
  // On failure current_ is unchanged, though furthest_ may have moved.
  if (used == 0) return false;
  current_ += used;
  return true;
}

bool BnfStringInput::scan(std::uint32_t& target) { return scanWith(target, scanUnsignedNumber); }
bool BnfStringInput::scan(long& target) { return scanWith(target, scanLongNumber); }
bool BnfStringInput::scan(double& target) { return scanWith(target, scanDoubleNumber); }

BnfTextSpan BnfStringInput::span(BnfPosition from, BnfPosition to) const {
  // from and to are not clamped, so they must be positions of this input.
  return BnfTextSpan{begin_ + from, begin_ + to};
}

}  // namespace orvane
