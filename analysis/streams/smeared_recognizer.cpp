#include "analysis/streams/smeared_recognizer.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>

#include "analysis/base/variant_utilities.h"
#include "platform/oleaut/conversion.h"

namespace orvane {

smeared_recognizer::smeared_recognizer(const SlowScanSettings& settings)
    : settings_(settings),
      patterns_(slowScanPatterns(settings.addressColumn, settings.portColumn)),
      sampler_(settings.samplingFraction, 1, settings.holdoutFraction, 1) {
  indexes_.resize(patterns_.size());
  anyTimeChains_.resize(patterns_.size());
}

smeared_recognizer::~smeared_recognizer() = default;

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
  for (const auto& entry : history_) {
    for (const auto& [chain, pattern] : entry.chains) n += chain->indexRefs.empty() ? 0 : 1;
  }
  return n;
}

namespace {

// A chain of one probe is continued by any later probe one step away: it is kept under the
// values beside its own. A longer chain is continued only by the value one step further and
// only about one interval after its last probe, so it is kept under that value and the time
// buckets its next probe may fall in; rows in time order then meet only chains that are due.
constexpr std::int64_t kOneProbeBucket = std::numeric_limits<std::int64_t>::min();
constexpr std::int64_t kAnyTimeBucket = kOneProbeBucket + 1;
constexpr double kBucketSeconds = 128.0;
// Chains whose next probe may come in more buckets than this (intervals of days) are kept under
// one key that every row looks at.
constexpr double kMostBuckets = 32.0;
// DateDiff truncates whole seconds after rounding to the millisecond, so a gap of g seconds
// comes from a time difference within a second of g; two seconds leave room for rounding.
constexpr double kGapSlackSeconds = 2.0;

double secondsOf(const DateTime& time) { return linearDays(time.value()) * 86400.0; }

std::int64_t bucketOf(double seconds) {
  return static_cast<std::int64_t>(std::floor(seconds / kBucketSeconds));
}

}  // namespace

void smeared_recognizer::keysOf(std::size_t pattern, const smeared_chain& chain,
                                std::vector<smeared_chain::index_ref>& keys) const {
  keys.clear();
  chain_key key;
  patterns_[pattern]->chainKey(chain, key);
  if (chain.members.size() == 1) {
    key.value = chain.last;
    key.bucket = kOneProbeBucket;
    key.seal();
    keys.push_back({key, 0});
    return;
  }
  key.value = chain.last + scanValueOf(chain.step);
  // The gaps whose relative difference from the interval is at most 0.02.
  const double interval = *chain.interval;
  const double low = interval > 0 ? interval * 0.98 : interval / 0.98;
  const double high = interval > 0 ? interval / 0.98 : interval * 0.98;
  const double last = secondsOf(chain.lastTime);
  const std::int64_t first = bucketOf(last + low - kGapSlackSeconds);
  const std::int64_t end = bucketOf(last + high + kGapSlackSeconds);
  if (static_cast<double>(end - first) >= kMostBuckets) {
    key.bucket = kAnyTimeBucket;
    key.seal();
    keys.push_back({key, 0});
    return;
  }
  for (std::int64_t bucket = first; bucket <= end; ++bucket) {
    key.bucket = bucket;
    key.seal();
    keys.push_back({key, 0});
  }
}

void smeared_recognizer::index(smeared_chain& chain, std::size_t pattern) {
  keysOf(pattern, chain, chain.indexRefs);
  for (smeared_chain::index_ref& ref : chain.indexRefs) {
    if (ref.key.bucket == kAnyTimeBucket) ++anyTimeChains_[pattern];
    auto& list = indexes_[pattern].at(ref.key);
    ref.slot = list.size();
    list.push_back(&chain);
  }
}

void smeared_recognizer::unindex(smeared_chain& chain, std::size_t pattern) {
  for (const smeared_chain::index_ref& ref : chain.indexRefs) {
    const chain_key& key = ref.key;
    auto& list = *indexes_[pattern].find(key);
    const std::size_t slot = ref.slot;
    smeared_chain* moved = list.back();
    if (moved != &chain) {
      // The last chain of the list takes the freed place; find which of its keys this list is.
      list[slot] = moved;
      for (smeared_chain::index_ref& other : moved->indexRefs) {
        if (other.key == key) other.slot = slot;
      }
    }
    list.pop_back();
    if (list.empty()) indexes_[pattern].erase(key);
    if (key.bucket == kAnyTimeBucket) --anyTimeChains_[pattern];
  }
  chain.indexRefs.clear();
}

void smeared_recognizer::dropChains(history_entry& entry) {
  for (auto& [chain, pattern] : entry.chains) unindex(*chain, pattern);
  entry.chains.clear();
}

void smeared_recognizer::addCandidates(std::size_t pattern, const chain_key& key,
                                       std::vector<std::pair<smeared_chain*, std::size_t>>& candidates) {
  const chain_index::chain_list* found = indexes_[pattern].find(key);
  if (!found) return;
  for (smeared_chain* chain : *found) candidates.emplace_back(chain, pattern);
}

void smeared_recognizer::readRow(scan_row& row) {
  const Variant& address = cache_.value(addressColumn_).deref();
  const Variant& port = cache_.value(portColumn_).deref();
  row.hasAddressAndPort = !address.isNull() && !port.isNull();
  if (address.isNull()) return;
  row.address = variantToWString(address);
  row.addressHash = std::hash<std::wstring>{}(row.address);
  readScanAddress(row);
  if (!row.isIPv4 && !row.isIPv6) ++skippedAddresses_;
  if (row.hasAddressAndPort) row.port = toInt32(port);
}

bool smeared_recognizer::process_row(DataSource& source, smeared_chain_dumper& dumper) {
  if (bound_ != &source || rebindAfterFlush_) bind(source);
  cache_.fetch(source);
  scan_row row;
  row.time = DateTime(cache_.value(timeColumn_));

  const auto expired = [&](const history_entry& entry) {
    return DateDiff(kIntervalSeconds, entry.time, row.time) > settings_.secondsInHistory;
  };
  if (historyInTimeOrder_) {
    while (!history_.empty() && expired(history_.front())) expire(0, dumper);
  } else {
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
  const auto recordId = [&] {
    if (!recordIdValue) recordIdValue = toInt32(cache_.value(recordIdColumn_));
    return *recordIdValue;
  };

  // Offering the row to only the chains kept under its keys is the same as offering it to every
  // chain: the others cannot take it (see keysOf).
  std::vector<std::pair<smeared_chain*, std::size_t>>& candidates = candidates_;
  candidates.clear();
  chain_key key;
  scan_value value = 0;
  for (std::size_t p = 0; p < patterns_.size(); ++p) {
    if (!patterns_[p]->rowKey(row, key, value)) continue;
    key.bucket = kOneProbeBucket;
    for (const int offset : {-1, 1}) {
      key.value = value + scanValueOf(offset);
      key.seal();
      addCandidates(p, key, candidates);
    }
    key.value = value;
    key.bucket = bucketOf(secondsOf(row.time));
    key.seal();
    addCandidates(p, key, candidates);
    if (anyTimeChains_[p] > 0) {
      key.bucket = kAnyTimeBucket;
      key.seal();
      addCandidates(p, key, candidates);
    }
  }
  for (const auto& [chain, p] : candidates) {
    // The chain's keys are those it was indexed under; they change only with the chain.
    if (patterns_[p]->extend(row, *chain, recordId)) {
      unindex(*chain, p);
      index(*chain, p);
    }
  }

  if (!sampler_.accept()) return true;

  history_entry entry{recordId(), row.time, {}};
  entry.chains.reserve(patterns_.size());
  for (std::size_t p = 0; p < patterns_.size(); ++p) {
    if (auto chain = patterns_[p]->start(row, entry.recordId)) {
      entry.chains.emplace_back(std::move(chain), p);
    }
  }
  if (!history_.empty() && row.time < history_.back().time) historyInTimeOrder_ = false;
  history_.push_back(std::move(entry));
  for (auto& [chain, p] : history_.back().chains) index(*chain, p);
  return true;
}

void smeared_recognizer::expire(std::size_t position, smeared_chain_dumper& dumper) {
  history_entry& entry = history_[position];
  const std::pair<std::unique_ptr<smeared_chain>, std::size_t>* candidate = nullptr;
  for (const auto& item : entry.chains) {
    if (!candidate || item.first->members.size() > candidate->first->members.size()) {
      candidate = &item;
    }
  }
  if (candidate) {
    const smeared_pattern& pattern = *patterns_[candidate->second];
    if (dumper.should_dump(*candidate->first, pattern)) {
      dumper.dump(*candidate->first, pattern);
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
