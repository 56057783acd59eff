// The text forms of the XML layer: which characters a file can hold, and numbers as text.
//
// Doubles that must read back exactly use shortestDoubleText (number_format.h).
//
// XML 1.0 cannot hold NUL, code points that are no Unicode scalar (surrogates, above U+10FFFF)
// or U+FFFE/U+FFFF; C0 control characters are written as character references, which the
// loader reads back. Pure functions; thread-safe.
#pragma once

#include <string>
#include <string_view>

#include "platform/oleaut/number_format.h"

namespace orvane {

// The text in UTF-8, ready for a document. A character XML cannot hold throws
// std::runtime_error "<where> holds a character that XML cannot store (U+<hex>)", where names
// the element or attribute; nothing is written then.
std::string xmlTextUtf8(std::wstring_view text, const std::string& where);

// "%.10g" in every user locale (the form of floats and doubles in documents): 0.1 gives "0.1",
// 0.1f widened gives "0.1000000015", 1e-20 gives "1e-20".
inline std::string formatNumberG10(double v) { return doubleTextWithDigits(v, 10); }

}  // namespace orvane
