/*
 * Finds slow scans in a stream of rows by keeping a time-bounded history of sampled rows, each
 * owning the chains that the five patterns (one portscan_pattern and four ipscan_pattern,
 * positions 0 to 3) start from it. Each new row is first offered to the chains indexed under its
 * candidate keys, which lets it extend them, and is then possibly added to the history. When a
 * history entry grows older than secondsInHistory, its longest chain is offered to the dumper. A
 * reported chain's members elsewhere in the history lose their own chains. bind must precede
 * fetching, and a flush forces a fresh bind on the next row.
 */
#include "automation/smeared_recognizer.h"

#include <algorithm>

#include "analysis/datasource/ipv4_address.h"
#include "analysis/base/variant_utilities.h"
#include "platform/oleaut/conversion.h"

namespace orvane {

smeared_recognizer::smeared_recognizer(const SlowScanSettings& settings)
    : settings_(settings),
      sampler_(settings.samplingFraction, 1, settings.holdoutFraction, 1) {
  patterns_.push_back(
      std::make_unique<portscan_pattern>(settings.addressColumn, settings.portColumn));
  for (int position = 0; position < 4; ++position) {
    patterns_.push_back(
        std::make_unique<ipscan_pattern>(settings.addressColumn, position, settings.portColumn));
  }
  // One key-to-chains index per pattern, so indexes_[p] always belongs to patterns_[p].
  indexes_.resize(patterns_.size());
}

smeared_recognizer::~smeared_recognizer() = default;

// Registers into a local cache so the members and bound_ change only after all four columns have
// been registered.
void smeared_recognizer::bind(const DataSource& source) {
  RowValueCache cache;
  const std::size_t recordId = cache.registerColumn(source, settings_.recordIdColumn);
  const std::size_t time = cache.registerColumn(source, settings_.timestampColumn);
  const std::size_t address = cache.registerColumn(source, settings_.addressColumn);
  const std::size_t port = cache.registerColumn(source, settings_.portColumn);
  cache_ = std::move(cache);
  recordIdColumn_ = recordId;
  timeColumn_ = time;
  addressColumn_ = address;
  portColumn_ = port;
  bound_ = &source;
  rebindAfterFlush_ = false;
}

std::size_t smeared_recognizer::liveChains() const noexcept {
  std::size_t n = 0;
  for (const auto& index : indexes_) {
    for (const auto& [key, chains] : index) n += chains.size();
  }
  return n;
}

// The slot is stored so unindex can remove the chain in constant time by swapping it with the
// list's last element.
void smeared_recognizer::index(smeared_chain& chain, std::size_t pattern) {
  auto& list = indexes_[pattern][patterns_[pattern]->keyOf(chain)];
  chain.indexSlot = list.size();
  chain.indexed = true;
  list.push_back(&chain);
}

// key must be the key the chain was indexed under, which is why process_row takes it before extend
// changes the chain. A chain not indexed is left alone, and a list that becomes empty is erased
// from the map.
void smeared_recognizer::unindex(smeared_chain& chain, std::size_t pattern, const chain_key& key) {
  if (!chain.indexed) return;
  auto found = indexes_[pattern].find(key);
  auto& list = found->second;
  smeared_chain* moved = list.back();
  list[chain.indexSlot] = moved;
  moved->indexSlot = chain.indexSlot;
  list.pop_back();
  if (list.empty()) indexes_[pattern].erase(found);
  chain.indexed = false;
}

// Unindexing comes before clear because clear destroys the chains that the index points to.
void smeared_recognizer::dropChains(history_entry& entry) {
  for (auto& [chain, pattern] : entry.chains) {
    unindex(*chain, pattern, patterns_[pattern]->keyOf(*chain));
  }
  entry.chains.clear();
}

// A null address leaves the row's defaults. The port is converted only when both values are
// present, and a text that is not IPv4 is counted in skippedAddresses_.
void smeared_recognizer::readRow(scan_row& row) {
  const Variant& address = cache_.value(addressColumn_).deref();
  const Variant& port = cache_.value(portColumn_).deref();
  row.hasAddressAndPort = !address.isNull() && !port.isNull();
  if (address.isNull()) return;
  row.address = variantToWString(address);
  row.isIPv4 = tryParseIPv4(row.address, row.ipv4);
  if (!row.isIPv4) ++skippedAddresses_;
  if (row.hasAddressAndPort) row.port = toInt32(port);
}

bool smeared_recognizer::process_row(DataSource& source, smeared_chain_dumper& dumper) {
  // A rebind happens for a different source or for the first row after a flush.
  if (bound_ != &source || rebindAfterFlush_) bind(source);
  cache_.fetch(source);
  scan_row row;
  row.time = DateTime(cache_.value(timeColumn_));

  // An entry expires only when it is strictly more than secondsInHistory older. With 3600, an
  // entry 3600 seconds old stays and one 3601 seconds old expires.
  const auto expired = [&](const history_entry& entry) {
    return DateDiff(kIntervalSeconds, entry.time, row.time) > settings_.secondsInHistory;
  };
  if (historyInTimeOrder_) {
    while (!history_.empty() && expired(history_.front())) expire(0, dumper);
  } else {
    // i does not advance after expire because the erase shifts the next entry into position i.
    for (std::size_t i = 0; i < history_.size();) {
      if (expired(history_[i])) {
        expire(i, dumper);
      } else {
        ++i;
      }
    }
  }

  readRow(row);
  std::optional<std::int32_t> recordIdValue;
  // The record id is converted at most once, and only if an extend asks for it or the row is
  // sampled.
  const auto recordId = [&] {
    if (!recordIdValue) recordIdValue = toInt32(cache_.value(recordIdColumn_));
    return *recordIdValue;
  };

  // Offering the row to only the chains indexed under its candidate keys is the same as offering
  // it to every chain: a chain is continued only by a value one step from its latest one.
  std::vector<std::pair<smeared_chain*, std::size_t>> candidates;
  chain_key keys[2];
  for (std::size_t p = 0; p < patterns_.size(); ++p) {
    const int n = patterns_[p]->candidateKeys(row, keys);
    for (int k = 0; k < n; ++k) {
      const auto found = indexes_[p].find(keys[k]);
      if (found == indexes_[p].end()) continue;
      for (smeared_chain* chain : found->second) candidates.emplace_back(chain, p);
    }
  }
  // Candidates are collected first because re-indexing changes the lists that the lookup loop
  // walks.
  for (const auto& [chain, p] : candidates) {
    const chain_key before = patterns_[p]->keyOf(*chain);
    if (patterns_[p]->extend(row, *chain, recordId)) {
      unindex(*chain, p, before);
      index(*chain, p);
    }
  }

  // A row the sampler rejects can still extend existing chains, but it starts none and never
  // enters the history.
  if (!sampler_.accept()) return true;

  history_entry entry{recordId(), row.time, {}};
  for (std::size_t p = 0; p < patterns_.size(); ++p) {
    if (auto chain = patterns_[p]->start(row, entry.recordId)) {
      entry.chains.emplace_back(std::move(chain), p);
    }
  }
  // Once one row is older than the last entry, expiry scans the whole history until the history
  // empties again.
  if (!history_.empty() && row.time < history_.back().time) historyInTimeOrder_ = false;
  history_.push_back(std::move(entry));
  for (auto& [chain, p] : history_.back().chains) index(*chain, p);
  return true;
}

void smeared_recognizer::expire(std::size_t position, smeared_chain_dumper& dumper) {
  history_entry& entry = history_[position];
  const std::pair<std::unique_ptr<smeared_chain>, std::size_t>* candidate = nullptr;
  for (const auto& item : entry.chains) {
    // The strict > keeps the first of several chains of equal length.
    if (!candidate || item.first->members.size() > candidate->first->members.size()) {
      candidate = &item;
    }
  }
  if (candidate) {
    const smeared_pattern& pattern = *patterns_[candidate->second];
    if (dumper.should_dump(*candidate->first, pattern)) {
      dumper.dump(*candidate->first, pattern);
      // Removes the reported members' other chains so that the same rows do not seed another
      // report. dump's result is not used.
      purge(position, *candidate->first);
    }
  }
  dropChains(history_[position]);
  history_.erase(history_.begin() + static_cast<std::ptrdiff_t>(position));
  if (history_.empty()) historyInTimeOrder_ = true;
}

void smeared_recognizer::purge(std::size_t expired, const smeared_chain& reported) {
  const std::vector<std::int32_t>& members = reported.members;
  const std::int32_t last = members.back();
  const bool sorted = std::is_sorted(members.begin(), members.end());
  for (std::size_t i = expired + 1; i < history_.size(); ++i) {
    history_entry& entry = history_[i];
    // Stops at the first later entry whose record id exceeds the chain's last member.
    if (entry.recordId > last) break;
    const bool member = sorted ? std::binary_search(members.begin(), members.end(), entry.recordId)
                               : std::find(members.begin(), members.end(), entry.recordId) !=
                                     members.end();
    if (member) dropChains(entry);
  }
}

void smeared_recognizer::flush(smeared_chain_dumper& dumper, const INotificator* notificator) {
  while (!history_.empty() && !isAborted(notificator)) expire(0, dumper);
  rebindAfterFlush_ = true;
}

}  // namespace orvane
