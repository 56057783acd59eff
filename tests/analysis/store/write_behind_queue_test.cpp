// Batches written on the queue's own thread, in order, and a failed write raised to the
// thread that fills them.
#include "analysis/store/write_behind_queue.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

namespace orvane {
namespace {

// Hands in 100 batches of three consecutive numbers, 0 to 299. The writer empties each batch after
// copying it, so a batch that comes back through spare() has no elements but can still hold the
// memory it had.
TEST(WriteBehindQueue, WritesEveryBatchInOrderAndHandsBackItsMemory) {
  std::vector<int> written;
  int reused = 0;
  {
    WriteBehindQueue<std::vector<int>> queue(2, [&](std::vector<int>& batch) {
      written.insert(written.end(), batch.begin(), batch.end());
      batch.clear();
    });
    for (int i = 0; i < 300; i += 3) {
      std::vector<int> batch = queue.spare();
      if (batch.capacity() > 0) ++reused;
      batch = {i, i + 1, i + 2};
      queue.handIn(std::move(batch));
      // At i == 150 the 51st batch has just been handed in, so 51 × 3 = 153 numbers must be
      // written once drain() returns.
      if (i == 150) {
        queue.drain();
        EXPECT_EQ(written.size(), 153u);
      }
    }
  }  // the destructor writes what waits
  // Leaving the block destroyed the queue, so every batch handed in after the drain has been
  // written by now.
  ASSERT_EQ(written.size(), 300u);
  for (int i = 0; i < 300; ++i) ASSERT_EQ(written[static_cast<std::size_t>(i)], i);
  EXPECT_GT(reused, 0);
}

// The writer throws on the batch holding 3, after 0, 1 and 2 were written. Once that failure is
// raised, every later call on the queue throws too.
TEST(WriteBehindQueue, AFailedWriteIsRaisedByEveryLaterCallAndWhatWaitsIsDropped) {
  std::vector<int> written;
  WriteBehindQueue<int> queue(4, [&](int& batch) {
    if (batch == 3) throw std::runtime_error("disk full");
    written.push_back(batch);
  });
  int handedIn = 0;
  // Hands in batches until one of the calls raises the writer's failure. The 100000 bound only
  // keeps the loop finite if nothing is raised.
  EXPECT_THROW(
      for (; handedIn < 100000; ++handedIn) queue.handIn(int{handedIn}), std::runtime_error);
  EXPECT_LT(handedIn, 100000);
  EXPECT_THROW(queue.drain(), std::runtime_error);
  EXPECT_THROW(queue.handIn(7), std::runtime_error);
  // Nothing after the failed batch is written, so batches still waiting when the write failed are
  // dropped, not written.
  EXPECT_EQ(written, (std::vector<int>{0, 1, 2}));
}

}  // namespace
}  // namespace orvane
