// Conversions between the library's wide text (UTF-32 code points in std::wstring) and the
// UTF-8 of files, databases and the network.
#pragma once

#include <string>
#include <string_view>

namespace orvane {

// Encodes every code point; a value that is not a Unicode scalar (a lone surrogate, or above
// U+10FFFF) is written as U+FFFD.
std::string toUtf8(std::wstring_view text);
// The same appended to out (its storage is reused when out was cleared first).
void appendUtf8(std::wstring_view text, std::string& out);

// Decodes UTF-8; every byte that does not start a valid sequence (overlong forms and
// surrogates included) becomes U+FFFD, and decoding goes on with the next byte.
std::wstring fromUtf8(std::string_view bytes);
// The same into out, whose storage is reused (reading line after line allocates nothing).
void fromUtf8(std::string_view bytes, std::wstring& out);
// The character whose bytes start at bytes[at] (at below the size), with at moved past them: as
// fromUtf8 decodes it, a byte that starts no valid sequence giving U+FFFD and moving at by one.
char32_t decodeUtf8At(std::string_view bytes, std::size_t& at) noexcept;

}  // namespace orvane
