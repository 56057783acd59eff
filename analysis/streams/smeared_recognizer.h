// The slow-scan engine: reads connection events row by row and finds slow scans (one address
// probed at successive ports, or one port probed at successive IPv4 or IPv6 addresses, at a
// constant interval however long; see smeared_pattern.h).
//
// It keeps a sliding history of recent rows. Every sampled row enters the history and starts one
// chain per pattern; every later row joins each chain of the history that it continues. When a
// row leaves the history (a later row is more than secondsInHistory after it, or at a flush) the
// longest of the chains it started is offered to the dumper; a reported chain takes the
// overlapping chains started by its own members with it (they are dropped, not reported).
//
// Rows are expected in ascending time and record id. A row earlier than the history never
// expires an entry (its age is negative); a chain's members are searched by binary search, so
// record ids out of order may leave overlapping chains in place.
//
// Memory: the history holds the sampled rows of the last secondsInHistory seconds, each with at
// most six chains; nothing else grows with the stream. Chains that a row can continue are found
// through an index keyed by what the row must match (the fixed part, the value one step away
// and, for chains of two or more probes, the time the next probe is due), so the work per row
// does not grow with the size of the history (except for rows out of time order, which make
// expiry walk the history).
//
// Thread rules: one thread at a time; the dumper is called synchronously and must not call back
// into the engine.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "analysis/datasource/data_source.h"
#include "analysis/base/notificator.h"
#include "analysis/datasource/row_value_cache.h"
#include "analysis/engine/event_sampler.h"
#include "analysis/streams/chain_index.h"
#include "analysis/streams/smeared_pattern.h"

namespace orvane {

// The sink of recognised chains.
class smeared_chain_dumper {
 public:
  virtual ~smeared_chain_dumper() = default;
  // Whether the chain is worth reporting (for example long enough).
  virtual bool should_dump(const smeared_chain& chain, const smeared_pattern& pattern) = 0;
  // Reports the chain; the answer is not used. An exception propagates out of the engine call
  // that expired the chain's row, which then stays in the history.
  virtual bool dump(const smeared_chain& chain, const smeared_pattern& pattern) = 0;
};

struct SlowScanSettings {
  std::wstring timestampColumn;  // read as an automation date
  std::wstring recordIdColumn;   // read as a 32-bit integer
  std::wstring portColumn;       // read as a 32-bit integer
  std::wstring addressColumn;    // read as text; dotted IPv4 or IPv6 for the address scans
  std::int32_t secondsInHistory = 3600;
  // Fraction of rows that enter the history, and of those the fraction held out of it.
  float samplingFraction = 1.0f;
  float holdoutFraction = 0.0f;
};

class smeared_recognizer {
 public:
  // The patterns, in the order they are tried and preferred (slowScanPatterns): the port scan,
  // the address scans varying the first to the fourth number, the IPv6 sweep.
  explicit smeared_recognizer(const SlowScanSettings& settings);
  ~smeared_recognizer();
  smeared_recognizer(const smeared_recognizer&) = delete;
  smeared_recognizer& operator=(const smeared_recognizer&) = delete;

  // Finds the four columns in the source (ignoring case) and reads rows by their positions from
  // then on. A missing column throws std::runtime_error "DataSource does not contain column
  // named <name>" and keeps the previous binding.
  void bind(const DataSource& source);
  bool isBound() const noexcept { return bound_ != nullptr; }

  // Processes the source's current row (the source is not moved). A source other than the
  // bound one, or any source after a flush, is bound first (its own column positions are read).
  // Time that cannot be read as a date throws the conversion's ComError before anything
  // changes; a record id that cannot be read as an integer throws when the row first joins a
  // chain or enters the history (what it joined before stays). Always returns true.
  bool process_row(DataSource& source, smeared_chain_dumper& dumper);
  // Expires every entry, oldest first; the history is empty afterwards and later rows start
  // afresh. Stops early, leaving the rest of the history, when the notificator asks.
  void flush(smeared_chain_dumper& dumper, const INotificator* notificator = nullptr);

  std::size_t historySize() const noexcept { return history_.size(); }
  // Chains that rows can still continue.
  std::size_t liveChains() const noexcept;
  // Rows whose non-null address was neither a dotted IPv4 address nor an IPv6 one (they took
  // part in port scans only).
  std::int64_t skippedAddresses() const noexcept { return skippedAddresses_; }

 private:
  struct history_entry {
    std::int32_t recordId;
    DateTime time;
    // The chains the row started, with the index of their pattern, in pattern order.
    std::vector<std::pair<std::unique_ptr<smeared_chain>, std::size_t>> chains;
  };

  void readRow(scan_row& row);
  void expire(std::size_t position, smeared_chain_dumper& dumper);
  void purge(std::size_t expired, const smeared_chain& reported);
  void dropChains(history_entry& entry);
  // The keys the chain belongs under (slots left 0).
  void keysOf(std::size_t pattern, const smeared_chain& chain,
              std::vector<smeared_chain::index_ref>& keys) const;
  void index(smeared_chain& chain, std::size_t pattern);
  void unindex(smeared_chain& chain, std::size_t pattern);
  void addCandidates(std::size_t pattern, const chain_key& key,
                     std::vector<std::pair<smeared_chain*, std::size_t>>& candidates);

  SlowScanSettings settings_;
  std::vector<std::unique_ptr<smeared_pattern>> patterns_;
  EventSampler sampler_;
  std::deque<history_entry> history_;
  // False once an entry was added with a time before its predecessor's; expiry must then walk
  // the whole history instead of its front.
  bool historyInTimeOrder_ = true;
  std::vector<chain_index> indexes_;  // one per pattern
  // Chains kept under the key that every row looks at, per pattern (so the look can be skipped).
  std::vector<std::size_t> anyTimeChains_;

  RowValueCache cache_;
  const DataSource* bound_ = nullptr;
  bool rebindAfterFlush_ = false;
  std::size_t timeColumn_ = 0, recordIdColumn_ = 0, addressColumn_ = 0, portColumn_ = 0;
  std::int64_t skippedAddresses_ = 0;
  // Scratch list reused from row to row.
  std::vector<std::pair<smeared_chain*, std::size_t>> candidates_;
};

}  // namespace orvane
