#include "platform/script/heap_memory.h"

#include <gtest/gtest.h>

#include <cstring>

namespace orvane {
namespace {

TEST(HeapMemory, CountsBlocksAndRefusesWhatWouldPassTheLimit) {
  HeapMemory memory(1000);
  void* a = memory.allocate(600);
  ASSERT_NE(a, nullptr);
  std::memset(a, 1, 600);
  EXPECT_EQ(memory.used(), 600u);
  EXPECT_EQ(memory.allocate(401), nullptr);
  EXPECT_TRUE(memory.refusedForLimit());
  memory.forgetRefusals();

  // Growing past the limit leaves the block as it was; shrinking gives memory back.
  EXPECT_EQ(memory.reallocate(a, 1001), nullptr);
  EXPECT_EQ(static_cast<unsigned char*>(a)[599], 1);
  EXPECT_TRUE(memory.refusedForLimit());
  memory.forgetRefusals();
  void* b = memory.reallocate(a, 100);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(memory.used(), 100u);
  void* c = memory.allocate(900);
  ASSERT_NE(c, nullptr);
  EXPECT_FALSE(memory.refusedForLimit());

  memory.release(b);
  memory.release(c);
  memory.release(nullptr);
  EXPECT_EQ(memory.used(), 0u);
  void* fresh = memory.reallocate(nullptr, 1000);  // a reallocation of nothing allocates
  EXPECT_NE(fresh, nullptr);
  memory.release(fresh);
}

}  // namespace
}  // namespace orvane
