// Slow-scan patterns and their chains. A chain is a series of probes that keeps one thing fixed
// and steps another by exactly one, at a constant time interval however long:
// - portscan_pattern: one address (compared as exact text) probed at successive ports;
// - ipscan_pattern: one port probed at addresses whose number at one position (0 to 3 of the
//   dotted IPv4 form) steps by one; the other three numbers are not compared;
// - ipv6scan_pattern: one port probed at IPv6 addresses that step by one as 128-bit numbers
//   (2001:db8::ff, 2001:db8::100, ...).
//
// The interval is fixed by the first two probes (their gap in whole seconds, never 0); every
// later gap may differ from it by a relative difference of at most 0.02. The step (-1 or +1) is
// fixed by the second probe as well.
//
// Values; one thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "analysis/base/date_time.h"
#include "analysis/datasource/ipv6_address.h"

namespace orvane {

// What a chain steps: a port, a number of a dotted address or a whole IPv6 address. Numbers of
// 32 bits are held sign-extended; neighbours differ by one modulo 2^128, which for them is the
// difference of the numbers themselves.
using scan_value = unsigned __int128;

inline scan_value scanValueOf(std::int32_t number) noexcept { return static_cast<scan_value>(number); }
// The 32-bit number a value of a port or an address octet holds.
inline std::int32_t numberOf(scan_value value) noexcept {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(value));
}

// The values of one row as the patterns read them, converted once per row.
struct scan_row {
  DateTime time;
  // Null (or missing) address or port: the row starts and continues no chain.
  bool hasAddressAndPort = false;
  std::wstring address;
  std::int32_t port = 0;
  // The address read as dotted IPv4; false for text that is not four numbers 0-255 and nothing
  // else (such a row takes part in port scans, and in IPv6 sweeps when it is an IPv6 address).
  bool isIPv4 = false;
  std::uint32_t ipv4 = 0;
  // The address read as a whole IPv6 address, the first group highest; false for other text.
  bool isIPv6 = false;
  scan_value ipv6 = 0;
  // std::hash of the address text.
  std::uint64_t addressHash = 0;
};

// The number at a position (0: first) of a dotted IPv4 address held as a 32-bit number.
inline std::int32_t octetAt(std::uint32_t address, int position) {
  return static_cast<std::int32_t>((address >> (8 * (3 - position))) & 0xFFu);
}

// The part of a probe that a chain keeps fixed, the varying value and a time bucket: the engine's index of the chains that
// rows may continue is keyed by it (see smeared_recognizer.cpp).
struct chain_key {
  // The port of an address scan, or a hash of the address text of a port scan (two addresses
  // of one hash only make the engine test a chain that the exact comparison then refuses).
  std::int64_t fixed = 0;
  scan_value value = 0;
  std::int64_t bucket = 0;
  // The hash of the three, kept so that the index never computes it twice; set by seal() after
  // the fields are set.
  std::uint64_t hash = 0;

  void seal() noexcept;
  friend bool operator==(const chain_key& a, const chain_key& b) noexcept {
    return a.hash == b.hash && a.fixed == b.fixed && a.value == b.value && a.bucket == b.bucket;
  }
};

struct chain_key_hash {
  std::size_t operator()(const chain_key& key) const noexcept { return static_cast<std::size_t>(key.hash); }
};

struct smeared_chain {
  // Record ids of the probes in joining order.
  std::vector<std::int32_t> members;
  DateTime firstTime;
  DateTime lastTime;
  // Gap between the first two probes in seconds; unset while the chain has one member.
  std::optional<std::int32_t> interval;
  // Port scan: the first probe's address text and its hash (address scans compare and report
  // the address as a number, so they leave the text empty).
  std::wstring address;
  std::uint64_t addressHash = 0;
  // Port scan: the first port. Address scan: the first probe's number at the pattern's position,
  // or its whole IPv6 address.
  scan_value first = 0;
  // Address scan: the probed port and the first probe's address as a number.
  std::int32_t port = 0;
  std::uint32_t firstIPv4 = 0;
  // 0 while the chain has one member, then -1 or +1.
  std::int32_t step = 0;
  // The latest probe's port (port scan), number at the position or IPv6 address (address scan).
  scan_value last = 0;

  // Bookkeeping of the engine's index: the keys the chain is kept under, each with the chain's
  // place in that key's list (empty while it is not indexed).
  struct index_ref {
    chain_key key;
    std::size_t slot = 0;
  };
  std::vector<index_ref> indexRefs;
};

class smeared_pattern {
 public:
  smeared_pattern(std::wstring addressColumn, std::wstring portColumn)
      : addressColumn_(std::move(addressColumn)), portColumn_(std::move(portColumn)) {}
  virtual ~smeared_pattern() = default;

  // The chain the row starts (record id given), or none when the row cannot start one.
  virtual std::unique_ptr<smeared_chain> start(const scan_row& row, std::int32_t recordId) const = 0;
  // Whether the row continues the chain; when it does, the row is appended (the record id is
  // asked for only then, so a conversion failure comes before anything changes).
  template <class RecordId>
  bool extend(const scan_row& row, smeared_chain& chain, RecordId&& recordId) const {
    const std::optional<scan_value> value = continuation(row, chain);
    if (!value) return false;
    const std::int32_t id = recordId();
    if (chain.members.size() == 1) {
      chain.step = *value == chain.last + 1 ? 1 : -1;
      chain.interval = DateDiff(kIntervalSeconds, chain.lastTime, row.time);
    }
    chain.members.push_back(id);
    chain.lastTime = row.time;
    chain.last = *value;
    return true;
  }
  // The sentence that reports the chain.
  virtual std::wstring describe(const smeared_chain& chain) const = 0;

  // The row's fixed part (fixed of the key) and varying value; false when the row can neither
  // start nor continue a chain of this pattern.
  virtual bool rowKey(const scan_row& row, chain_key& key, scan_value& value) const = 0;
  // The chain's fixed part (fixed of the key).
  virtual void chainKey(const smeared_chain& chain, chain_key& key) const = 0;

 protected:
  // The varying value of the row when it continues the chain, else none.
  std::optional<scan_value> continuation(const scan_row& row, const smeared_chain& chain) const;
  virtual bool sameFixedPart(const scan_row& row, const smeared_chain& chain) const = 0;
  virtual std::optional<scan_value> varyingValue(const scan_row& row) const = 0;

  std::wstring addressColumn_;
  std::wstring portColumn_;
};

class portscan_pattern final : public smeared_pattern {
 public:
  using smeared_pattern::smeared_pattern;
  std::unique_ptr<smeared_chain> start(const scan_row& row, std::int32_t recordId) const override;
  // "Same <address column>(<address>) was probed at <port column> values from <first> to <last>
  // with the same interval of <interval> seconds"
  std::wstring describe(const smeared_chain& chain) const override;
  bool rowKey(const scan_row& row, chain_key& key, scan_value& value) const override;
  void chainKey(const smeared_chain& chain, chain_key& key) const override;

 private:
  bool sameFixedPart(const scan_row& row, const smeared_chain& chain) const override;
  std::optional<scan_value> varyingValue(const scan_row& row) const override;
};

class ipscan_pattern final : public smeared_pattern {
 public:
  // position: 0 to 3, the number of the dotted address that varies.
  ipscan_pattern(std::wstring addressColumn, int position, std::wstring portColumn);
  std::unique_ptr<smeared_chain> start(const scan_row& row, std::int32_t recordId) const override;
  // "Same <port column>(<port>) was probed at <address column> 10.0.0.[5-9] with time interval
  // of <interval> seconds", the range at the pattern's position, first number first.
  std::wstring describe(const smeared_chain& chain) const override;
  bool rowKey(const scan_row& row, chain_key& key, scan_value& value) const override;
  void chainKey(const smeared_chain& chain, chain_key& key) const override;
  int position() const noexcept { return position_; }

 private:
  bool sameFixedPart(const scan_row& row, const smeared_chain& chain) const override;
  std::optional<scan_value> varyingValue(const scan_row& row) const override;

  int position_;
};

class ipv6scan_pattern final : public smeared_pattern {
 public:
  using smeared_pattern::smeared_pattern;
  std::unique_ptr<smeared_chain> start(const scan_row& row, std::int32_t recordId) const override;
  // "Same <port column>(<port>) was probed at <address column> [2001:db8::5-2001:db8::9] with
  // time interval of <interval> seconds", the first probe's address first.
  std::wstring describe(const smeared_chain& chain) const override;
  bool rowKey(const scan_row& row, chain_key& key, scan_value& value) const override;
  void chainKey(const smeared_chain& chain, chain_key& key) const override;

 private:
  bool sameFixedPart(const scan_row& row, const smeared_chain& chain) const override;
  std::optional<scan_value> varyingValue(const scan_row& row) const override;
};

// The patterns of the slow-scan engine, in the order they are tried and preferred: the port
// scan, the address scans varying the first to the fourth number of a dotted address, the IPv6
// sweep.
std::vector<std::unique_ptr<smeared_pattern>> slowScanPatterns(const std::wstring& addressColumn,
                                                               const std::wstring& portColumn);

// Reads the row's address text as a whole dotted IPv4 address or a whole IPv6 one (isIPv4,
// isIPv6); a host name, or a name that only starts like an address, is neither.
void readScanAddress(scan_row& row);

}  // namespace orvane
