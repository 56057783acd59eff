#include "analysis/datasource/address_field.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <iterator>

#include "analysis/datasource/ipv6_address.h"
#include "platform/oleaut/utf8.h"

namespace orvane {
namespace {

template <class Char>
constexpr bool isDigit(Char c) noexcept {
  return c >= Char('0') && c <= Char('9');
}

// Whether a character beyond ASCII may stand in a host name: a letter, a combining mark, a
// decimal digit or a letter number of Unicode, none of those that show as nothing.
bool isNameLetter(char32_t c) noexcept {
  struct Range {
    char32_t first, last;
  };
  static constexpr Range kLetters[] = {
#include "analysis/datasource/name_letters_table.inl"
  };
  // The first range that does not end before c holds it, or none does.
  const Range* const end = std::end(kLetters);
  const Range* const range =
      std::lower_bound(std::begin(kLetters), end, c, [](const Range& r, char32_t v) { return r.last < v; });
  return range != end && range->first <= c;
}

using address_field_detail::InName;
using address_field_detail::kByteInName;

InName inName(char c) noexcept { return address_field_detail::inName(c); }
InName inName(wchar_t c) noexcept {
  return static_cast<std::uint32_t>(c) >= 0x80 ? InName::BeyondAscii : kByteInName[static_cast<std::size_t>(c)];
}

// The character beyond ASCII at text[at], at moved past it.
char32_t characterAt(std::string_view text, std::size_t& at) noexcept { return decodeUtf8At(text, at); }
char32_t characterAt(std::wstring_view text, std::size_t& at) noexcept {
  return static_cast<char32_t>(static_cast<std::uint32_t>(text[at++]));
}

template <class Char>
bool isIPv6Character(Char c) noexcept {
  return isDigit(c) || (c >= Char('a') && c <= Char('f')) || (c >= Char('A') && c <= Char('F')) || c == Char(':') ||
         c == Char('.');
}

// The address's length past a run of plain name characters that ends at text[at], a character
// beyond ASCII or a ':': the name goes on with letters beyond ASCII, and where a ':' ends it the
// text may be an IPv6 address, which runs to the first character none holds.
template <class Char>
std::size_t beyondPlainName(std::basic_string_view<Char> text, std::size_t at) noexcept {
  const std::size_t n = text.size();
  while (at < n && inName(text[at]) == InName::BeyondAscii) {
    std::size_t next = at;
    if (!isNameLetter(characterAt(text, next))) break;
    at = next;
    while (at < n && inName(text[at]) >= InName::NotFirst) ++at;
  }
  if (at == n || text[at] != Char(':')) return at;
  std::size_t end = 0;
  while (end < n && isIPv6Character(text[end])) ++end;
  IPv6Groups groups;
  return tryParseIPv6(text.substr(0, end), groups) ? end : 0;
}

// addressFieldLength of wide text, as the bytes' form reads a text's bytes.
std::size_t leadingAddress(std::wstring_view text) noexcept {
  const std::size_t n = text.size();
  if (n == 0 || inName(text[0]) == InName::NotFirst) return 0;
  std::size_t at = 0;
  while (at < n && inName(text[at]) >= InName::NotFirst) ++at;
  if (at < n && (inName(text[at]) == InName::BeyondAscii || text[at] == L':')) return beyondPlainName(text, at);
  return at;
}

// The kinds of bytes, and the bytes of a plain name, which need no more than their look-up, in
// tables of this file's own: looked up without the library's symbol table.
constexpr std::array<InName, 0x100> kLocalByteInName = kByteInName;
constexpr std::array<unsigned char, 0x100> kPlainNameByte = [] {
  std::array<unsigned char, 0x100> plain{};
  for (std::size_t c = 0; c < plain.size(); ++c) plain[c] = kByteInName[c] >= InName::NotFirst ? 1 : 0;
  return plain;
}();

// isAddressField of a text that is no plain name: out of line, so that a plain name's check
// stays one look-up a byte.
[[gnu::noinline]] bool isAddressBeyondPlainName(std::string_view text) noexcept {
  return addressFieldLength(text) == text.size();
}

}  // namespace

std::size_t address_field_detail::addressBeyondPlainName(std::string_view text, std::size_t at) noexcept {
  return beyondPlainName(text, at);
}

bool isAddressField(std::string_view text) noexcept {
  if (text.empty()) return false;
  const InName first = kLocalByteInName[static_cast<unsigned char>(text[0])];
  if (first != InName::Anywhere) return first != InName::NotFirst && isAddressBeyondPlainName(text);
  for (std::size_t at = 1; at < text.size(); ++at)
    if (kPlainNameByte[static_cast<unsigned char>(text[at])] == 0) return isAddressBeyondPlainName(text);
  return true;
}
bool isAddressField(std::wstring_view text) noexcept { return !text.empty() && leadingAddress(text) == text.size(); }

std::size_t addressFieldLength(std::wstring_view text) noexcept { return leadingAddress(text); }

}  // namespace orvane
