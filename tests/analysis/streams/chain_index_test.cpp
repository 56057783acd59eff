#include "analysis/streams/chain_index.h"

#include <gtest/gtest.h>

#include <map>
#include <random>

namespace orvane {
namespace {

// Keys whose hashes are chosen, so that runs of collisions form, wrap past the end of the table
// and are broken by removals.
chain_key keyWithHash(std::int64_t id, std::uint64_t hash) {
  chain_key key;
  key.value = id;
  key.hash = hash;
  return key;
}

TEST(ChainIndex, KeepsEveryKeyFindableThroughCollisionsRemovalsAndGrowth) {
  std::mt19937 random(3);
  chain_index index;
  std::map<std::int64_t, std::pair<std::uint64_t, std::size_t>> model;  // id -> (hash, list size)
  smeared_chain chain;
  for (int step = 0; step < 20000; ++step) {
    const std::int64_t id = random() % 700;
    // Few distinct hashes, many near the end of the first table (1024 slots).
    const std::uint64_t hash = (random() % 2 == 0) ? 1020 + random() % 8 : random() % 64;
    const auto known = model.find(id);
    if (known != model.end() && random() % 2 == 0) {
      index.erase(keyWithHash(id, known->second.first));
      model.erase(known);
    } else if (known == model.end()) {
      chain_index::chain_list& list = index.at(keyWithHash(id, hash));
      ASSERT_TRUE(list.empty());
      const std::size_t size = 1 + random() % 3;
      list.assign(size, &chain);
      model[id] = {hash, size};
    }
    ASSERT_EQ(index.size(), model.size());
    if (step % 97 == 0) {
      for (const auto& [k, v] : model) {
        const chain_index::chain_list* list = index.find(keyWithHash(k, v.first));
        ASSERT_NE(list, nullptr) << "key " << k << " at step " << step;
        EXPECT_EQ(list->size(), v.second);
      }
      EXPECT_EQ(index.find(keyWithHash(1000, 1021)), nullptr);
    }
  }
}

}  // namespace
}  // namespace orvane
