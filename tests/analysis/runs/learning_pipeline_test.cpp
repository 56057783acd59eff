// A cluster learnt end to end on compiled events, as the training run chains the steps:
// kernel matrix, coordinate optimisation, basis selection, pruning, quadratic form, chart axes.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "analysis/engine/kernel_calculator.h"
#include "analysis/runs/cluster_learning.h"

namespace orvane {
namespace {

// Three columns, two continuous and one discrete integer; the 90 typical events fall into three
// groups by e % 3, centred at x = 0, 2 and 4 with noise of spread 0.4, and the outlier at (20, 20)
// is event 90.
struct Cluster {
  ModelColumns columns;
  ModelStatistics statistics;
  CompiledEventList events;  // three groups of typical events and one outlier, last

  Cluster() {
    for (int c = 0; c < 3; ++c) {
      ColumnDefinition d;
      d.type = c < 2 ? MiningDataType::kContinuousFloat : MiningDataType::kDiscreteInteger;
      d.name = L"c" + std::to_wstring(c);
      columns.push_back(d);
    }
    statistics = ModelStatistics(columns);
    // Only the two continuous columns get a weight per sigma of 0.5; the discrete column is left
    // as constructed.
    statistics[0].weightDivSigma = 0.5f;
    statistics[1].weightDivSigma = 0.5f;
    std::mt19937 rng(5);
    std::normal_distribution<float> noise(0.0f, 0.4f);
    for (int e = 0; e < 90; ++e) add(static_cast<float>(e % 3) * 2.0f + noise(rng), noise(rng), static_cast<float>(e % 3));
    add(20.0f, 20.0f, 7.0f);
  }
  // Adds an event of one row: raw values x, y and v, with compiled values that copy x and y but
  // hold 0.3 for the third column in every event.
  void add(float x, float y, float v) {
    CompiledEvent& event = events.addEvent(3, 0);
    EventRow row(3, 0);
    row.values = {x, y, v};
    const float compiled[3] = {x, y, 0.3f};
    event.appendRow(row, compiled);
  }
};

LearningResults learn(const SymmetricMatrix& k, std::int32_t algorithm) {
  LearningSettings settings;
  settings.algorithm = algorithm;
  // Eight basis events are asked for, out of the 91 events.
  settings.basisEventCount = 8;
  std::optional<LearningResults> r =
      learnFromKernelMatrix(k, std::vector<float>(static_cast<std::size_t>(k.size()), 0.0f), settings);
  // A failed learning is recorded as a test failure and yields empty results, which the caller's
  // emptiness assertion then stops.
  EXPECT_TRUE(r.has_value());
  return r ? *r : LearningResults();
}

// Membership etta / (etta + squared distance from the weighted centre).
double membership(const SymmetricMatrix& k, const LearningResults& r, std::int64_t e) {
  double towards = 0;
  for (std::size_t p = 0; p < r.basisEventIndices.size(); ++p) towards += r.weights[p] * k.element(e, r.basisEventIndices[p]);
  // The expanded squared distance is clamped at zero, as rounding can push it below. For example,
  // etta 1 and distance 3 give a membership of 1 / (1 + 3) = 0.25.
  const double distance = std::max(0.0, k.element(e, e) - 2 * towards + r.quadraticForm);
  return r.etta / (r.etta + distance);
}

TEST(LearningPipeline, BothAlgorithmsLearnAClusterThatRatesTheOutlierLowest) {
  Cluster c;
  MultiplicativeKernelType kernel(true, 0);
  KernelCalculator calculator(c.columns, c.statistics, kernel, false);
  const auto n = static_cast<std::int64_t>(c.events.size());
  SymmetricMatrix k(n);
  ASSERT_TRUE(calculator(c.events, k));
  // Both algorithms run on the same matrix. The outlier (index n - 1 = 90) must not be a basis
  // event, and every tenth typical event, 0 to 80, must rate above it.
  for (std::int32_t algorithm : {LearningResults::kFuzzyAlgorithm, 2}) {
    const LearningResults r = learn(k, algorithm);
    ASSERT_FALSE(r.basisEventIndices.empty()) << algorithm;
    ASSERT_EQ(r.weights.size(), r.basisEventIndices.size());
    EXPECT_EQ(r.xweights.size(), r.basisEventIndices.size());
    EXPECT_EQ(r.zweights.size(), r.basisEventIndices.size());
    EXPECT_GT(r.etta, 0.0f);
    EXPECT_TRUE(std::isfinite(r.quadraticForm));
    for (float w : r.weights) EXPECT_TRUE(std::isfinite(w));
    EXPECT_EQ(std::count(r.basisEventIndices.begin(), r.basisEventIndices.end(), n - 1), 0) << algorithm;
    const double outlier = membership(k, r, n - 1);
    for (std::int64_t e = 0; e < n - 1; e += 10) EXPECT_GT(membership(k, r, e), outlier) << algorithm << " event " << e;
  }
}

}  // namespace
}  // namespace orvane
