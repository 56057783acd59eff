// An index's entries beyond its memory bound, in sorted runs merged into one temporary file,
// are found by key as a sort of all of them finds them: every entry of a key in number order,
// whether the key's entries lie in one run or many, in one block or across blocks, at the
// first or the last entry; nothing for a key between or beyond the ones held.
#include "platform/ado/text_index_spill.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace orvane::ado {
namespace {

std::string described(const std::vector<TextIndexEntry>& entries) {
  std::string text;
  for (const TextIndexEntry& e : entries)
    text += std::to_string(e.key) + ":" + std::to_string(e.number) + "@" + std::to_string(e.offset) + " ";
  return text;
}

TEST(TextIndexSpill, MergedRunsFindEveryEntryOfAKeyInFileOrder) {
  const struct {
    const char* name;
    int runs;
    int entriesPerRun;
    std::uint64_t keys;  // drawn from 1..keys, every other one (even keys are never held)
  } cases[] = {
      {"one entry a run", 300, 1, 40},
      {"keys across many blocks", 3, 1000, 4},
      {"a key to a few entries", 7, 500, 2000},
      {"runs of unequal length", 5, 333, 101},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::mt19937_64 random(7);
    std::multimap<std::uint64_t, TextIndexEntry> all;
    std::unique_ptr<TextIndexSpill> spill = TextIndexSpill::start();
    ASSERT_NE(spill, nullptr);
    std::int64_t number = 0;
    for (int r = 0; r < c.runs; ++r) {
      std::vector<TextIndexEntry> run;
      const int length = c.entriesPerRun + (r % 2 == 0 ? 0 : r);
      for (int i = 0; i < length; ++i) {
        const std::uint64_t key = 2 * (random() % c.keys) + 1;
        ++number;
        run.push_back(TextIndexEntry{key, static_cast<std::uint64_t>(number) * 10, number,
                                     static_cast<std::uint32_t>(number % 50), 0});
        all.emplace(key, run.back());
      }
      std::sort(run.begin(), run.end(), entryBefore);
      ASSERT_TRUE(spill->addRun(run));
    }
    const std::unique_ptr<SpilledTextIndex> index = spill->finish();
    ASSERT_NE(index, nullptr);
    EXPECT_EQ(index->size(), all.size());
    for (std::uint64_t key = 0; key <= 2 * c.keys + 2; ++key) {
      std::vector<TextIndexEntry> expected;
      for (auto [at, end] = all.equal_range(key); at != end; ++at) expected.push_back(at->second);
      std::sort(expected.begin(), expected.end(), entryBefore);
      std::vector<TextIndexEntry> found;
      index->find(key, found);
      ASSERT_EQ(described(found), described(expected)) << "key " << key;
    }
  }
}

}  // namespace
}  // namespace orvane::ado
