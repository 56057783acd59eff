// Small text functions of the library: formatting, truncating, replacing and searching without
// regard to case. compareNoCase and NoCaseLess (platform/win32/text_case.h) are the library's
// case-insensitive comparison and the ordering of its case-insensitive maps and sets.
// Stateless; thread-safe.
#pragma once

#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/win32/text_case.h"

namespace orvane {

namespace detail {

std::wstring formatStringRaw(const wchar_t* format, ...);

// Text objects are passed as their characters; anything else must be a scalar that a C
// variable argument list can carry.
template <class T>
auto formatArgument(const T& value) {
  if constexpr (std::is_same_v<T, std::wstring>) {
    return value.c_str();
  } else if constexpr (std::is_array_v<T>) {
    return &value[0];
  } else {
    static_assert(std::is_arithmetic_v<T> || std::is_pointer_v<T> || std::is_enum_v<T>,
                  "formatString takes numbers, pointers and std::wstring only");
    return value;
  }
}

}  // namespace detail

// The formatted text of a printf format with the wide-format conventions the system's formats
// are written in: %s and %c take wide text and characters, %hs/%hc and %S/%C narrow ones,
// %I64d/%I64u 64-bit integers. std::wstring arguments may be passed directly; narrow text is
// passed as a char pointer and must be matched by %hs.
// The result is never cut, however long. Throws std::runtime_error "The text cannot be
// formatted" when the format or an argument cannot be converted (a narrow text that is not
// valid in the C library's encoding).
template <class... Args>
std::wstring formatString(const wchar_t* format, const Args&... args) {
  return detail::formatStringRaw(format, detail::formatArgument(args)...);
}

// The text when it has at most maxLength characters; otherwise its first (maxLength minus the
// suffix's length) characters and the suffix, exactly maxLength long. When the suffix alone is
// longer than maxLength the result is the suffix's first maxLength characters; maxLength <= 0
// gives "".
std::wstring truncateWithSuffix(const std::wstring& text, int maxLength, const std::wstring& suffix);

// A copy of the text with every occurrence of c replaced by replacement (inserted text is not
// searched again).
std::wstring replaceCharacter(std::wstring_view text, wchar_t c, std::wstring_view replacement);

// The text of [first, last).
std::wstring rangeToWString(const wchar_t* first, const wchar_t* last);

// True when the text has a first character (a null pointer has none).
bool isNonEmpty(const wchar_t* text) noexcept;
inline bool isNonEmpty(std::wstring_view text) noexcept { return !text.empty(); }

// The wide character whose code is the byte's value (0-255); no code-page conversion.
constexpr wchar_t widenChar(char c) noexcept {
  return static_cast<wchar_t>(static_cast<unsigned char>(c));
}

// The first character of the NUL-terminated text equal to c ignoring case, or null (also for a
// null text).
const wchar_t* findCharNoCase(const wchar_t* text, wchar_t c) noexcept;

// The first occurrence of the pattern lying wholly inside [first, last), ignoring case, or
// null. A null or empty pattern gives null. Nothing outside [first, last) is read.
const wchar_t* findSubstringNoCase(const wchar_t* first, const wchar_t* last,
                                   const wchar_t* pattern) noexcept;

// The mean of the values (summed in double precision); NaN for an empty list.
float meanOfValues(const std::vector<float>& values) noexcept;

}  // namespace orvane
