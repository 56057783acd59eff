/*
 * Open-addressed table: find, at and erase all go through probe, which walks from the key's home
 * slot to the key or to the first unused slot. at() keeps the table at most half full, so such a
 * slot always ends the walk, and erase shifts later entries back so that no entry is cut off from
 * its home by the hole.
 */
#include "analysis/streams/chain_index.h"

#include <utility>

namespace orvane {

namespace {

constexpr std::size_t kFirstCapacity = 1024;  // a power of two

}  // namespace

std::size_t chain_index::probe(const chain_key& key) const noexcept {
  const std::size_t mask = slots_.size() - 1;
  std::size_t i = home(key);
  while (slots_[i].used && !(slots_[i].key == key)) i = (i + 1) & mask;
  return i;
}

chain_index::chain_list* chain_index::find(const chain_key& key) noexcept {
  if (slots_.empty()) return nullptr;
  slot& s = slots_[probe(key)];
  return s.used ? &s.chains : nullptr;
}

chain_index::chain_list& chain_index::at(const chain_key& key) {
  // Grows before inserting, even when the key is already present; an empty table grows to the
  // first capacity. At 1024 slots the 512th key still fits (2 x 512 = 1024), while the 513th
  // doubles the table to 2048.
  if (2 * (used_ + 1) > slots_.size()) grow();
  slot& s = slots_[probe(key)];
  if (!s.used) {
    s.used = true;
    s.key = key;
    s.chains.clear();
    ++used_;
  }
  return s.chains;
}

void chain_index::erase(const chain_key& key) noexcept {
  if (slots_.empty()) return;
  const std::size_t mask = slots_.size() - 1;
  std::size_t hole = probe(key);
  if (!slots_[hole].used) return;
  // Backward shift: every later slot of the run that may live in the hole moves into it, so
  // that no look-up meets a gap before its key.
  for (std::size_t next = (hole + 1) & mask; slots_[next].used; next = (next + 1) & mask) {
    const std::size_t wanted = home(slots_[next].key);
    const std::size_t distanceToNext = (next - wanted) & mask;
    const std::size_t distanceToHole = (hole - wanted) & mask;
    if (distanceToHole <= distanceToNext) {
      slots_[hole].key = slots_[next].key;
      slots_[hole].chains.swap(slots_[next].chains);
      hole = next;
    }
  }
  slots_[hole].used = false;
  slots_[hole].chains.clear();
  --used_;
}

void chain_index::grow() {
  std::vector<slot> old = std::move(slots_);
  slots_ = std::vector<slot>(old.empty() ? kFirstCapacity : old.size() * 2);
  for (slot& s : old) {
    if (!s.used) continue;
    slot& target = slots_[probe(s.key)];
    target.used = true;
    target.key = s.key;
    target.chains = std::move(s.chains);
  }
}

}  // namespace orvane
