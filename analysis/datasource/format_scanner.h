// FormatScanner: reads fixed-format texts (log messages, dates, times) piece by piece, with the
// matching rules of the C library's scanf formats but over a bounded view: nothing is copied,
// no buffer is filled, and no character outside the view is ever read, however the text ends.
//
//   literal("a b")  as a format's literal text: a blank matches any run of white space (also
//                   none), every other character must match exactly;
//   integer(v)      as %d / %ld / %lu: white space skipped, an optional sign, at least one
//                   digit; a number outside v's type fails (scanf's behaviour is undefined);
//   word(w)         as %s: white space skipped, then one or more non-blank characters;
//   until(stop, w)  as %[^c]: one or more characters up to the stop character (or the end);
//   digits(w), nonDigits(w)  as %[0-9] and %[^0-9]: one or more such characters.
//
// Every reading function returns false on a mismatch and leaves the position where it was, so
// callers stop at the first false, as scanf stops at the first failed item.
//
// Value type over borrowed text: the text must outlive the scanner and the views it returns.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <string_view>
#include <type_traits>

namespace orvane {

class FormatScanner {
 public:
  explicit FormatScanner(std::wstring_view text) noexcept : text_(text) {}

  std::size_t position() const noexcept { return position_; }
  void setPosition(std::size_t position) noexcept {
    position_ = position < text_.size() ? position : text_.size();
  }
  bool atEnd() const noexcept { return position_ >= text_.size(); }
  std::wstring_view rest() const noexcept { return text_.substr(position_); }
  std::wstring_view text() const noexcept { return text_; }

  void skipSpaces() noexcept;
  bool literal(std::wstring_view pattern) noexcept;
  bool word(std::wstring_view& out) noexcept;
  bool until(wchar_t stop, std::wstring_view& out) noexcept;
  bool digits(std::wstring_view& out) noexcept;
  bool nonDigits(std::wstring_view& out) noexcept;

  template <class T>
  bool integer(T& value) noexcept {
    static_assert(std::is_integral_v<T>);
    const std::size_t start = position_;
    skipSpaces();
    bool negative = false;
    if (position_ < text_.size() && (text_[position_] == L'+' || text_[position_] == L'-')) {
      negative = text_[position_] == L'-';
      ++position_;
    }
    std::uint64_t magnitude = 0;
    if (!readMagnitude(magnitude)) {
      position_ = start;
      return false;
    }
    if constexpr (std::is_signed_v<T>) {
      const std::uint64_t limit = negative
          ? static_cast<std::uint64_t>(std::numeric_limits<T>::max()) + 1
          : static_cast<std::uint64_t>(std::numeric_limits<T>::max());
      if (magnitude > limit) {
        position_ = start;
        return false;
      }
      value = negative ? static_cast<T>(-static_cast<std::int64_t>(magnitude - 1) - 1)
                       : static_cast<T>(magnitude);
    } else {
      if (magnitude > std::numeric_limits<T>::max() || (negative && magnitude != 0)) {
        position_ = start;
        return false;
      }
      value = static_cast<T>(magnitude);
    }
    return true;
  }

 private:
  // One or more decimal digits; false (position unchanged) without a digit or beyond 64 bits.
  bool readMagnitude(std::uint64_t& magnitude) noexcept;

  std::wstring_view text_;
  std::size_t position_ = 0;
};

inline bool isScanSpace(wchar_t c) noexcept {
  return c == L' ' || (c >= L'\t' && c <= L'\r');
}

inline bool isDecimalDigit(wchar_t c) noexcept { return c >= L'0' && c <= L'9'; }

// The number at the start of the text as the C library's wtol reads it (white space, an
// optional sign, digits; reading stops at the first other character); 0 when there is none.
// Values beyond the 32-bit range are clamped to it rather than wrapping.
std::int32_t leadingDecimal(std::wstring_view text) noexcept;

}  // namespace orvane
