/*
 * Tests runAhead, which makes items with a produce callback at most `depth` items ahead of a
 * consume callback that uses them in order, and returns how many items were used. A ring of
 * `depth` slots checks both the order and that bound. Further tests check that a failure on either
 * side and an early end reach the caller, and that the caller's interruption reaches the producer.
 */
#include "analysis/engine/run_ahead.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <stdexcept>
#include <vector>

#include "platform/win32/interruption.h"

namespace orvane {
namespace {

// Items are made into a ring of `depth` slots and checked where they are used: an item made
// too far ahead overwrites one not yet used, and the check sees it.
struct Ring {
  explicit Ring(std::size_t depth) : slots(depth) {}
  AheadStages stages(std::size_t items) {
    AheadStages s;
    s.produce = [this, items](std::size_t k) {
      if (k >= items) return false;
      // Records the largest gap between the item being made and the count already used. It must
      // stay below depth, or the slot write below would replace an item not yet used.
      ahead = std::max(ahead.load(), k - consumed.load());
      // k * 10 + 1 is never 0, so a slot never written cannot pass the check.
      slots[k % slots.size()] = k * 10 + 1;
      ++produced;
      return true;
    };
    s.consume = [this](std::size_t k) {
      used.push_back(slots[k % slots.size()]);
      consumed = k + 1;
      return true;
    };
    return s;
  }
  std::vector<std::size_t> slots;
  std::vector<std::size_t> used;
  std::atomic<std::size_t> consumed{0}, produced{0}, ahead{0};
};

TEST(RunAhead, UsesEveryItemInOrderWithAtMostDepthItemsMadeAhead) {
  for (const std::size_t depth : {1u, 2u, 3u}) {
    SCOPED_TRACE("depth " + std::to_string(depth));
    Ring ring(depth);
    EXPECT_EQ(runAhead(depth, ring.stages(200)), 200u);
    ASSERT_EQ(ring.used.size(), 200u);
    for (std::size_t k = 0; k < 200; ++k) EXPECT_EQ(ring.used[k], k * 10 + 1);
    EXPECT_LT(ring.ahead.load(), depth);
  }
  Ring empty(2);
  EXPECT_EQ(runAhead(2, empty.stages(0)), 0u);
  EXPECT_THROW(runAhead(0, empty.stages(1)), std::invalid_argument);
}

TEST(RunAhead, AFailureToMakeAnItemReachesTheCallerAfterEveryEarlierItemIsUsed) {
  Ring ring(2);
  AheadStages stages = ring.stages(100);
  const auto make = stages.produce;
  stages.produce = [&](std::size_t k) {
    if (k == 5) throw std::runtime_error("item 5");
    return make(k);
  };
  EXPECT_THROW(
      {
        try {
          runAhead(2, stages);
        } catch (const std::runtime_error& e) {
          EXPECT_STREQ(e.what(), "item 5");
          throw;
        }
      },
      std::runtime_error);
  // Items 0 to 4 were all consumed before the failure of item 5 was rethrown.
  EXPECT_EQ(ring.used.size(), 5u);
}

TEST(RunAhead, TheCallerEndingTheRunStopsTheProducerWithinItsRoom) {
  for (const bool throws : {false, true}) {
    SCOPED_TRACE(throws ? "consume throws" : "consume returns false");
    Ring ring(2);
    AheadStages stages = ring.stages(1000);
    const auto use = stages.consume;
    stages.consume = [&](std::size_t k) {
      if (k == 3) {
        if (throws) throw std::logic_error("no room");
        return false;
      }
      return use(k);
    };
    // With depth 2 and three items used, the producer can have made at most five.
    if (throws)
      EXPECT_THROW(runAhead(2, stages), std::logic_error);
    else
      EXPECT_EQ(runAhead(2, stages), 3u);
    // Joined: whatever the producer made, it made within two items of the last one used.
    EXPECT_LE(ring.produced.load(), 5u);
    EXPECT_EQ(ring.used.size(), 3u);
  }
}

// An interruption check that answers yes to every call.
bool always(const void*) noexcept { return true; }

TEST(RunAhead, TheProducerIsInterruptedWhenTheCallerIs) {
  std::vector<bool> seen;
  AheadStages stages;
  stages.produce = [&](std::size_t k) {
    seen.push_back(interruptionRequested());
    return k == 0;
  };
  stages.consume = [](std::size_t) { return true; };
  runAhead(1, stages);
  {
    const InterruptionScope scope(&always, nullptr);
    runAhead(1, stages);
  }
  // produce returns true only for k 0, so each run calls it twice. The first run adds two falses
  // and the run inside the scope adds two trues.
  EXPECT_EQ(seen, (std::vector<bool>{false, false, true, true}));
}

}  // namespace
}  // namespace orvane
