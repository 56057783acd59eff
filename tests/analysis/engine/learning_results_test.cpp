/*
 * Checks LearningResults' weight trimming and its swap with an empty record, and Algorithm's
 * clamping of the requested basis count. Trimming drops weights whose magnitude falls below 10
 * float epsilons times (etta + quadraticForm), or plain 10 epsilons when that sum is 0. It keeps
 * the basis indices aligned with the remaining weights and rescales those weights so their
 * magnitudes keep the original sum.
 */
#include "analysis/engine/learning_results.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>

namespace orvane {
namespace {

TEST(LearningResults, TrimWeightsRemovesNegligibleWeightsAndKeepsTheSumOfMagnitudes) {
  struct Case {
    std::vector<float> weights;
    float etta, quadraticForm;
    std::vector<float> expected;
    EventIndexList expectedBasis;
  };
  // Worked for case 5: the threshold is 10 eps × 10 ≈ 1.19e-5, so 1e-5 goes and 0.6 and 0.8 each
  // scale by 1.40001 / 1.4.
  const Case cases[] = {
      // threshold 10 eps x 1000 ~ 0.00119: the middle event goes, the others grow by 1/0.999
      {{0.5f, 0.001f, 0.499f}, 600.0f, 400.0f, {0.5f / 0.999f, 0.499f / 0.999f}, {10, 12}},
      // every weight below the threshold: nothing is removed
      {{1e-7f, 2e-7f, 1e-7f}, 0.5f, 0.5f, {1e-7f, 2e-7f, 1e-7f}, {10, 11, 12}},
      // a single basis event is never removed
      {{1e-9f}, 1.0f, 1.0f, {1e-9f}, {10}},
      // etta + Q = 0: the threshold is 10 eps itself
      {{0.6f, 5e-7f, 0.4f}, 1.0f, -1.0f, {0.6000003f, 0.4000002f}, {10, 12}},
      // negative weights compare by magnitude; the magnitudes keep their sum (1.40001)
      {{-0.6f, 1e-5f, 0.8f}, 10.0f, 0.0f, {-0.6f * 1.40001f / 1.4f, 0.8f * 1.40001f / 1.4f}, {10, 12}},
  };
  for (const Case& c : cases) {
    EventIndexList basis;
    for (std::size_t i = 0; i < c.weights.size(); ++i) basis.push_back(10 + static_cast<std::int64_t>(i));
    LearningResults r(basis, c.weights, c.quadraticForm, c.etta, 1);
    EXPECT_EQ(r.trimWeights(), static_cast<std::int64_t>(c.expectedBasis.size()));
    EXPECT_EQ(r.basisEventIndices, c.expectedBasis);
    ASSERT_EQ(r.weights.size(), c.expected.size());
    for (std::size_t i = 0; i < c.expected.size(); ++i)
      EXPECT_NEAR(r.weights[i], c.expected[i], 1e-6f * std::fabs(c.expected[i]) + 1e-12f);
  }
}

TEST(LearningResults, SwapWithEmptyRecordKeepsTheChartAxes) {
  LearningResults trained({3, 5}, {0.25f, 0.75f}, 0.8f, 0.1f, 1);
  trained.memberships = {0.9f, 0.7f};
  trained.xweights = {1, 2};
  trained.xcenter = 4.0f;
  LearningResults empty;
  // The learned fields and algorithmType trade places, while xweights and xcenter stay with their
  // own record.
  trained.swap(empty);
  EXPECT_TRUE(trained.basisEventIndices.empty());
  EXPECT_TRUE(trained.weights.empty());
  EXPECT_TRUE(trained.memberships.empty());
  EXPECT_EQ(trained.algorithmType, 0);
  EXPECT_EQ(trained.xweights, (std::vector<float>{1, 2}));
  EXPECT_EQ(trained.xcenter, 4.0f);
  EXPECT_EQ(empty.basisEventIndices, (EventIndexList{3, 5}));
  EXPECT_EQ(empty.etta, 0.1f);
  EXPECT_TRUE(empty.xweights.empty());
}

TEST(Algorithm, BasisCountIsClampedAndKernelSizeChecked) {
  SymmetricMatrix k(4);
  EventIndexList basis;
  std::vector<float> u;
  float q = 0, etta = 0;
  // A count of 0, a negative count, or one above the 4 events becomes 4; 2 is kept.
  for (auto [asked, expected] : {std::pair{0LL, 4LL}, {-3LL, 4LL}, {9LL, 4LL}, {2LL, 2LL}}) {
    Algorithm a(4, asked, 0.001f, k, basis, u, q, etta);
    EXPECT_EQ(a.basisEventCount(), expected) << asked;
  }
  // An event count of 5 does not match the 4×4 kernel matrix.
  EXPECT_THROW(Algorithm(5, 0, 0.001f, k, basis, u, q, etta), std::invalid_argument);
}

}  // namespace
}  // namespace orvane
