// The choices a training run makes from the stored settings: the sampler and the number of
// basis events.
#include <gtest/gtest.h>

#include "analysis/runs/cluster_learning.h"
#include "analysis/runs/training_sampler.h"
#include "analysis/store/serializer.h"

namespace orvane {
namespace {

// How many of 20000 offered rows each sampler accepts.
int accepted(EventSampler sampler) {
  // The decisions of 20000 consecutive accept() calls are summed, so a sampler's rate can be
  // checked statistically.
  int n = 0;
  for (int i = 0; i < 20000; ++i) n += sampler.accept() ? 1 : 0;
  return n;
}

// Each case compares the returned sampler with the expected one by drawing 2000 decisions from
// both; equal sequences stand for equal samplers. The row count lambda must run only when the
// defaults (2.0 and -1.0) meet a positive event limit. With 4000 rows and a limit of 1000, both
// fractions become sqrt(1000/4000) = 0.5.
TEST(TrainingSampler, TakesEveryRowOrAimsAtTheEventLimit) {
  struct Case {
    float sampling, holdout;
    std::int32_t maxEvents;
    std::int64_t rows;
    bool counted;
    EventSampler expected;
  };
  const Case cases[] = {
      {1.0f, 0.0f, 1000, 4000, false, EventSampler()},                 // no sampling
      {2.0f, -1.0f, 0, 4000, false, EventSampler()},                   // default, no limit: no count
      {2.0f, -1.0f, 1000, 4000, true, EventSampler(0.5f, 1, 0.5f, 1)},  // sqrt(1000/4000)
      {2.0f, -1.0f, 1000, 800, true, EventSampler(2.0f, 1, -1.0f, 1)},  // fewer rows: all pass
      {0.3f, 0.2f, 1000, 4000, false, EventSampler(0.3f, 1, 0.2f, 1)},  // stored fractions
  };
  for (const Case& c : cases) {
    // SCOPED_TRACE names the failing case by its sampling value and limit.
    SCOPED_TRACE(c.sampling);
    SCOPED_TRACE(c.maxEvents);
    TrainingSettings settings;
    settings.samplingPercentage = c.sampling;
    settings.holdoutPercentage = c.holdout;
    settings.maxTrainingEvents = c.maxEvents;
    bool counted = false;
    const EventSampler sampler = trainingSampler(settings, [&] {
      counted = true;
      return c.rows;
    });
    EXPECT_EQ(counted, c.counted);
    EventSampler a = sampler, b = c.expected;
    for (int i = 0; i < 2000; ++i) ASSERT_EQ(a.accept(), b.accept()) << "row " << i;
  }
  // Without a reference sampler, the rates themselves are checked. 800 rows under a limit of 1000
  // let all 20000 pass. 4000 rows let about 1000/4000 of them pass: 5000, within 300.
  TrainingSettings fallback;
  fallback.samplingPercentage = 2.0f;
  fallback.holdoutPercentage = -1.0f;
  fallback.maxTrainingEvents = 1000;
  EXPECT_EQ(accepted(trainingSampler(fallback, [] { return std::int64_t{800}; })), 20000);
  EXPECT_NEAR(accepted(trainingSampler(fallback, [] { return std::int64_t{4000}; })), 5000, 300);
}

// Counts step down with the event total: up to 1000 gives 40, up to 3000 gives 30, up to 5000
// gives 20, and above that 15. Each bound belongs to the lower step, so 1000 gives 40 but 1001
// gives 30.
TEST(BasisEventCount, AutomaticCountsFollowTheClusterSize) {
  for (const auto& [events, count] : {std::pair<std::int64_t, std::int32_t>{1, 40}, {1000, 40}, {1001, 30}, {3000, 30},
                                      {3001, 20}, {5000, 20}, {5001, 15}, {1000000, 15}})
    EXPECT_EQ(automaticBasisEventCount(events), count) << events;
}

// A stored -1 takes the automatic count, capped by the training events: 2500 gives 30, but 20
// would give 40 and is cut to 25. A stored 0 stays 0. A stored 50 is cut to the 45 training
// events, while 10 stays 10.
TEST(BasisEventCount, StoredCountsAreBoundByTheTrainingEvents) {
  struct Case {
    std::int32_t stored;
    std::int64_t compiled, training, used;
  };
  for (const Case& c : {Case{-1, 2500, 2500, 30}, Case{-1, 20, 25, 25}, Case{0, 2500, 2500, 0}, Case{50, 40, 45, 45},
                        Case{10, 40, 45, 10}}) {
    TrainingSettings settings;
    settings.basisEventCount = c.stored;
    EXPECT_EQ(learningSettingsFor(settings, c.compiled, c.training).basisEventCount, c.used) << c.stored << " " << c.compiled;
  }
}

}  // namespace
}  // namespace orvane
