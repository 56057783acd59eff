/*
 * Checks Fuzzy, which picks basis events from a symmetric kernel matrix and memberships, rewrites
 * the memberships as weights of those events and gives their quadratic form. Memberships and etta
 * come from coordOpt first; trainFuzzy runs both over shared outputs through runFuzzyLearning.
 * referenceSelection spells out the selection so FindBasisEvents can be compared with it on small
 * and large matrices. The whole training is also compared across thread counts and with wide
 * vectors off. Further cases cover one event, predefined events, zero self-kernels and a stop
 * requested before the run.
 */
#include "analysis/engine/fuzzy.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>

#include "analysis/base/notificator.h"
#include "analysis/engine/parallel_for.h"
#include "analysis/engine/wide_vectors.h"
#include "learning_fixtures.h"
#include "mixed_kernel_fixture.h"

namespace orvane {
namespace {

using testing::clusteredPoints;
using testing::fillGaussian;

using testing::Trained;
// coordOpt writes memberships into t.weights and etta into t.etta, and Fuzzy is bound to the same
// two, so it reads them and then overwrites t.weights with basis weights; an empty predefined
// becomes one zero per event.
Trained trainFuzzy(const SymmetricMatrix& k, std::int64_t basisCount, std::vector<float> predefined) {
  const std::int64_t n = k.size();
  if (predefined.empty()) predefined.assign(static_cast<std::size_t>(n), 0.0f);
  Trained t;
  std::vector<float> d;
  coordOpt opt({.eventCount = n, .precision = 1e-6f, .kernel = k, .predefined = predefined, .ettaOut = t.etta,
                .memberships = t.weights, .maxIterations = 100, .distances = d});
  Fuzzy fuzzy({.eventCount = n, .basisEventCount = basisCount, .precision = 0.001f, .kernel = k,
               .predefined = predefined, .basisOut = t.basis, .memberships = t.weights,
               .quadraticFormOut = t.q, .etta = t.etta});
  EXPECT_TRUE(runFuzzyLearning(opt, fuzzy));
  return t;
}

TEST(Fuzzy, EveryEventABasisEventGivesSquaredMembershipWeights) {
  const auto points = clusteredPoints({{0, 0}, {2, 2}}, 15, 0.5, 3);
  const auto n = static_cast<std::int64_t>(points.size());
  SymmetricMatrix k(n);
  fillGaussian(k, points, 1.5);
  std::vector<float> pre(static_cast<std::size_t>(n), 0.0f), u, d;
  float etta = 0;
  coordOpt opt({.eventCount = n, .precision = 1e-6f, .kernel = k, .predefined = pre, .ettaOut = etta,
                .memberships = u, .maxIterations = 100, .distances = d});
  ASSERT_TRUE(opt());
  const std::vector<float> memberships = u;
  double sum = 0;
  for (float x : memberships) sum += static_cast<double>(x) * x;
  EventIndexList basis;
  float q = 0;
  const float ettaBefore = etta;
  // basisEventCount 0 here must make every event a basis event in index order with weight u_i² /
  // Σu²: memberships 0.6 and 0.8 give Σu² = 1 and weights 0.36 and 0.64, and etta stays as it was.
  Fuzzy fuzzy({.eventCount = n, .basisEventCount = 0, .precision = 0.001f, .kernel = k, .predefined = pre,
               .basisOut = basis, .memberships = u, .quadraticFormOut = q, .etta = etta});
  ASSERT_TRUE(fuzzy.run());
  ASSERT_EQ(basis.size(), static_cast<std::size_t>(n));
  for (std::int64_t i = 0; i < n; ++i) {
    EXPECT_EQ(basis[i], i);
    EXPECT_NEAR(u[i], memberships[i] * memberships[i] / sum, 1e-7);
  }
  EXPECT_EQ(etta, ettaBefore);
  // q must be the bilinear form of the new weights with themselves over the basis.
  EXPECT_FLOAT_EQ(q, kernelBilinearForm(basis, u, u, k));
}

TEST(Fuzzy, SingleEventIsItsOwnBasis) {
  SymmetricMatrix k(1);
  k.element(0, 0) = 1.0f;
  // One event with kernel 1 gets weight 1, so q = 1·1·1 = 1.
  const Trained t = trainFuzzy(k, 0, {});
  EXPECT_EQ(t.basis, EventIndexList{0});
  EXPECT_EQ(t.weights, std::vector<float>{1.0f});
  EXPECT_EQ(t.q, 1.0f);
  EXPECT_EQ(t.etta, 0.0f);
}

TEST(Fuzzy, SelectionPicksPrototypesOfBothGroupsAndKeepsPredefinedEvents) {
  const auto points = clusteredPoints({{0, 0}, {6, 0}}, 30, 0.4, 8);
  const auto n = static_cast<std::int64_t>(points.size());
  SymmetricMatrix k(n);
  fillGaussian(k, points, 2.0);
  std::vector<float> predefined(static_cast<std::size_t>(n), 0.0f);
  // Event 7 is given predefined value 0.9 and must be among the at most two basis events chosen.
  predefined[7] = 0.9f;
  const Trained t = trainFuzzy(k, 2, predefined);
  ASSERT_GE(t.basis.size(), 1u);
  ASSERT_LE(t.basis.size(), 2u);
  EXPECT_NE(std::find(t.basis.begin(), t.basis.end(), 7), t.basis.end());
  double sum = 0;
  for (float w : t.weights) {
    EXPECT_GE(w, 0.0f);
    sum += w;
  }
  EXPECT_NEAR(sum, 1.0, 1e-6);
  // Basis events come out in ascending order of membership.
  EXPECT_TRUE(std::is_sorted(t.weights.begin(), t.weights.end()));

  const Trained free = trainFuzzy(k, 2, {});
  ASSERT_EQ(free.basis.size(), 2u);
  std::set<int> groups;
  // The clusters at x = 0 and x = 6 split at x = 3; the two free basis events must come one from
  // each.
  for (auto b : free.basis) groups.insert(points[static_cast<std::size_t>(b)].x > 3 ? 1 : 0);
  EXPECT_EQ(groups.size(), 2u);
}

// The selection as written down: one candidate map per candidate, walked from the largest
// value down, candidates in index order. The optimised search must choose the same events.
std::map<std::int64_t, float> referenceSelection(const SymmetricMatrix& k, const std::vector<float>& u,
                                                 std::int64_t basisCount, float etta, float precision) {
  const std::int64_t n = k.size();
  // sim normalises the kernel as k(a,b) / sqrt(k(a,a)·k(b,b)), is 1 on the diagonal, and is 0 when
  // the self-kernel product is not positive, NaN included.
  auto sim = [&](std::int64_t a, std::int64_t b) {
    const float p = k.element(a, a) * k.element(b, b);
    if (!(p > 0)) return 0.0f;
    return a == b ? 1.0f : k.element(a, b) / std::sqrt(p);
  };
  std::map<std::int64_t, float> selected;
  // cover[w] is w's highest similarity to any selected event; 1 - cover[w] caps w's level for
  // every later candidate.
  std::vector<float> cover(static_cast<std::size_t>(n), 0.0f);
  // objective starts at 1e11, so the first selection is never stopped by the precision test.
  double selU2 = 0, selU4K = 0, cross = 0, allU2 = 0, allU4 = 0, objective = 1e11;
  for (float x : u) {
    allU2 += static_cast<double>(x) * x;
    allU4 += static_cast<double>(x) * x * x * x;
  }
  for (;;) {
    const double prev = objective;
    double best = 0;
    std::int64_t bestIndex = -1;
    for (std::int64_t m = 0; m < n; ++m) {
      if (selected.count(m)) continue;
      // Each event's level is min(sim, 1 - cover); emplace keeps the first key, so among equal
      // levels only the lowest index enters.
      std::map<float, std::int64_t> levels;
      for (std::int64_t w = 0; w < n; ++w) {
        const float s = sim(m, w), lim = 1.0f - cover[w];
        levels.emplace(s < lim ? s : lim, w);
      }
      double score = 0, acc = 0;
      // From the highest level down, acc grows as acc + (1 - acc)·u[w] and the score is the best
      // min(level, acc): levels 0.9 and 0.6 with memberships 0.5 give acc 0.5 then 0.75 and score
      // max(0.5, 0.6) = 0.6.
      for (auto it = levels.rbegin(); it != levels.rend(); ++it) {
        // min(level, acc) is at most the level, so once a level falls below the best score or this
        // candidate's score no later step can raise either.
        if (it->first < best || it->first < score) break;
        acc = (-acc + 1.0) * u[it->second] + acc;
        score = std::max(score, std::min(static_cast<double>(it->first), acc));
      }
      // The strict comparison keeps the lowest index on a tie; a candidate needs a positive score
      // to be chosen, so the loop ends when none has one.
      if (best < score) {
        best = score;
        bestIndex = m;
      }
    }
    if (bestIndex < 0) break;
    double sumSim = 0;
    for (std::int64_t m = 0; m < n; ++m) {
      sumSim += sim(bestIndex, m);
      cover[m] = std::max(cover[m], sim(bestIndex, m));
    }
    const double ub = u[bestIndex], kbb = k.element(bestIndex, bestIndex);
    selU2 += ub * ub;
    selU4K += ub * ub * ub * ub * kbb;
    cross += allU4 * kbb;
    objective = selU4K / (selU2 * selU2) + etta - 2 * cross / (allU2 * selU2);
    // The chosen event's value is its summed similarity to every event, itself counted as 1.
    selected[bestIndex] = static_cast<float>(sumSim);
    // Selection ends when the objective moves by less than precision, or when basisCount is
    // positive and reached.
    if (std::fabs(objective - prev) < precision) break;
    if (basisCount > 0 && static_cast<std::int64_t>(selected.size()) >= basisCount) break;
  }
  return selected;
}

TEST(Fuzzy, FindBasisEventsAgreesWithTheLiteralCandidateMapSearch) {
  // The last seed is large enough for the candidate scoring to run on several threads.
  for (unsigned seed : {1u, 2u, 3u, 4u}) {
    const auto points = clusteredPoints({{0, 0}, {2.5, 0.5}, {1, 3}}, seed == 4 ? 160 : 25, 0.7, seed);
    const auto n = static_cast<std::int64_t>(points.size());
    SymmetricMatrix k(n);
    fillGaussian(k, points, 1.0);
    // Two identical events: equal values in a candidate map, only the lower index enters.
    for (std::int64_t j = 0; j < n; ++j) k.element(n - 1, j) = k.element(0, j);
    k.element(n - 1, n - 1) = k.element(0, 0);
    k.element(0, n - 1) = k.element(0, 0);
    std::vector<float> pre(static_cast<std::size_t>(n), 0.0f), u, d;
    float etta = 0;
    coordOpt opt({.eventCount = n, .precision = 1e-6f, .kernel = k, .predefined = pre, .ettaOut = etta,
                  .memberships = u, .maxIterations = 100, .distances = d});
    ASSERT_TRUE(opt());
    // Seed 4 is checked at six basis events only; the smaller sets at 1, 5 and 20.
    for (std::int64_t count : seed == 4 ? std::vector<std::int64_t>{6} : std::vector<std::int64_t>{1, 5, 20}) {
      EventIndexList basis;
      float q;
      // Fuzzy overwrites the memberships it is given, so it works on a copy and the reference gets
      // the original u.
      std::vector<float> work = u;
      Fuzzy fuzzy({.eventCount = n, .basisEventCount = count, .precision = 0.001f, .kernel = k,
                   .predefined = pre, .basisOut = basis, .memberships = work, .quadraticFormOut = q,
                   .etta = etta});
      std::map<std::int64_t, float> selected;
      ASSERT_TRUE(fuzzy.FindBasisEvents(-1.0f, etta, selected));
      const auto expected = referenceSelection(k, u, count, etta, 0.001f);
      ASSERT_EQ(selected.size(), expected.size()) << seed << " " << count;
      for (const auto& [event, value] : expected) {
        ASSERT_TRUE(selected.count(event)) << seed << " " << count << " event " << event;
        EXPECT_NEAR(selected[event], value, 1e-3);
      }
    }
  }
}

// Realistic matrices (mixed columns): the search visits blocks of rows on all cores and must
// choose what the literal search chooses (600 events), and the whole training must give the
// same basis events, order and weights on one thread as on all, and in plain registers as in
// AVX-512 ones (2 500 events).
TEST(Fuzzy, MixedColumnKernelSelectionMatchesTheLiteralSearchOnAnyThreadCount) {
  {
    const std::int64_t n = 600;
    SymmetricMatrix k(n);
    testing::fillMixedColumnKernel(k, 7);
    std::vector<float> pre(static_cast<std::size_t>(n), 0.0f), u, d;
    float etta = 0;
    coordOpt opt({.eventCount = n, .precision = 1e-6f, .kernel = k, .predefined = pre, .ettaOut = etta,
                  .memberships = u, .maxIterations = 100, .distances = d});
    ASSERT_TRUE(opt());
    EventIndexList basis;
    float q;
    std::vector<float> work = u;
    Fuzzy fuzzy({.eventCount = n, .basisEventCount = 6, .precision = 0.001f, .kernel = k, .predefined = pre,
                 .basisOut = basis, .memberships = work, .quadraticFormOut = q, .etta = etta});
    std::map<std::int64_t, float> selected;
    ASSERT_TRUE(fuzzy.FindBasisEvents(-1.0f, etta, selected));
    const auto expected = referenceSelection(k, u, 6, etta, 0.001f);
    ASSERT_EQ(selected.size(), expected.size());
    for (const auto& [event, value] : expected) {
      ASSERT_TRUE(selected.count(event)) << event;
      EXPECT_NEAR(selected[event], value, 1e-3);
    }
  }
  const std::int64_t n = 2500;
  SymmetricMatrix k(n);
  testing::fillMixedColumnKernel(k, 8);
  const Trained all = trainFuzzy(k, 20, {});
  // The thread limit and the switch to plain registers each last only to their closing brace, so
  // all was trained with the defaults.
  Trained single;
  {
    const ParallelThreadLimit oneThread(1);
    single = trainFuzzy(k, 20, {});
  }
  Trained narrow;
  {
    const WideVectorsOff plainForms;
    narrow = trainFuzzy(k, 20, {});
  }
  testing::expectSameTraining(single, all);
  testing::expectSameTraining(narrow, all);
}

// The search starts from the score of the event of the highest membership. Here that event is
// an outlier whose score is low, so nearly every pair's level is above it and the search
// cannot keep the levels of all candidates at once: it must still choose what the literal
// search chooses.
TEST(Fuzzy, WeakStartingBoundStillChoosesWhatTheLiteralSearchChooses) {
  auto points = clusteredPoints({{0, 0}}, 899, 0.3, 11);
  // The outlier at (50, 50) is inserted at index 450 in the middle of the cluster.
  points.insert(points.begin() + 450, {50, 50});
  const auto n = static_cast<std::int64_t>(points.size());
  SymmetricMatrix k(n);
  fillGaussian(k, points, 1.0);
  std::vector<float> u(static_cast<std::size_t>(n));
  // Memberships cycle with i % 7 from 0.02 up to about 0.037, so u[450] = 0.05 is the highest and
  // the search starts from the outlier.
  for (std::int64_t i = 0; i < n; ++i) u[static_cast<std::size_t>(i)] = 0.02f + 0.02f * static_cast<float>(i % 7) / 7.0f;
  u[450] = 0.05f;
  const std::vector<float> pre(static_cast<std::size_t>(n), 0.0f);
  for (std::int64_t count : {1, 3}) {
    EventIndexList basis;
    float q, etta = 0.5f;
    std::vector<float> work = u;
    Fuzzy fuzzy({.eventCount = n, .basisEventCount = count, .precision = 0.001f, .kernel = k,
                 .predefined = pre, .basisOut = basis, .memberships = work, .quadraticFormOut = q,
                 .etta = etta});
    std::map<std::int64_t, float> selected;
    ASSERT_TRUE(fuzzy.FindBasisEvents(-1.0f, etta, selected));
    const auto expected = referenceSelection(k, u, count, etta, 0.001f);
    ASSERT_EQ(selected.size(), expected.size()) << count;
    for (const auto& [event, value] : expected) {
      ASSERT_TRUE(selected.count(event)) << count << " event " << event;
      EXPECT_NEAR(selected[event], value, 1e-3);
    }
  }
}

TEST(Fuzzy, ZeroSelfKernelsAndZeroMembershipsGiveFiniteWeights) {
  // Event 2's own kernel is 0 (a shorter sequence under the multiplicative kernel).
  SymmetricMatrix k(3);
  k.element(0, 0) = 1;
  k.element(1, 1) = 1;
  // Event 2 has zero self-kernel and zero kernel to the others, so sim gives it 0 everywhere, and
  // every membership is 0: the run must still give a basis and finite output.
  k.element(2, 2) = 0;
  k.element(0, 1) = 0.5f;
  k.element(0, 2) = 0;
  k.element(1, 2) = 0;
  std::vector<float> pre(3, 0.0f), u{0, 0, 0};
  EventIndexList basis;
  float q = 0, etta = 0.1f;
  Fuzzy fuzzy({.eventCount = 3, .basisEventCount = 2, .precision = 0.001f, .kernel = k, .predefined = pre,
               .basisOut = basis, .memberships = u, .quadraticFormOut = q, .etta = etta});
  ASSERT_TRUE(fuzzy.run());
  EXPECT_FALSE(basis.empty());
  for (float w : u) EXPECT_TRUE(std::isfinite(w));
  EXPECT_TRUE(std::isfinite(q));
}

TEST(Fuzzy, StopRequestEndsTheRun) {
  const auto points = clusteredPoints({{0, 0}}, 20, 1.0, 4);
  SymmetricMatrix k(20);
  fillGaussian(k, points, 1.0);
  std::vector<float> pre(20, 0.0f), u(20, 0.5f);
  EventIndexList basis;
  float q = 0, etta = 0.1f;
  StopFlagNotificator stop;
  // The stop is requested before run() starts, and run() must then report false.
  stop.requestStop();
  Fuzzy fuzzy({.eventCount = 20, .basisEventCount = 3, .precision = 0.001f, .kernel = k, .predefined = pre,
               .basisOut = basis, .memberships = u, .quadraticFormOut = q, .etta = etta, .cancel = &stop});
  EXPECT_FALSE(fuzzy.run());
}

}  // namespace
}  // namespace orvane
