// The trusted and excluded address lists of a firewall-log data source, and the test that
// decides whether an address or host name lies inside the protected network.
//
// The user edits both lists in the trusted-interface dialog ("Trusted IP Addresses",
// "Excluded IP Addresses"); the family configuration stores them. Every interpreted log source
// keeps its own copy of the data source's checker.
//
// Value types; one thread at a time.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/datasource/ipv4_address.h"
#include "analysis/datasource/ipv6_address.h"

namespace orvane {

struct DnsNameEntry {
  std::wstring name;

  std::wstring text() const { return name; }
  friend bool operator==(const DnsNameEntry&, const DnsNameEntry&) = default;
};

// A list of address ranges, addresses with masks and host names. The enable flags, display
// names and column names are settings of the configuration pages; the address tests use every
// entry present whatever the flags say.
struct IPMatchList {
  std::vector<IPv4Pair> ipEntries;          // first..second inclusive
  std::vector<IPv4Pair> ipWithMaskEntries;  // (address AND second) == first
  std::vector<DnsNameEntry> dnsNameEntries;
  std::int32_t ipEntryEnabled = 1;
  std::int32_t ipWithMaskEntryEnabled = 1;
  std::int32_t dnsNameEntryEnabled = 1;
  std::wstring ipEntryName;
  std::wstring ipWithMaskEntryName;
  std::wstring dnsNameEntryName;
  std::wstring ipEntryColumnName;
  std::wstring ipWithMaskEntryColumnName;
  std::wstring dnsNameEntryColumnName;

  // Empties the three entry lists; flags and names stay.
  void clearEntries();
  // True when address lies in a range or matches an address with mask.
  bool matchesAddress(std::uint32_t address) const;
  // True when name equals a host name ignoring case (whole names).
  bool matchesHostName(const std::wstring& name) const;
  // The same for a name given as ASCII bytes (each byte one character).
  bool matchesHostName(std::string_view asciiName) const;
  bool hasEntries() const;

  friend bool operator==(const IPMatchList&, const IPMatchList&) = default;
};

namespace InterfaceChecker {

class CInterfaceChecker {
 public:
  CInterfaceChecker() = default;
  CInterfaceChecker(const CInterfaceChecker&) = default;
  CInterfaceChecker& operator=(const CInterfaceChecker&) = default;
  virtual ~CInterfaceChecker() = default;

  // Whether text (a dotted address, else a host name) is trusted. notExcluded is set true
  // only when it is trusted and not excluded; an address counts as inside the protected
  // network when this returns true and notExcluded is true. An IPv4-mapped IPv6 address
  // ("::ffff:10.0.0.5") is tested as the IPv4 address it stands for. A text that is no whole
  // address other than 0.0.0.0 is tested as a host name; 0.0.0.0 also stands for "no address"
  // and is tested as a host name too.
  bool isTrusted(const std::wstring& text, bool& notExcluded) const;
  // The same for a text given as its UTF-8 bytes (a log field not yet decoded); decodes only
  // bytes that are not all ASCII.
  bool isTrusted(std::string_view bytes, bool& notExcluded) const;
  // False for 0; otherwise true when the address lies in a range or matches an address with
  // mask of `excluded`. Host names of `excluded` play no part.
  bool isExcluded(std::uint32_t address) const;
  // True when `trusted` has any entry.
  bool hasTrustedEntries() const { return trusted.hasEntries(); }

  IPMatchList trusted;
  IPMatchList excluded;
};

}  // namespace InterfaceChecker

using InterfaceChecker::CInterfaceChecker;

// The IPv4 address text stands for where the lists test it as an address, against their ranges
// and masks: a dotted address, or an IPv4-mapped IPv6 one, other than 0.0.0.0, the whole text.
// False for any other text (a host name, another IPv6 address, which the IPv4 lists cannot
// hold): of such a text isTrusted's "no" says only that no host-name entry names it, not that
// it lies outside. A name that starts like an address ("10.0.0.9.example", "8.8.8.8-gw") is a
// name: read as its first four numbers it would be placed where the address lies.
// Inline: the readers ask for every row's addresses.
template <class Text>
inline bool ipv4AddressOfText(Text text, std::uint32_t& address) {
  std::uint32_t read = 0;
  if (!(tryParseWholeIPv4(text, read) || tryParseMappedIPv4(text, read)) || read == 0) return false;
  address = read;
  return true;
}
inline bool ipv4AddressOf(std::wstring_view text, std::uint32_t& address) { return ipv4AddressOfText(text, address); }
inline bool ipv4AddressOf(std::string_view text, std::uint32_t& address) { return ipv4AddressOfText(text, address); }

// Direction codes of the interpreted firewall sources.
constexpr std::int32_t kDirectionInbound = 0;
constexpr std::int32_t kDirectionOutbound = 1;
constexpr std::int32_t kDirectionUndefined = -1;

// "inbound" for 0, "outbound" for 1, "undefined" for any other code.
std::wstring directionName(std::int32_t code);
std::wstring_view directionText(std::int32_t code) noexcept;

}  // namespace orvane
