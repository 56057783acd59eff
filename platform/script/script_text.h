// Text between the host (UTF-32) and the script engine, whose strings are UTF-16 code units
// kept as CESU-8: a character above U+FFFF is a surrogate pair there, each half encoded on its
// own. Plain UTF-8 would turn such a character into one code unit that the script miscounts,
// and the engine's pairs into three replacement characters here.
#pragma once

#include <string>
#include <string_view>

namespace orvane {

// Pairs of surrogates become one character; a lone surrogate or a malformed byte is U+FFFD.
std::wstring fromScriptText(std::string_view bytes);
// Characters above U+FFFF become surrogate pairs.
std::string toScriptText(std::wstring_view text);

}  // namespace orvane
