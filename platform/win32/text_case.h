// Case-insensitive comparison of names, as the system compares section, key, column and file
// names: characters are folded to lower case by the Unicode simple case mapping, whatever
// LANG/LC_* say. Thread-safe.
#pragma once

#include <string>
#include <string_view>

namespace orvane {

wchar_t foldCase(wchar_t c) noexcept;
std::wstring foldCase(std::wstring_view text);

// Negative, zero or positive as a is before, equal to or after b, compared character by
// character after folding (a prefix comes first).
int compareNoCase(std::wstring_view a, std::wstring_view b) noexcept;

inline bool equalNoCase(std::wstring_view a, std::wstring_view b) noexcept {
  return a.size() == b.size() && compareNoCase(a, b) == 0;
}

// Ordering for case-insensitive maps and sets of names.
struct NoCaseLess {
  using is_transparent = void;
  bool operator()(std::wstring_view a, std::wstring_view b) const noexcept {
    return compareNoCase(a, b) < 0;
  }
};

}  // namespace orvane
