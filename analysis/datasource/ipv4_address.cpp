#include "analysis/datasource/ipv4_address.h"

#include <cstdio>
#include <stdexcept>

#include "analysis/base/parse_error.h"
#include "platform/oleaut/utf8.h"

namespace orvane {
namespace {

// Reads one decimal part 0-255 at pos, taking every digit there; false when there is no digit
// or the value is larger (a part above 255 must not carry into its neighbour). Whole: at most
// three digits.
template <bool Whole, class Char>
bool readPart(std::basic_string_view<Char> text, std::size_t& pos, std::uint32_t& part) {
  const std::size_t start = pos;
  std::uint32_t value = 0;
  while (pos < text.size() && text[pos] >= Char('0') && text[pos] <= Char('9')) {
    value = value * 10 + static_cast<std::uint32_t>(text[pos] - Char('0'));
    if (value > 255) return false;
    if constexpr (Whole) {
      if (pos - start == 3) return false;
    }
    ++pos;
  }
  part = value;
  return pos > start;
}

// Whole: the text is the address and nothing else, no blank before it.
template <bool Whole, class Char>
bool parseDotted(std::basic_string_view<Char> text, std::uint32_t& address) {
  std::size_t pos = 0;
  if constexpr (!Whole) {
    while (pos < text.size() && (text[pos] == Char(' ') || text[pos] == Char('\t'))) ++pos;
  }
  std::uint32_t result = 0;
  for (int i = 0; i < 4; ++i) {
    if (i > 0) {
      if (pos >= text.size() || text[pos] != Char('.')) return false;
      ++pos;
    }
    std::uint32_t part = 0;
    if (!readPart<Whole>(text, pos, part)) return false;
    result = (result << 8) | part;
  }
  if constexpr (Whole) {
    if (pos != text.size()) return false;
  }
  address = result;
  return true;
}

}  // namespace

bool tryParseIPv4(std::wstring_view text, std::uint32_t& address) { return parseDotted<false>(text, address); }

bool tryParseIPv4(std::string_view text, std::uint32_t& address) { return parseDotted<false>(text, address); }

bool tryParseWholeIPv4(std::wstring_view text, std::uint32_t& address) { return parseDotted<true>(text, address); }

bool tryParseWholeIPv4(std::string_view text, std::uint32_t& address) { return parseDotted<true>(text, address); }

std::uint32_t parseIPv4(std::wstring_view text) {
  std::uint32_t address = 0;
  if (!tryParseIPv4(text, address))
    throw ParseError("Invalid IPv4 address: " + toUtf8(text));
  return address;
}

std::wstring formatIPv4(std::uint32_t address) {
  char text[16];
  std::snprintf(text, sizeof text, "%u.%u.%u.%u", address >> 24, (address >> 16) & 0xFF,
                (address >> 8) & 0xFF, address & 0xFF);
  return std::wstring(text, text + std::char_traits<char>::length(text));
}

}  // namespace orvane
