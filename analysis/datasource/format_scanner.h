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
// FormatScanner reads wide text; ByteScanner reads the same formats straight from a line's bytes
// (formats whose every literal and number is ASCII need no decoding first; a byte >= 0x80 is
// never a space or a digit, so it only ever matches itself).
//
// Value type over borrowed text: the text must outlive the scanner and the views it returns.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <string_view>
#include <type_traits>

namespace orvane {

template <class Char>
class BasicFormatScanner {
 public:
  using View = std::basic_string_view<Char>;

  explicit BasicFormatScanner(View text) noexcept : text_(text) {}

  std::size_t position() const noexcept { return position_; }
  void setPosition(std::size_t position) noexcept {
    position_ = position < text_.size() ? position : text_.size();
  }
  bool atEnd() const noexcept { return position_ >= text_.size(); }
  View rest() const noexcept { return text_.substr(position_); }
  View text() const noexcept { return text_; }

  void skipSpaces() noexcept;
  bool literal(View pattern) noexcept;
  bool word(View& out) noexcept;
  bool until(Char stop, View& out) noexcept;
  bool digits(View& out) noexcept;
  bool nonDigits(View& out) noexcept;

  template <class T>
  bool integer(T& value) noexcept {
    static_assert(std::is_integral_v<T>);
    const std::size_t start = position_;
    skipSpaces();
    bool negative = false;
    if (position_ < text_.size() && (text_[position_] == Char('+') || text_[position_] == Char('-'))) {
      negative = text_[position_] == Char('-');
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

  View text_;
  std::size_t position_ = 0;
};

using FormatScanner = BasicFormatScanner<wchar_t>;
using ByteScanner = BasicFormatScanner<char>;
extern template class BasicFormatScanner<wchar_t>;
extern template class BasicFormatScanner<char>;

inline bool isScanSpace(wchar_t c) noexcept {
  return c == L' ' || (c >= L'\t' && c <= L'\r');
}
inline bool isScanSpace(char c) noexcept { return c == ' ' || (c >= '\t' && c <= '\r'); }

inline bool isDecimalDigit(wchar_t c) noexcept { return c >= L'0' && c <= L'9'; }
inline bool isDecimalDigit(char c) noexcept { return c >= '0' && c <= '9'; }

// The number at the start of the text as the C library's wtol reads it (white space, an
// optional sign, digits; reading stops at the first other character); 0 when there is none.
// Values beyond the 32-bit range are clamped to it rather than wrapping.
std::int32_t leadingDecimal(std::wstring_view text) noexcept;
std::int32_t leadingDecimal(std::string_view text) noexcept;

}  // namespace orvane
