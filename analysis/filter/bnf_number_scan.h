// Reading the numbers of filter text, independent of any locale.
//
// The filter grammar reads numbers with '.' as the decimal separator whatever the user's
// locale, and only in the forms the grammar means: no "inf", "nan", hexadecimal floats or
// grouping separators, and no sign in an unsigned number. Each function reads the longest
// such number at the start of text (after leading blanks: space, tab, CR, LF) and returns the
// count of characters consumed, blanks included; 0 means no number was there (or it is out of
// the type's range) and out is then unchanged. Thread-safe.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace orvane {

// Digits only.
std::size_t scanUnsignedNumber(std::wstring_view text, std::uint32_t& out) noexcept;
// An optional sign and digits.
std::size_t scanLongNumber(std::wstring_view text, long& out) noexcept;
// An optional sign, digits with an optional '.' and fraction (or '.' and digits), and an
// optional exponent 'e'/'E' with optional sign and digits. An exponent marker not followed by
// digits is not consumed ("1e" reads 1). Results that overflow or underflow a double fail.
std::size_t scanDoubleNumber(std::wstring_view text, double& out) noexcept;

// True when the whole text (surrounding blanks allowed) is one number of scanDoubleNumber's form.
bool parseWholeDouble(std::wstring_view text, double& out) noexcept;

}  // namespace orvane
