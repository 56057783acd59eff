// Case-insensitive comparison of names, as the system compares section, key, column and file
// names: characters are folded with the value layer's foldCase (platform/oleaut/text_case.h),
// so names and automation text comparisons agree, whatever LANG/LC_* say. Thread-safe.
#pragma once

#include <string>
#include <string_view>

#include "platform/oleaut/text_case.h"

namespace orvane {

// The text with every character folded.
std::wstring foldCase(std::wstring_view text);

// Negative, zero or positive as a is before, equal to or after b, compared character by
// character after folding (a prefix comes first).
inline int compareNoCase(std::wstring_view a, std::wstring_view b) noexcept {
  return compareTextNoCase(a, b);
}

inline bool equalNoCase(std::wstring_view a, std::wstring_view b) noexcept {
  return a.size() == b.size() && compareTextNoCase(a, b) == 0;
}

// Ordering for case-insensitive maps and sets of names.
struct NoCaseLess {
  using is_transparent = void;
  bool operator()(std::wstring_view a, std::wstring_view b) const noexcept {
    return compareTextNoCase(a, b) < 0;
  }
};

}  // namespace orvane
