// The endpoints of the Cisco connection messages, "interface:address/port", split alike by both
// readings of a message (the usual form's, cisco_usual_messages.h, and the general one,
// cisco_syslog_reader.h), so that neither can read an endpoint the other reads differently.
//
// An interface name runs to the first ':' behind where it starts: names hold blanks, dashes and
// dots ("NP Identity Ifc"), never ':', and never '(', ')' or '/', which would make them part of
// the message around them. Blanks behind the ':' are passed over. The address runs to the
// port's '/' (or a blank, '(', ')' or the end, where an endpoint has no port) and is taken
// whole: an IPv6 address ("2001:db8::1", "::ffff:192.0.2.1") holds ':' of its own, which is why
// the name ends at the first ':' and not at the last.
//
// Behind an endpoint's port newer firewalls write who opened the connection, as identity groups
// in parentheses: "(LOCAL\user)", "(DOMAIN\user)", "(user, tag:name)", "(tag:name)", directly
// or after a blank, one or more. They are passed over, each to its first ')': a group not
// closed, or one inside another, damages the message, Built and Teardown alike.
//
// Stateless; safe on any thread.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <type_traits>

#include "analysis/datasource/address_field.h"
#include "analysis/datasource/format_scanner.h"

namespace orvane {

template <class Char>
struct CiscoEndpointHead {
  std::basic_string_view<Char> interfaceName;
  std::basic_string_view<Char> address;
};

namespace cisco_endpoint_detail {

// Where the first c at or after from lies; npos when none does.
template <class Char>
[[gnu::always_inline]] inline std::size_t find(std::basic_string_view<Char> text, Char c, std::size_t from) noexcept {
  if constexpr (std::is_same_v<Char, char>) {
    if (from >= text.size()) return std::string_view::npos;
    const void* found = std::memchr(text.data() + from, c, text.size() - from);
    return found == nullptr ? std::string_view::npos
                            : static_cast<std::size_t>(static_cast<const char*>(found) - text.data());
  } else {
    return text.find(c, from);
  }
}

// What a character of a line is to an endpoint: the ':' that ends its interface name, one that
// no name holds, one that ends an address. Looked up byte by byte: names are a few bytes long,
// shorter than a library search takes to start.
enum : unsigned char { kEndsAddress = 1, kNotInName = 2, kEndsName = 4 };

inline constexpr std::array<unsigned char, 0x100> kByteKinds = [] {
  std::array<unsigned char, 0x100> kinds{};
  for (const char c : {'/', '(', ')'}) kinds[static_cast<unsigned char>(c)] = kEndsAddress | kNotInName;
  for (const char c : {' ', '\t', '\n', '\v', '\f', '\r'}) kinds[static_cast<unsigned char>(c)] = kEndsAddress;
  kinds[':'] = kEndsName;
  return kinds;
}();

[[gnu::always_inline]] inline unsigned char kindOf(char c) noexcept { return kByteKinds[static_cast<unsigned char>(c)]; }
[[gnu::always_inline]] inline unsigned char kindOf(wchar_t c) noexcept {
  const auto code = static_cast<std::uint32_t>(c);
  return code < 0x80 ? kByteKinds[code] : 0;
}

// Where the interface name that starts at text[at] ends: at the first ':' or character that no
// name holds; text.size() when none follows.
[[gnu::always_inline]] inline std::size_t nameEnd(std::wstring_view text, std::size_t at) noexcept {
  while (at < text.size() && !(kindOf(text[at]) & (kEndsName | kNotInName))) ++at;
  return at;
}
// The bytes eight at a time, each word tested for the four bytes at once ('(' and ')' differ in
// their lowest bit alone): a name is mostly shorter than a word. The lowest byte a test marks is
// exact (its borrow goes up only), and on a little-endian machine that is the first.
[[gnu::always_inline]] inline std::size_t nameEnd(std::string_view text, std::size_t at) noexcept {
  if constexpr (std::endian::native == std::endian::little) {
    constexpr std::uint64_t kOnes = 0x0101010101010101u;
    constexpr std::uint64_t kHighs = 0x8080808080808080u;
    const auto marks = [](std::uint64_t word, char c) {
      const std::uint64_t x = word ^ (kOnes * static_cast<unsigned char>(c));
      return (x - kOnes) & ~x & kHighs;
    };
    for (; at + 8 <= text.size(); at += 8) {
      std::uint64_t word;
      std::memcpy(&word, text.data() + at, sizeof word);
      const std::uint64_t found = marks(word, ':') | marks(word | kOnes, ')') | marks(word, '/');
      if (found != 0) return at + static_cast<std::size_t>(std::countr_zero(found)) / 8;
    }
  }
  while (at < text.size() && !(kindOf(text[at]) & (kEndsName | kNotInName))) ++at;
  return at;
}

}  // namespace cisco_endpoint_detail

// Reads "interface:address" of an endpoint that starts at text[at] into head. Returns where the
// address ends (at its port's '/', or whatever else ends it), or npos when there is no ':', the
// name holds a character no name holds, or the address is no address (isAddressField).
template <class Char>
[[gnu::always_inline]] inline std::size_t readCiscoEndpointHead(std::basic_string_view<Char> text, std::size_t at,
                                                                CiscoEndpointHead<Char>& head) noexcept {
  using namespace cisco_endpoint_detail;
  constexpr std::size_t npos = std::basic_string_view<Char>::npos;
  const std::size_t colon = nameEnd(text, at);
  if (colon == text.size() || !(kindOf(text[colon]) & kEndsName)) return npos;
  std::size_t first = colon + 1;
  while (first < text.size() && isScanSpace(text[first])) ++first;
  // The address is the start of the rest that is one, when what follows it ends an address: any
  // other character would belong to it, and make it none.
  const std::size_t length = addressFieldLength(std::basic_string_view<Char>(text.data() + first, text.size() - first));
  const std::size_t end = first + length;
  if (length == 0 || (end < text.size() && !(kindOf(text[end]) & kEndsAddress))) return npos;
  head.interfaceName = std::basic_string_view<Char>(text.data() + at, colon - at);
  head.address = std::basic_string_view<Char>(text.data() + first, length);
  return end;
}

// Passes over the identity groups that start at text[at]: each a '(' after optional blanks, up
// to the next ')'. Returns where the last one ends (before the blanks that follow it; at itself
// when there is none), or npos when a group is not closed.
template <class Char>
[[gnu::always_inline]] inline std::size_t skipCiscoIdentityGroups(std::basic_string_view<Char> text,
                                                                   std::size_t at) noexcept {
  for (;;) {
    std::size_t open = at;
    while (open < text.size() && isScanSpace(text[open])) ++open;
    if (open >= text.size() || text[open] != Char('(')) return at;
    const std::size_t close = cisco_endpoint_detail::find(text, Char(')'), open + 1);
    if (close == std::basic_string_view<Char>::npos) return close;
    at = close + 1;
  }
}

// Whether what follows a Built message's "to" endpoint, from text[at] on, holds whole identity
// groups (its mapped address in parentheses reads as one): each closed, none inside another. Other
// text may follow them (flags, an idle time) and is not read, but a parenthesis in it belongs to
// a group that is not whole. Such a group damages the Built message as it damages the Teardown
// that holds it behind the same endpoint; read in one and not the other, the connection would
// open and its Teardown never close it.
template <class Char>
[[gnu::always_inline]] inline bool hasWholeCiscoIdentityGroups(std::basic_string_view<Char> text,
                                                               std::size_t at) noexcept {
  at = skipCiscoIdentityGroups(text, at);
  if (at == std::basic_string_view<Char>::npos) return false;
  for (; at < text.size(); ++at)
    if (text[at] == Char('(') || text[at] == Char(')')) return false;
  return true;
}

}  // namespace orvane
