// chain_index: the slow-scan engine's table from a chain_key to the chains kept under it.
//
// Open addressing with linear probing over one array, at most half full, so a look-up costs
// one or two cache lines instead of the bucket and node hops of std::unordered_map: the engine
// makes some forty look-ups, insertions and removals per row over a large working set.
//
// References returned by find() and at() stay valid only until the next insertion or removal.
// One thread at a time.
#pragma once

#include <cstddef>
#include <vector>

#include "analysis/streams/smeared_pattern.h"

namespace orvane {

class chain_index {
 public:
  using chain_list = std::vector<smeared_chain*>;

  // The list kept under the key, or null when there is none.
  chain_list* find(const chain_key& key) noexcept;
  // The list kept under the key, made empty when there is none.
  chain_list& at(const chain_key& key);
  // Removes the key and its list; nothing when the key is not there.
  void erase(const chain_key& key) noexcept;

  std::size_t size() const noexcept { return used_; }
  template <class F>
  void forEachList(F&& f) const {
    for (const slot& s : slots_) {
      if (s.used) f(s.chains);
    }
  }

 private:
  struct slot {
    chain_key key;
    chain_list chains;
    bool used = false;
  };

  std::size_t home(const chain_key& key) const noexcept { return key.hash & (slots_.size() - 1); }
  // The slot holding the key, or the free slot where it would go.
  std::size_t probe(const chain_key& key) const noexcept;
  void grow();

  std::vector<slot> slots_;
  std::size_t used_ = 0;
};

}  // namespace orvane
