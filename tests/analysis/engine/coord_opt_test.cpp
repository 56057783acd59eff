/*
 * Tests coordOpt, built from a settings struct holding the event count, a symmetric kernel matrix,
 * per-event predefined memberships, a precision and an iteration cap. The memberships, distances
 * and etta are written back through references bound in those settings. Calling the object runs
 * the updates and returns false when the cancel notificator reports a stop; iterations() reports
 * how many updates ran. The checks cover the fixed-point relation u = etta / (etta + d),
 * degenerate sizes, a pair worked by hand, the precision stopping rule and the shape checks made
 * on construction.
 */
#include "analysis/engine/coord_opt.h"

#include <gtest/gtest.h>

#include <cmath>

#include "analysis/base/notificator.h"
#include "learning_fixtures.h"

namespace orvane {
namespace {

using testing::clusteredPoints;
using testing::fillGaussian;

TEST(CoordOpt, MembershipsStayInUnitIntervalAndEttaIsPositive) {
  const auto points = clusteredPoints({{0, 0}, {3, 1}}, 40, 0.6, 11);
  const auto n = static_cast<std::int64_t>(points.size());
  SymmetricMatrix k(n);
  fillGaussian(k, points, 2.0);
  std::vector<float> predefined(static_cast<std::size_t>(n), 0.0f);
  // Event 5 has a nonzero predefined membership. The test expects it back exactly as given while
  // the others are computed.
  predefined[5] = 0.25f;
  std::vector<float> u, d;
  // Starting at -1 shows that a positive result was written by the run.
  float etta = -1;
  coordOpt opt({.eventCount = n, .precision = 1e-7f, .kernel = k, .predefined = predefined, .ettaOut = etta,
                .memberships = u, .maxIterations = 500, .distances = d});
  ASSERT_TRUE(opt());
  EXPECT_GT(etta, 0.0f);
  EXPECT_GE(opt.iterations(), 1);
  ASSERT_EQ(u.size(), static_cast<std::size_t>(n));
  for (std::size_t i = 0; i < u.size(); ++i) {
    EXPECT_GE(u[i], 0.0f);
    EXPECT_LE(u[i], 1.0f);
    EXPECT_GE(d[i], 0.0f);
    // A fixed point: the final etta and distances (of the final memberships) reproduce them.
    if (i != 5) {
      EXPECT_NEAR(u[i], etta / (etta + d[i]), 1e-3);
    }
  }
  // Exact equality, no tolerance: the predefined membership is never updated.
  EXPECT_EQ(u[5], 0.25f);
}

TEST(CoordOpt, DegenerateInputsGiveDefinedResults) {
  // A single event: distance 0, etta 0, free membership 1.
  {
    SymmetricMatrix k(1);
    k.element(0, 0) = 1.0f;
    std::vector<float> pre{0.0f}, u, d;
    float etta = -1;
    coordOpt opt({.eventCount = 1, .precision = 1e-6f, .kernel = k, .predefined = pre, .ettaOut = etta,
                  .memberships = u, .maxIterations = 10, .distances = d});
    ASSERT_TRUE(opt());
    EXPECT_EQ(etta, 0.0f);
    // Here etta / (etta + d) would be 0 / 0, yet the test requires the membership 1.
    EXPECT_EQ(u[0], 1.0f);
  }
  // All events identical: every free membership 1, and one further iteration ends the loop.
  {
    SymmetricMatrix k(4);
    for (int i = 0; i < 4; ++i)
      for (int j = i; j < 4; ++j) k.element(i, j) = 1.0f;
    std::vector<float> pre(4, 0.0f), u, d;
    float etta = -1;
    coordOpt opt({.eventCount = 4, .precision = 1e-6f, .kernel = k, .predefined = pre, .ettaOut = etta,
                  .memberships = u, .maxIterations = 10, .distances = d});
    ASSERT_TRUE(opt());
    EXPECT_EQ(u, std::vector<float>(4, 1.0f));
    // The first update already reaches the fixed point. The second changes nothing, is counted
    // too, and ends the loop.
    EXPECT_EQ(opt.iterations(), 2);
  }
  // maxIterations 0: no update, etta from the starting memberships (0.5 each when none given);
  // all-zero starting memberships still give finite distances.
  for (float start : {0.5f, 0.0f}) {
    const auto points = clusteredPoints({{0, 0}}, 6, 1.0, 2);
    SymmetricMatrix k(6);
    fillGaussian(k, points, 1.0);
    // The memberships are passed with 6 entries, so they serve as the start instead of the 0.5
    // default.
    std::vector<float> pre(6, 0.0f), u(6, start), d;
    float etta = -1;
    coordOpt opt({.eventCount = 6, .precision = 1e-6f, .kernel = k, .predefined = pre, .ettaOut = etta,
                  .memberships = u, .maxIterations = 0, .distances = d});
    ASSERT_TRUE(opt());
    EXPECT_EQ(u, std::vector<float>(6, start));
    EXPECT_TRUE(std::isfinite(etta));
    EXPECT_GT(etta, 0.0f);
    for (float x : d) EXPECT_TRUE(std::isfinite(x));
  }
  // No events at all.
  {
    SymmetricMatrix k(0);
    std::vector<float> pre, u, d;
    float etta = -1;
    coordOpt opt({.eventCount = 0, .precision = 1e-6f, .kernel = k, .predefined = pre, .ettaOut = etta,
                  .memberships = u, .maxIterations = 5, .distances = d});
    ASSERT_TRUE(opt());
    // Zero events still succeed and give etta 0.
    EXPECT_EQ(etta, 0.0f);
  }
}

TEST(CoordOpt, DistancesAndEttaOfAHandCheckedPair) {
  // Two orthogonal events, u = (1, 0.5): the centre is (0.8, 0.2) in their basis, so the
  // squared distances are 0.2^2 + 0.2^2 = 0.08 and 0.8^2 + 0.8^2 = 1.28, and etta is
  // sqrt(0.08 x 1.28) = 0.32. One update gives u = 0.32/0.40 and 0.32/1.60.
  SymmetricMatrix k(2);
  k.element(0, 0) = 1.0f;
  k.element(1, 1) = 1.0f;
  k.element(0, 1) = 0.0f;
  const std::vector<float> pre(2, 0.0f);
  for (std::int32_t iterations : {0, 1}) {
    std::vector<float> u{1.0f, 0.5f}, d;
    float etta = -1;
    // Precision 1e9 exceeds any change, so maxIterations alone sets whether 0 or 1 update runs.
    coordOpt opt({.eventCount = 2, .precision = 1e9f, .kernel = k, .predefined = pre, .ettaOut = etta,
                  .memberships = u, .maxIterations = iterations, .distances = d});
    ASSERT_TRUE(opt());
    if (iterations == 0) {
      EXPECT_NEAR(d[0], 0.08f, 1e-6);
      EXPECT_NEAR(d[1], 1.28f, 1e-6);
      EXPECT_NEAR(etta, 0.32f, 1e-6);
      EXPECT_EQ(u, (std::vector<float>{1.0f, 0.5f}));
    } else {
      // The centre (0.8, 0.2) matches weights u^2 / sum u^2 = 1/1.25 and 0.25/1.25, and the update
      // gives 0.32/0.40 = 0.8 and 0.32/1.60 = 0.2.
      EXPECT_NEAR(u[0], 0.8f, 1e-6);
      EXPECT_NEAR(u[1], 0.2f, 1e-6);
    }
  }
}

TEST(CoordOpt, PrecisionAboveTheFirstChangeMeansExactlyOneUpdate) {
  const auto points = clusteredPoints({{0, 0}}, 10, 1.0, 5);
  SymmetricMatrix k(10);
  fillGaussian(k, points, 1.0);
  std::vector<float> pre(10, 0.0f), u, d;
  float etta;
  coordOpt opt({.eventCount = 10, .precision = 1e9f, .kernel = k, .predefined = pre, .ettaOut = etta,
                .memberships = u, .maxIterations = 100, .distances = d});
  ASSERT_TRUE(opt());
  // The first update's change is already below precision 1e9, so the loop stops after one update
  // despite the cap of 100.
  EXPECT_EQ(opt.iterations(), 1);
}

TEST(CoordOpt, StopRequestAndBadShapes) {
  SymmetricMatrix k(3);
  for (int i = 0; i < 3; ++i)
    for (int j = i; j < 3; ++j) k.element(i, j) = i == j ? 1.0f : 0.5f;
  std::vector<float> pre(3, 0.0f), u, d;
  float etta = -1;
  StopFlagNotificator stop;
  // The stop is requested before the call, so the run returns false.
  stop.requestStop();
  coordOpt opt({.eventCount = 3, .precision = 1e-6f, .kernel = k, .predefined = pre, .ettaOut = etta,
                .memberships = u, .maxIterations = 10, .distances = d, .cancel = &stop});
  EXPECT_FALSE(opt());
  std::vector<float> shortPre(2, 0.0f);
  // A predefined vector shorter than eventCount throws std::invalid_argument on construction,
  // before any call.
  EXPECT_THROW(coordOpt({.eventCount = 3, .precision = 1e-6f, .kernel = k, .predefined = shortPre,
                         .ettaOut = etta, .memberships = u, .maxIterations = 10, .distances = d}),
               std::invalid_argument);
  // An eventCount of 4 against a 3x3 kernel is refused the same way.
  EXPECT_THROW(coordOpt({.eventCount = 4, .precision = 1e-6f, .kernel = k, .predefined = pre, .ettaOut = etta,
                         .memberships = u, .maxIterations = 10, .distances = d}),
               std::invalid_argument);
}

}  // namespace
}  // namespace orvane
