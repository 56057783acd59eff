// The number lists of the results database (orvane_CompiledData, orvane_TokenizedData,
// orvane_Impacts): each float widened to double and written as printf's "%g" would (six
// significant digits, trailing zeros dropped, exponent form below 1e-4 and from 1e6 on),
// independent of the locale, then one blank.
//
// Stateless; thread-safe.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace orvane {

std::wstring numberList(const float* values, std::size_t count);
// Reads a list back (any numbers in C notation separated by blanks), whatever the process's
// locale: up to count numbers into values; returns how many were read. Reading stops at the
// end of the text or at the first thing that is no number.
std::size_t readNumberList(std::wstring_view text, float* values, std::size_t count);
// The same appended to out (the text is ASCII, so it is its UTF-8 too).
void appendNumberList(const float* values, std::size_t count, std::string& out);

// One number as in a list, without the blank, written to buffer (32 bytes suffice); returns
// its length.
std::size_t floatText(float value, char* buffer);

}  // namespace orvane
