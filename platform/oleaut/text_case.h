// Case folding and case-insensitive comparison of wide text, independent of any C or user
// locale: the one rule by which automation text, section, key, column and file names compare,
// whatever LANG/LC_* say.
//
// Folding covers ASCII, Latin-1, Latin Extended-A, Greek and Cyrillic capitals: the scripts of
// the log sources and settings the system reads. Other characters compare as they are.
// Thread-safe.
#pragma once

#include <string>
#include <string_view>

namespace orvane {

// The lower-case form of an upper-case letter; any other character unchanged.
wchar_t foldCase(wchar_t c) noexcept;

// Negative, zero or positive as a orders before, equal to or after b, comparing folded code
// points; a proper prefix orders first.
int compareTextNoCase(std::wstring_view a, std::wstring_view b) noexcept;

// The text with every character folded.
std::wstring foldCase(std::wstring_view text);
// The same appended to out.
void appendFolded(std::wstring_view text, std::wstring& out);

// The names the name comparisons of the system go by, over compareTextNoCase.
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
