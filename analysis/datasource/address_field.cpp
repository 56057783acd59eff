#include "analysis/datasource/address_field.h"

#include <array>
#include <cstddef>
#include <type_traits>

namespace orvane {
namespace {

template <class Char>
constexpr bool isDigit(Char c) noexcept {
  return c >= Char('0') && c <= Char('9');
}

template <class Char>
constexpr bool isHexDigit(Char c) noexcept {
  return isDigit(c) || (c >= Char('a') && c <= Char('f')) || (c >= Char('A') && c <= Char('F'));
}

template <class Char>
constexpr bool isLetter(Char c) noexcept {
  return (c >= Char('a') && c <= Char('z')) || (c >= Char('A') && c <= Char('Z'));
}

// A dotted IPv4 address, four decimal parts of one to three digits up to 255.
template <class Char>
bool isIPv4(std::basic_string_view<Char> text) noexcept {
  int parts = 0;
  std::size_t i = 0;
  while (parts < 4) {
    int value = 0;
    std::size_t digits = 0;
    for (; i < text.size() && isDigit(text[i]) && digits < 4; ++i, ++digits) value = value * 10 + (text[i] - Char('0'));
    if (digits == 0 || digits > 3 || value > 255) return false;
    ++parts;
    if (parts < 4) {
      if (i >= text.size() || text[i] != Char('.')) return false;
      ++i;
    }
  }
  return i == text.size();
}

// An IPv6 address: up to eight groups of one to four hexadecimal digits separated by ':', one
// "::" standing for the groups left out, the last two groups possibly written as an IPv4
// address.
template <class Char>
bool isIPv6(std::basic_string_view<Char> text) noexcept {
  if (text.size() < 2) return false;
  std::size_t groups = 0;
  bool elided = false;
  std::size_t i = 0;
  if (text[0] == Char(':')) {
    if (text[1] != Char(':')) return false;
    elided = true;
    i = 2;
    if (i == text.size()) return true;  // "::"
  }
  for (;;) {
    std::size_t end = i;
    while (end < text.size() && isHexDigit(text[end])) ++end;
    if (end < text.size() && text[end] == Char('.')) {
      // The IPv4 tail counts as two groups and ends the address.
      return isIPv4(text.substr(i)) && (elided ? groups + 2 <= 7 : groups + 2 == 8);
    }
    if (end == i || end - i > 4) return false;
    ++groups;
    if (end == text.size()) break;
    if (text[end] != Char(':')) return false;
    i = end + 1;
    if (i < text.size() && text[i] == Char(':')) {
      if (elided) return false;
      elided = true;
      ++i;
      if (i == text.size()) break;
    } else if (i == text.size()) {
      return false;  // a single ':' at the end
    }
  }
  return elided ? groups <= 7 : groups == 8;
}

// Beyond ASCII: a UTF-8 lead or continuation byte, or a wide character from U+0080 on.
template <class Char>
bool isBeyondAscii(Char c) noexcept {
  return static_cast<std::make_unsigned_t<Char>>(c) >= 0x80;
}

// What a character is in a host name: a letter or digit, or any character beyond ASCII, may
// stand anywhere; '-', '_' and '.' anywhere but first. The readers ask of every address field
// of every line, so each byte is one look-up.
enum class InName : unsigned char { No, NotFirst, Anywhere };

constexpr std::array<InName, 0x100> kByteInName = [] {
  std::array<InName, 0x100> table{};
  for (int c = 0; c < 0x100; ++c) {
    if (isLetter(c) || isDigit(c) || c >= 0x80)
      table[static_cast<std::size_t>(c)] = InName::Anywhere;
    else if (c == '-' || c == '_' || c == '.')
      table[static_cast<std::size_t>(c)] = InName::NotFirst;
  }
  return table;
}();

InName inName(char c) noexcept { return kByteInName[static_cast<unsigned char>(c)]; }
InName inName(wchar_t c) noexcept {
  return isBeyondAscii(c) ? InName::Anywhere : kByteInName[static_cast<std::size_t>(c)];
}

template <class Char>
bool isHostName(std::basic_string_view<Char> text) noexcept {
  if (text.empty() || inName(text[0]) != InName::Anywhere) return false;
  for (const Char c : text)
    if (inName(c) == InName::No) return false;
  return true;
}

template <class Char>
bool isAddress(std::basic_string_view<Char> text) noexcept {
  // A host name's characters include every IPv4 address's; only an IPv6 address needs its own test.
  return isHostName(text) || isIPv6(text);
}

}  // namespace

bool isAddressField(std::string_view text) noexcept { return isAddress(text); }
bool isAddressField(std::wstring_view text) noexcept { return isAddress(text); }

}  // namespace orvane
