#include "analysis/engine/faster_way.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace orvane {
namespace {

// Runs batches of 10 000 items whose time per item each way gives, and returns the ways taken
// ('p' plain, 'o' other).
std::string waysTaken(FasterWay& way, std::size_t batches, double plainSeconds, double otherSeconds) {
  std::string taken;
  for (std::size_t b = 0; b < batches; ++b) {
    const bool other = way.other();
    taken += other ? 'o' : 'p';
    way.took(other, other ? otherSeconds : plainSeconds, 10000);
  }
  return taken;
}

TEST(FasterWay, TriesBothThenKeepsTheFasterAndTriesTheOtherNowAndThen) {
  struct Case {
    const char* what;
    double plain, other;
  };
  const Case cases[] = {
      {"the other way is twice as fast", 2.0, 1.0},
      {"the other way is slower", 1.0, 2.0},
      {"the other way is only a little faster: not worth its CPU", 1.0, 0.95},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FasterWay way;
    const std::string taken = waysTaken(way, 24, c.plain, c.other);
    EXPECT_EQ(taken.substr(0, 4), "popo");
    std::size_t other = 0;
    for (char t : taken.substr(4)) other += t == 'o';
    if (c.other < 0.9 * c.plain) {
      EXPECT_GE(other, 18u) << taken;
    } else {
      EXPECT_LE(other, 3u) << taken;
    }
  }
}

TEST(FasterWay, FollowsAMachineThatChanges) {
  FasterWay way;
  waysTaken(way, 16, 2.0, 1.0);
  EXPECT_TRUE(way.other());
  // The other way becomes slow (its threads wait for busy cores): within a few rechecks the run
  // goes back to the plain way.
  const std::string later = waysTaken(way, 40, 2.0, 6.0);
  std::size_t other = 0;
  for (char t : later.substr(later.size() - 16)) other += t == 'o';
  EXPECT_LE(other, 2u) << later;  // the rechecks alone
}

// While the choice holds, the way not taken is tried at the eighth measured batch, then 16, 32 and
// at most 64 batches later.
TEST(FasterWay, TriesTheOtherWayLessOftenWhileTheChoiceHolds) {
  FasterWay way;
  const std::string taken = waysTaken(way, 200, 1.0, 2.0);
  std::vector<std::size_t> trials;
  for (std::size_t b = 4; b < taken.size(); ++b)
    if (taken[b] == 'o') trials.push_back(b);
  EXPECT_EQ(trials, (std::vector<std::size_t>{9, 25, 57, 121, 185})) << taken;
}

// As a classification's first batches go: the run's first batch, alone on the machine, is quick;
// the other way's first, beside the scoring that has begun and starting its threads, is slow; from
// then on the other way is twice as fast. Neither first batch decides: the other way is taken until the
// first recheck.
TEST(FasterWay, EachWaysFirstBatchDoesNotDecide) {
  FasterWay way;
  std::string taken;
  const double seconds[] = {1.0, 9.0};  // per batch: the first of each way
  for (int b = 0; b < 2; ++b) {
    const bool other = way.other();
    taken += other ? 'o' : 'p';
    way.took(other, seconds[b], 10000);
  }
  taken += waysTaken(way, 7, 2.0, 1.0);
  EXPECT_EQ(taken, "popoooooo");
}

TEST(FasterWay, ShortBatchesAreNotMeasured) {
  FasterWay way;
  for (int b = 0; b < 5; ++b) {
    EXPECT_FALSE(way.other());
    way.took(false, 1.0, FasterWay::kFewest - 1);
  }
}

}  // namespace
}  // namespace orvane
