// What the address field of a firewall log may hold: an IPv4 address ("203.0.113.21"), an
// IPv6 address ("2001:db8::1", "::ffff:192.0.2.1") or a host name, which firewalls write where
// they know one: letters (of any script, with their combining marks), digits, '-', '_' and '.',
// not starting with '-', '_' or '.'. Anything else is no address: markup, quotes, blanks,
// other punctuation and symbols, control characters (C1 included), separators (U+00A0, U+2028,
// U+2029 ...), format characters (bidi controls and overrides, zero-width characters, the byte
// order mark) and whatever else shows as nothing, bytes that are no UTF-8. The readers count the
// line or row that holds such a field as damaged, like any other damaged line, rather than hand
// the text on as an address: on screen it would change a label's layout or pass for another
// name. Which characters beyond ASCII are letters is Unicode's answer
// (name_letters_table.inl, written by scripts/generate-name-letters).
//
// Stateless; safe on any thread.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace orvane {

// True when text is an address or a host name as above; the empty text is none. The UTF-8
// bytes of a text give the answer its decoded text gives (fromUtf8: a byte that starts no
// valid sequence is U+FFFD, no letter).
bool isAddressField(std::string_view text) noexcept;
bool isAddressField(std::wstring_view text) noexcept;

// For a field whose address something else follows ("10.0.0.5/80", "2001:db8::1 (x)"): how many
// characters at the start of text are an address, the longest start made of the characters an
// address may hold when isAddressField takes it; 0 when that is no address. Where text is the
// address and one character that no address holds follows, that is its length exactly.
inline std::size_t addressFieldLength(std::string_view text) noexcept;
inline std::size_t addressFieldLength(std::wstring_view text) noexcept;

namespace address_field_detail {

// What a byte is in a host name: an ASCII letter or digit may stand anywhere; '-', '_' and '.'
// anywhere but first; a character beyond ASCII is a letter or not by Unicode. In this order: the
// kinds from NotFirst on need no more than their look-up, which is all a plain name's bytes
// take, in the check of every address field of every line.
enum class InName : unsigned char { No, BeyondAscii, NotFirst, Anywhere };

inline constexpr std::array<InName, 0x100> kByteInName = [] {
  std::array<InName, 0x100> table{};
  for (int c = 0; c < 0x100; ++c) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
      table[static_cast<std::size_t>(c)] = InName::Anywhere;
    else if (c == '-' || c == '_' || c == '.')
      table[static_cast<std::size_t>(c)] = InName::NotFirst;
    else if (c >= 0x80)
      table[static_cast<std::size_t>(c)] = InName::BeyondAscii;
  }
  return table;
}();

inline InName inName(char c) noexcept { return kByteInName[static_cast<unsigned char>(c)]; }
inline InName inName(wchar_t c) noexcept {
  return static_cast<std::uint32_t>(c) >= 0x80 ? InName::BeyondAscii : kByteInName[static_cast<std::size_t>(c)];
}

// addressFieldLength past the run of plain name characters that ends at text[at], at a
// character beyond ASCII or a ':'.
std::size_t addressBeyondPlainName(std::string_view text, std::size_t at) noexcept;
std::size_t addressBeyondPlainName(std::wstring_view text, std::size_t at) noexcept;

// Inline: the readers call it for every endpoint of every line, and a plain name (an IPv4
// address among them) takes one look-up a character.
template <class Char>
[[gnu::always_inline]] inline std::size_t leadingAddress(std::basic_string_view<Char> text) noexcept {
  const std::size_t n = text.size();
  if (n == 0 || inName(text[0]) == InName::NotFirst) return 0;
  std::size_t at = 0;
  while (at < n && inName(text[at]) >= InName::NotFirst) ++at;
  if (at < n && (inName(text[at]) == InName::BeyondAscii || text[at] == Char(':')))
    return addressBeyondPlainName(text, at);
  return at;
}

}  // namespace address_field_detail

[[gnu::always_inline]] inline std::size_t addressFieldLength(std::string_view text) noexcept {
  return address_field_detail::leadingAddress(text);
}
[[gnu::always_inline]] inline std::size_t addressFieldLength(std::wstring_view text) noexcept {
  return address_field_detail::leadingAddress(text);
}

}  // namespace orvane
