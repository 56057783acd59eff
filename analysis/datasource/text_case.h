// Case-insensitive text comparison that does not depend on the process locale (nothing in
// the system may change behaviour with LANG or LC_*).
//
// Folding covers ASCII, Latin-1, Latin Extended-A, Greek and Cyrillic capitals, which is
// what column names, protocol names and host names in event data use. Stateless.
#pragma once

#include <string_view>

namespace orvane {

// The lower-case form of c, or c itself when it has none in the ranges above.
wchar_t foldCase(wchar_t c) noexcept;

// Lexicographic comparison of the folded texts: negative, 0 or positive; a text that is a
// prefix of the other is less.
int compareFolded(std::wstring_view a, std::wstring_view b) noexcept;

inline bool equalsNoCase(std::wstring_view a, std::wstring_view b) noexcept {
  return a.size() == b.size() && compareFolded(a, b) == 0;
}

}  // namespace orvane
