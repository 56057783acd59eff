// IPv4 addresses as unsigned 32-bit numbers, first dotted part in the most significant byte
// (10.1.2.3 is 0x0A010203). The number 0 also stands for "no address".
//
// Stateless; safe on any thread.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace orvane {

// Reads a dotted address "a.b.c.d" (decimal parts 0-255, leading blanks allowed). Text after
// the fourth part is ignored, so "10.0.0.1:80" gives 10.0.0.1. Returns false, leaving address
// unchanged, when the text does not start with such an address (host names, "10.0.0",
// "10.0.0.256", ""). Code that treats "no address" as a case of its own (a log field that may
// hold a host name) uses this form.
bool tryParseIPv4(std::wstring_view text, std::uint32_t& address);
// The same over the UTF-8 bytes of a text (a log field not yet decoded): every byte of an
// address is ASCII, so the result is that of the decoded text.
bool tryParseIPv4(std::string_view text, std::uint32_t& address);

// The text is one dotted address and nothing else ("10.0.0.1", each part one to three digits):
// the form an address field or the tail of an IPv6 address holds. False, address unchanged,
// for anything else ("10.0.0.1:80", " 10.0.0.1", "10.0.0.0001").
bool tryParseWholeIPv4(std::wstring_view text, std::uint32_t& address);
bool tryParseWholeIPv4(std::string_view text, std::uint32_t& address);

// As tryParseIPv4, but a text that is no address throws ParseError
// "Invalid IPv4 address: <text>": a mistyped address must never become 0.0.0.0.
std::uint32_t parseIPv4(std::wstring_view text);

// "a.b.c.d" of the four bytes, most significant first.
std::wstring formatIPv4(std::uint32_t address);

// A range of addresses (first..second, inclusive) or an address with its network mask
// (first = address, second = mask), depending on the list that holds it.
struct IPv4Pair {
  std::uint32_t first = 0;
  std::uint32_t second = 0;

  std::wstring firstText() const { return formatIPv4(first); }
  std::wstring secondText() const { return formatIPv4(second); }
  // Store the parsed address and return it; a text that is no address throws as parseIPv4
  // does and leaves the pair unchanged.
  std::uint32_t setFirst(std::wstring_view text) { return first = parseIPv4(text); }
  std::uint32_t setSecond(std::wstring_view text) { return second = parseIPv4(text); }

  friend bool operator==(const IPv4Pair&, const IPv4Pair&) = default;
};

}  // namespace orvane
