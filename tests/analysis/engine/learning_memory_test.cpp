// What learning from a number of training events needs in memory, and how many events a memory
// holds.
#include "analysis/engine/learning_memory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "analysis/engine/symmetric_matrix.h"
#include "platform/oleaut/utf8.h"

namespace orvane {
namespace {

TEST(LearningMemory, GrowsWithTheSquareOfTheEventsAndHoldsTheWholeKernelMatrix) {
  for (const unsigned threads : {1u, 8u, 64u}) {
    SCOPED_TRACE(threads);
    EXPECT_EQ(learningMemoryBytes(0, threads), 0u);
    for (const std::int64_t n : {1, 2, 1000, 200000}) {
      SCOPED_TRACE(n);
      const std::uint64_t matrix = static_cast<std::uint64_t>(SymmetricMatrix::blockFloats(n)) * sizeof(float);
      EXPECT_GT(learningMemoryBytes(n, threads), matrix);
    }
  }
  // Ten times the events, about a hundred times the memory.
  const double ratio =
      static_cast<double>(learningMemoryBytes(1000000, 8)) / static_cast<double>(learningMemoryBytes(100000, 8));
  EXPECT_GT(ratio, 95.0);
  EXPECT_LT(ratio, 100.0);
  // The figure the first report of this measured: 200 000 events cannot learn in 20 GB.
  EXPECT_GT(learningMemoryBytes(200000, 8), std::uint64_t{70} << 30);
  EXPECT_EQ(learningMemoryBytes(std::numeric_limits<std::int32_t>::max() * std::int64_t{4}, 8),
            std::numeric_limits<std::uint64_t>::max())
      << "a count no address space holds";
}

TEST(LearningMemory, TheEventsFittingAreTheMostWhoseLearningFits) {
  for (const unsigned threads : {1u, 16u}) {
    for (const std::uint64_t bytes : {std::uint64_t{0}, std::uint64_t{1000}, std::uint64_t{1} << 20,
                                      std::uint64_t{20} << 30, std::uint64_t{512} << 30}) {
      SCOPED_TRACE(bytes);
      const std::int64_t n = learningEventsFitting(bytes, threads);
      EXPECT_LE(learningMemoryBytes(n, threads), bytes);
      EXPECT_GT(learningMemoryBytes(n + 1, threads), bytes);
    }
  }
  EXPECT_EQ(learningEventsFitting(0, 4), 0);
}

TEST(LearningMemory, TextsGiveBinaryUnits) {
  struct Case {
    std::uint64_t bytes;
    const wchar_t* text;
  };
  for (const Case c : {Case{0, L"0 KB"}, Case{900 * 1024, L"900 KB"}, Case{std::uint64_t{512} << 20, L"512 MB"},
                       Case{(std::uint64_t{149} << 30) / 2, L"74.5 GB"}})
    EXPECT_EQ(memoryText(c.bytes), c.text) << toUtf8(c.text);
}

}  // namespace
}  // namespace orvane
