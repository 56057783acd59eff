// Case-insensitive comparison of wide text, independent of any C or user locale.
//
// Folding covers ASCII, Latin-1, Latin Extended-A, Greek and Cyrillic capitals: the scripts of
// the log sources and settings the system reads. Other characters compare as they are.
#pragma once

#include <string_view>

namespace orvane {

// The lower-case form of an upper-case letter; any other character unchanged.
wchar_t foldCase(wchar_t c) noexcept;

// Negative, zero or positive as a orders before, equal to or after b, comparing folded code
// points; a proper prefix orders first.
int compareTextNoCase(std::wstring_view a, std::wstring_view b) noexcept;

}  // namespace orvane
