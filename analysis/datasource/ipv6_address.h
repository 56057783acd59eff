// IPv6 addresses in their text forms, as firewall logs write them: up to eight groups of one to
// four hexadecimal digits separated by ':', one "::" standing for the zero groups left out, the
// last two groups possibly written as a dotted IPv4 address ("::ffff:192.0.2.1"). No zone
// ("fe80::1%eth0"), brackets or prefix length: a text holding one is no address here.
//
// Stateless; safe on any thread.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace orvane {

// The eight 16-bit groups, the first written first.
using IPv6Groups = std::array<std::uint16_t, 8>;

// Reads text, which must be one whole address; false (groups unchanged) for anything else.
bool tryParseIPv6(std::string_view text, IPv6Groups& groups) noexcept;
bool tryParseIPv6(std::wstring_view text, IPv6Groups& groups) noexcept;

// The address in the text form RFC 5952 recommends: lowercase groups without leading zeros, the
// longest run of two or more zero groups (the first of equally long ones) as "::", an
// IPv4-mapped address with its dotted tail ("::ffff:192.0.2.1").
std::wstring formatIPv6(const IPv6Groups& groups);

// The IPv4 address (as ipv4_address.h numbers it) that an IPv4-mapped IPv6 address stands for,
// in any of its text forms ("::ffff:10.0.0.5", "::FFFF:a00:5", "0:0:0:0:0:ffff:10.0.0.5"):
// the same host, which the firewall wrote in its IPv6 form. False, address unchanged, for any
// other text.
bool tryParseMappedIPv4(std::string_view text, std::uint32_t& address) noexcept;
bool tryParseMappedIPv4(std::wstring_view text, std::uint32_t& address) noexcept;

}  // namespace orvane
