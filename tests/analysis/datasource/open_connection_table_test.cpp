#include "analysis/datasource/open_connection_table.h"

#include <cstdint>
#include <deque>
#include <random>
#include <unordered_map>
#include <utility>

#include <gtest/gtest.h>

namespace orvane {
namespace {

TEST(OpenConnectionTable, SizeAndQueueFollowTheOpenConnections) {
  OpenConnectionTable table(2);
  for (std::uint32_t id = 0; id < 100000; ++id) {
    table.add(id, 1);
    std::int32_t direction = -1;
    if (id % 2 == 0) {
      EXPECT_TRUE(table.take(id, direction));
    }
  }
  EXPECT_LE(table.size(), 2u);

  // A long log with a few connections open at a time: the queue follows the open ones, while
  // the oldest open connection still goes first when the table fills.
  OpenConnectionTable day;
  for (std::uint32_t id = 0; id < 200000; ++id) {
    day.add(id, 1);
    std::int32_t direction = -1;
    if (id >= 50) {
      ASSERT_TRUE(day.take(id - 50, direction));
    }
    ASSERT_LE(day.queuedCount(), 2 * day.size() + 66);
  }
  EXPECT_EQ(day.size(), 50u);
  OpenConnectionTable small(3);
  std::int32_t direction = -1;
  for (std::uint32_t id = 0; id < 1000; ++id) {
    small.add(id, 1);
    if (id >= 2) {
      ASSERT_TRUE(small.take(id - 2, direction));
    }
  }
  small.add(5000, 1);
  EXPECT_EQ(small.evictedCount(), 0u);
  small.add(5001, 1);  // full: the oldest open one (998) goes
  EXPECT_EQ(small.evictedCount(), 1u);
  EXPECT_FALSE(small.take(998, direction));
  EXPECT_TRUE(small.take(999, direction));
}

// A connection that stays open while many others come and go is the oldest in the queue at
// every clean-up of the queue: it must stay there, so that it is still the first to go when
// the table fills, whether the clean-up can tell the open connections by their serials (a few
// thousand connections since) or not (a million since).
TEST(OpenConnectionTable, ALongOpenConnectionKeepsItsPlaceThroughCleanUps) {
  for (const std::uint32_t passing : {5000u, 1000000u}) {
    SCOPED_TRACE(passing);
    OpenConnectionTable table(3);
    std::int32_t direction = -1;
    table.add(7, 0);
    for (std::uint32_t id = 100; id < 100 + passing; ++id) {
      table.add(id, 1);
      ASSERT_TRUE(table.take(id, direction));
    }
    EXPECT_LE(table.queuedCount(), 2 * table.size() + 66);
    table.add(1, 1);
    table.add(2, 1);
    table.add(3, 1);  // full: the long open one goes, not the oldest of the new ones
    EXPECT_EQ(table.evictedCount(), 1u);
    EXPECT_FALSE(table.take(7, direction));
    EXPECT_TRUE(table.take(1, direction));
  }
}

// The table as first written: a node map and a queue of the insertion order, taken entries
// skipped when they reach the front.
class ReferenceTable {
 public:
  explicit ReferenceTable(std::size_t capacity) : capacity_(capacity) {}
  void add(std::uint32_t id, std::int32_t direction) {
    if (entries_.count(id) != 0) return;
    if (entries_.size() >= capacity_) evictOldest();
    const std::uint64_t serial = nextSerial_++;
    entries_.emplace(id, std::make_pair(direction, serial));
    order_.emplace_back(id, serial);
    if (order_.size() > 2 * entries_.size() + 64) {
      std::deque<std::pair<std::uint32_t, std::uint64_t>> live;
      for (const auto& item : order_)
        if (isLive(item)) live.push_back(item);
      order_.swap(live);
    }
  }
  bool take(std::uint32_t id, std::int32_t& direction) {
    const auto found = entries_.find(id);
    if (found == entries_.end()) return false;
    direction = found->second.first;
    entries_.erase(found);
    return true;
  }
  void clear() {
    entries_.clear();
    order_.clear();
  }
  std::size_t size() const { return entries_.size(); }
  std::size_t queued() const { return order_.size(); }
  std::uint64_t evicted() const { return evicted_; }

 private:
  bool isLive(const std::pair<std::uint32_t, std::uint64_t>& item) const {
    const auto found = entries_.find(item.first);
    return found != entries_.end() && found->second.second == item.second;
  }
  void evictOldest() {
    while (!order_.empty()) {
      const auto item = order_.front();
      order_.pop_front();
      if (isLive(item)) {
        entries_.erase(item.first);
        ++evicted_;
        return;
      }
    }
  }
  std::size_t capacity_;
  std::unordered_map<std::uint32_t, std::pair<std::int32_t, std::uint64_t>> entries_;
  std::deque<std::pair<std::uint32_t, std::uint64_t>> order_;
  std::uint64_t nextSerial_ = 0;
  std::uint64_t evicted_ = 0;
};

// Random adds, takes and clears, with numbers that crowd the same slots (multiples of large
// powers of two) and enough open at once to make the table grow, agree with the reference in
// every answer, size, eviction count and queue length.
TEST(OpenConnectionTable, AgreesWithTheStraightforwardTable) {
  struct Case {
    std::size_t capacity;
    std::uint32_t idRange;
    unsigned addPercent;
  };
  const Case cases[] = {{3, 20, 50}, {50, 400, 55}, {5000, 30000, 60}, {20000, 60000, 70},
                        {OpenConnectionTable::kDefaultCapacity, 200000, 65}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.capacity);
    std::mt19937 rng(static_cast<unsigned>(c.capacity));
    OpenConnectionTable table(c.capacity);
    ReferenceTable reference(c.capacity);
    for (int step = 0; step < 200000; ++step) {
      const std::uint32_t id = rng() % 4 == 0 ? (rng() % 64) << 26 | (rng() % 3) : rng() % c.idRange;
      if (step % 70000 == 69999) {
        table.clear();
        reference.clear();
      } else if (rng() % 100 < c.addPercent) {
        const auto direction = static_cast<std::int32_t>(rng() % 2);
        table.add(id, direction);
        reference.add(id, direction);
      } else {
        std::int32_t got = -7, expected = -7;
        ASSERT_EQ(table.take(id, got), reference.take(id, expected)) << "step " << step << " id " << id;
        ASSERT_EQ(got, expected);
      }
      ASSERT_EQ(table.size(), reference.size()) << "step " << step;
      ASSERT_EQ(table.evictedCount(), reference.evicted());
      ASSERT_EQ(table.queuedCount(), reference.queued());
    }
  }
}

}  // namespace
}  // namespace orvane
