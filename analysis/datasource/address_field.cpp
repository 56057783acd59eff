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
using address_field_detail::inName;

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

}  // namespace

std::size_t address_field_detail::addressBeyondPlainName(std::string_view text, std::size_t at) noexcept {
  return beyondPlainName(text, at);
}
std::size_t address_field_detail::addressBeyondPlainName(std::wstring_view text, std::size_t at) noexcept {
  return beyondPlainName(text, at);
}

bool isAddressField(std::string_view text) noexcept { return !text.empty() && addressFieldLength(text) == text.size(); }
bool isAddressField(std::wstring_view text) noexcept { return !text.empty() && addressFieldLength(text) == text.size(); }

}  // namespace orvane
