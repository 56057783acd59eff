#include "analysis/streams/smeared_pattern.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <stdexcept>

#include "analysis/base/text_utilities.h"

namespace orvane {

namespace {

constexpr double kMaxRelativeIntervalDifference = 0.02;

double relativeDifference(std::int32_t a, std::int32_t b) {
  if (a == b) return 0.0;
  const double da = a, db = b;
  return std::fabs(da - db) / std::max(std::fabs(da), std::fabs(db));
}

}  // namespace

void chain_key::seal() noexcept {
  // The numbers are often small and close together (ports, octets, buckets): each is spread by
  // its own odd multiplier and the sum is finished with one mixing round.
  std::uint64_t h = static_cast<std::uint64_t>(fixed) * 0x9e3779b97f4a7c15ull +
                    static_cast<std::uint64_t>(value) * 0xc2b2ae3d27d4eb4full +
                    static_cast<std::uint64_t>(bucket) * 0x165667b19e3779f9ull;
  h = (h ^ (h >> 29)) * 0xbf58476d1ce4e5b9ull;
  hash = h ^ (h >> 32);
}

std::optional<std::int32_t> smeared_pattern::continuation(const scan_row& row,
                                                          const smeared_chain& chain) const {
  if (!row.hasAddressAndPort || !sameFixedPart(row, chain)) return std::nullopt;
  const std::int32_t gap = DateDiff(kIntervalSeconds, chain.lastTime, row.time);
  if (gap == 0) return std::nullopt;
  const bool hasTwo = chain.members.size() > 1;
  if (hasTwo && relativeDifference(*chain.interval, gap) > kMaxRelativeIntervalDifference) {
    return std::nullopt;
  }
  const std::optional<std::int32_t> value = varyingValue(row);
  if (!value) return std::nullopt;
  const std::int64_t delta = static_cast<std::int64_t>(*value) - chain.last;
  if (hasTwo ? delta != chain.step : (delta != -1 && delta != 1)) return std::nullopt;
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
  chain->first = chain->last = row.port;
  return chain;
}

bool portscan_pattern::sameFixedPart(const scan_row& row, const smeared_chain& chain) const {
  return row.address == chain.address;
}

std::optional<std::int32_t> portscan_pattern::varyingValue(const scan_row& row) const {
  return row.port;
}

std::wstring portscan_pattern::describe(const smeared_chain& chain) const {
  return L"Same " + addressColumn_ + L"(" + chain.address + L") was probed at " + portColumn_ +
         L" values from " + formatString(L"%ld to %ld", long{chain.first}, long{chain.last}) +
         L" with the same interval of " + formatString(L"%ld", long{chain.interval.value_or(0)}) +
         L" seconds";
}

bool portscan_pattern::rowKey(const scan_row& row, chain_key& key, std::int32_t& value) const {
  if (!row.hasAddressAndPort) return false;
  key.fixed = static_cast<std::int64_t>(row.addressHash);
  value = row.port;
  return true;
}

void portscan_pattern::chainKey(const smeared_chain& chain, chain_key& key) const {
  key.fixed = static_cast<std::int64_t>(chain.addressHash);
}

// Address scans ----------------------------------------------------------------------------

ipscan_pattern::ipscan_pattern(std::wstring addressColumn, int position, std::wstring portColumn)
    : smeared_pattern(std::move(addressColumn), std::move(portColumn)), position_(position) {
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
  chain->first = chain->last = octetAt(row.ipv4, position_);
  return chain;
}

bool ipscan_pattern::sameFixedPart(const scan_row& row, const smeared_chain& chain) const {
  return row.port == chain.port;
}

std::optional<std::int32_t> ipscan_pattern::varyingValue(const scan_row& row) const {
  if (!row.isIPv4) return std::nullopt;
  return octetAt(row.ipv4, position_);
}

std::wstring ipscan_pattern::describe(const smeared_chain& chain) const {
  // The first probe's numbers stand for the fixed positions, which the chain never compared.
  std::wstring range;
  for (int p = 0; p < 4; ++p) {
    if (p > 0) range += L".";
    if (p == position_) {
      range += formatString(L"[%d-%d]", chain.first, chain.last);
    } else {
      range += formatString(L"%d", octetAt(chain.firstIPv4, p));
    }
  }
  return L"Same " + portColumn_ + formatString(L"(%ld)", long{chain.port}) + L" was probed at " +
         addressColumn_ + L" " + range + L" with time interval of " +
         formatString(L"%ld", long{chain.interval.value_or(0)}) + L" seconds";
}

bool ipscan_pattern::rowKey(const scan_row& row, chain_key& key, std::int32_t& value) const {
  if (!row.hasAddressAndPort || !row.isIPv4) return false;
  key.fixed = row.port;
  value = octetAt(row.ipv4, position_);
  return true;
}

void ipscan_pattern::chainKey(const smeared_chain& chain, chain_key& key) const {
  key.fixed = chain.port;
}

}  // namespace orvane
