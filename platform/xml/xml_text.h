// The text forms of the XML layer: which characters a file can hold, the escape of data text
// that holds others, and numbers as text.
//
// Doubles that must read back exactly use shortestDoubleText (number_format.h).
//
// XML 1.0 holds TAB, LF, CR and every Unicode scalar from U+0020 on but U+FFFE and U+FFFF, and
// nothing else: not NUL, not the other C0 control characters (not even as character
// references), not a surrogate and nothing above U+10FFFF. Names must keep to that; data text
// (what a log or a user put into a value) may hold anything, and xml_value.h keeps such a text
// in an escaped form beside a readable stand-in. Pure functions; thread-safe.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/oleaut/number_format.h"

namespace orvane {

// True when XML 1.0 can hold every character of text as it is.
bool xmlCanHoldText(std::wstring_view text) noexcept;

// The text in UTF-8, ready for a document. A character XML cannot hold throws
// std::runtime_error "<where> holds a character that XML cannot store (U+<hex>)", where names
// the element or attribute; nothing is written then. For names, which have no escape.
std::string xmlTextUtf8(std::wstring_view text, const std::string& where);

// The stand-in of a text XML cannot hold, in UTF-8: each character XML cannot hold replaced by
// U+FFFD, the rest as it is. What a reader that does not know the escape shows.
std::string xmlStandInUtf8(std::wstring_view text);

// The escaped form of any text, in UTF-8, holding only characters XML can hold: a backslash is
// written "\\", a character XML cannot hold "\u" and four upper-case hexadecimal digits (up to
// U+FFFF) or "\U" and eight (above), every other character as it is. "a\0b" gives "a\u0000b".
std::string xmlEscapedUtf8(std::wstring_view text);
// The text of an escaped form (UTF-8); nullopt when escaped is not one (a backslash followed
// by anything but "\", "u" and four hexadecimal digits or "U" and eight).
std::optional<std::wstring> xmlUnescapedText(std::string_view escaped);

// "%.10g" in every user locale (the form of floats and doubles in documents): 0.1 gives "0.1",
// 0.1f widened gives "0.1000000015", 1e-20 gives "1e-20".
inline std::string formatNumberG10(double v) { return doubleTextWithDigits(v, 10); }

}  // namespace orvane
