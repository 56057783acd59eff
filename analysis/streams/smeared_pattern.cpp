/*
 * Finds slow scans as chains of probes. Each pattern holds one part of a row fixed (the address
 * for port scans, the port for address scans) and lets one value vary. start opens a chain on a
 * single row, continuation decides whether a later row extends the chain by one step at a steady
 * time gap, and describe renders a chain as text. rowKey and chainKey fill a chain_key's fixed
 * part the same way for rows and chains, and seal mixes the key into its hash. readScanAddress
 * parses the address once per row, so the patterns read ready numbers.
 */
#include "analysis/streams/smeared_pattern.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <stdexcept>

#include "analysis/base/text_utilities.h"
#include "analysis/datasource/ipv4_address.h"

namespace orvane {

namespace {

// Gaps within 2% of the chain's interval count as equal. With an interval of 60, a gap of 61 gives
// 1/61 ≈ 0.016 and is kept, while a gap of 62 gives 2/62 ≈ 0.032 and is refused.
constexpr double kMaxRelativeIntervalDifference = 0.02;

// Dividing by the larger magnitude makes the measure symmetric in a and b.
double relativeDifference(std::int32_t a, std::int32_t b) {
  // The equality test comes first, so two zeros never reach the division.
  if (a == b) return 0.0;
  const double da = a, db = b;
  return std::fabs(da - db) / std::max(std::fabs(da), std::fabs(db));
}

}  // namespace

void chain_key::seal() noexcept {
  // The numbers are often small and close together (ports, octets, buckets): each is spread by
  // its own odd multiplier and the sum is finished with one mixing round.
  // The upper half of an IPv6 address adds its own.
  std::uint64_t h = static_cast<std::uint64_t>(fixed) * 0x9e3779b97f4a7c15ull +
                    static_cast<std::uint64_t>(value) * 0xc2b2ae3d27d4eb4full +
                    static_cast<std::uint64_t>(value >> 64) * 0xd6e8feb86659fd93ull +
                    static_cast<std::uint64_t>(bucket) * 0x165667b19e3779f9ull;
  // Folding the high bits down before and after the multiply lets every bit of the sum reach the
  // low bits of the hash.
  h = (h ^ (h >> 29)) * 0xbf58476d1ce4e5b9ull;
  hash = h ^ (h >> 32);
}

std::optional<scan_value> smeared_pattern::continuation(const scan_row& row,
                                                        const smeared_chain& chain) const {
  // A row with no address and port, or with a different fixed part, can never extend this chain.
  if (!row.hasAddressAndPort || !sameFixedPart(row, chain)) return std::nullopt;
  const std::int32_t gap = DateDiff(kIntervalSeconds, chain.lastTime, row.time);
  // A zero gap is refused, so two rows with no time between them never join one chain.
  if (gap == 0) return std::nullopt;
  const bool hasTwo = chain.members.size() > 1;
  // A one-member chain has no interval to match yet, so any nonzero gap passes here. From the
  // second member on, the gap must stay within 2% of the interval.
  if (hasTwo && relativeDifference(*chain.interval, gap) > kMaxRelativeIntervalDifference) {
    return std::nullopt;
  }
  const std::optional<scan_value> value = varyingValue(row);
  if (!value) return std::nullopt;
  const bool next = *value == chain.last + 1, previous = *value == chain.last - 1;
  // A one-member chain may move up or down by one. After that the sign of step fixes the
  // direction: with last at 80, a row of 81 extends a chain whose step is positive, and 79 extends
  // any other.
  if (hasTwo ? !(chain.step > 0 ? next : previous) : !(next || previous)) return std::nullopt;
  return value;
}

// Port scans -------------------------------------------------------------------------------

std::unique_ptr<smeared_chain> portscan_pattern::start(const scan_row& row,
                                                       std::int32_t recordId) const {
  if (!row.hasAddressAndPort) return nullptr;
  auto chain = std::make_unique<smeared_chain>();
  chain->members.push_back(recordId);
  chain->firstTime = chain->lastTime = row.time;
  chain->address = row.address;
  chain->addressHash = row.addressHash;
  chain->first = chain->last = scanValueOf(row.port);
  return chain;
}

bool portscan_pattern::sameFixedPart(const scan_row& row, const smeared_chain& chain) const {
  return row.address == chain.address;
}

std::optional<scan_value> portscan_pattern::varyingValue(const scan_row& row) const {
  return scanValueOf(row.port);
}

std::wstring portscan_pattern::describe(const smeared_chain& chain) const {
  return L"Same " + addressColumn_ + L"(" + chain.address + L") was probed at " + portColumn_ +
         L" values from " + formatString(L"%ld to %ld", long{numberOf(chain.first)}, long{numberOf(chain.last)}) +
         L" with the same interval of " + formatString(L"%ld", long{chain.interval.value_or(0)}) +
         L" seconds";
}

bool portscan_pattern::rowKey(const scan_row& row, chain_key& key, scan_value& value) const {
  if (!row.hasAddressAndPort) return false;
  // The hash only narrows which chains a row meets; continuation still compares the full address
  // text.
  key.fixed = static_cast<std::int64_t>(row.addressHash);
  value = scanValueOf(row.port);
  return true;
}

void portscan_pattern::chainKey(const smeared_chain& chain, chain_key& key) const {
  key.fixed = static_cast<std::int64_t>(chain.addressHash);
}

// Address scans ----------------------------------------------------------------------------

ipscan_pattern::ipscan_pattern(std::wstring addressColumn, int position, std::wstring portColumn)
    : smeared_pattern(std::move(addressColumn), std::move(portColumn)), position_(position) {
  // octetAt reads one of an IPv4 address's four octets, so only positions 0 to 3 can vary.
  if (position < 0 || position > 3) {
    throw std::invalid_argument("The varying part of an IPv4 address is at position 0 to 3");
  }
}

std::unique_ptr<smeared_chain> ipscan_pattern::start(const scan_row& row,
                                                     std::int32_t recordId) const {
  if (!row.hasAddressAndPort || !row.isIPv4) return nullptr;
  auto chain = std::make_unique<smeared_chain>();
  chain->members.push_back(recordId);
  chain->firstTime = chain->lastTime = row.time;
  chain->port = row.port;
  chain->firstIPv4 = row.ipv4;
  // Only the octet at position_ is compared as the chain grows; the whole first address is kept
  // for describe.
  chain->first = chain->last = scanValueOf(octetAt(row.ipv4, position_));
  return chain;
}

bool ipscan_pattern::sameFixedPart(const scan_row& row, const smeared_chain& chain) const {
  return row.port == chain.port;
}

std::optional<scan_value> ipscan_pattern::varyingValue(const scan_row& row) const {
  if (!row.isIPv4) return std::nullopt;
  return scanValueOf(octetAt(row.ipv4, position_));
}

std::wstring ipscan_pattern::describe(const smeared_chain& chain) const {
  // The first probe's numbers stand for the fixed positions, which the chain never compared.
  std::wstring range;
  for (int p = 0; p < 4; ++p) {
    if (p > 0) range += L".";
    if (p == position_) {
      range += formatString(L"[%d-%d]", numberOf(chain.first), numberOf(chain.last));
    } else {
      range += formatString(L"%d", octetAt(chain.firstIPv4, p));
    }
  }
  return L"Same " + portColumn_ + formatString(L"(%ld)", long{chain.port}) + L" was probed at " +
         addressColumn_ + L" " + range + L" with time interval of " +
         formatString(L"%ld", long{chain.interval.value_or(0)}) + L" seconds";
}

bool ipscan_pattern::rowKey(const scan_row& row, chain_key& key, scan_value& value) const {
  if (!row.hasAddressAndPort || !row.isIPv4) return false;
  key.fixed = row.port;
  value = scanValueOf(octetAt(row.ipv4, position_));
  return true;
}

void ipscan_pattern::chainKey(const smeared_chain& chain, chain_key& key) const {
  key.fixed = chain.port;
}

// IPv6 sweeps -------------------------------------------------------------------------------

namespace {

// Groups are shifted in from first to last, so the last group lands in the lowest 16 bits. An
// address one above another in its last group is then one above it as a number, which lets
// continuation's ±1 test work on IPv6 addresses.
scan_value numberOfGroups(const IPv6Groups& groups) {
  scan_value number = 0;
  for (const std::uint16_t group : groups) number = number << 16 | group;
  return number;
}

IPv6Groups groupsOfNumber(scan_value number) {
  IPv6Groups groups;
  // Reverses numberOfGroups by taking 16 bits at a time from the low end, filling the last group
  // first.
  for (std::size_t k = groups.size(); k-- > 0; number >>= 16) groups[k] = static_cast<std::uint16_t>(number & 0xFFFF);
  return groups;
}

}  // namespace

std::unique_ptr<smeared_chain> ipv6scan_pattern::start(const scan_row& row, std::int32_t recordId) const {
  if (!row.hasAddressAndPort || !row.isIPv6) return nullptr;
  auto chain = std::make_unique<smeared_chain>();
  chain->members.push_back(recordId);
  chain->firstTime = chain->lastTime = row.time;
  chain->port = row.port;
  // Unlike the IPv4 address scan, the whole address is the varying value here.
  chain->first = chain->last = row.ipv6;
  return chain;
}

bool ipv6scan_pattern::sameFixedPart(const scan_row& row, const smeared_chain& chain) const {
  return row.port == chain.port;
}

std::optional<scan_value> ipv6scan_pattern::varyingValue(const scan_row& row) const {
  if (!row.isIPv6) return std::nullopt;
  return row.ipv6;
}

std::wstring ipv6scan_pattern::describe(const smeared_chain& chain) const {
  return L"Same " + portColumn_ + formatString(L"(%ld)", long{chain.port}) + L" was probed at " + addressColumn_ +
         L" [" + formatIPv6(groupsOfNumber(chain.first)) + L"-" + formatIPv6(groupsOfNumber(chain.last)) +
         L"] with time interval of " + formatString(L"%ld", long{chain.interval.value_or(0)}) + L" seconds";
}

bool ipv6scan_pattern::rowKey(const scan_row& row, chain_key& key, scan_value& value) const {
  if (!row.hasAddressAndPort || !row.isIPv6) return false;
  key.fixed = row.port;
  value = row.ipv6;
  return true;
}

void ipv6scan_pattern::chainKey(const smeared_chain& chain, chain_key& key) const {
  key.fixed = chain.port;
}

// The engine's patterns and rows -------------------------------------------------------------

std::vector<std::unique_ptr<smeared_pattern>> slowScanPatterns(const std::wstring& addressColumn,
                                                               const std::wstring& portColumn) {
  // Builds six patterns: one port scan, one address scan for each octet position 0 to 3, and one
  // IPv6 sweep.
  std::vector<std::unique_ptr<smeared_pattern>> patterns;
  patterns.push_back(std::make_unique<portscan_pattern>(addressColumn, portColumn));
  for (int position = 0; position < 4; ++position)
    patterns.push_back(std::make_unique<ipscan_pattern>(addressColumn, position, portColumn));
  patterns.push_back(std::make_unique<ipv6scan_pattern>(addressColumn, portColumn));
  return patterns;
}

void readScanAddress(scan_row& row) {
  // IPv6 is tried only when the address is not a whole IPv4 address, so at most one flag is set,
  // and row.ipv6 is written only for IPv6 rows.
  row.isIPv4 = tryParseWholeIPv4(row.address, row.ipv4);
  IPv6Groups groups;
  row.isIPv6 = !row.isIPv4 && tryParseIPv6(row.address, groups);
  if (row.isIPv6) row.ipv6 = numberOfGroups(groups);
}

}  // namespace orvane
