#include "analysis/engine/principal_events.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <random>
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
Trained trainPrincipal(const SymmetricMatrix& k, std::int64_t basisCount) {
  const std::int64_t n = k.size();
  std::vector<float> predefined(static_cast<std::size_t>(n), 0.0f), d;
  Trained t;
  coordOpt opt({.eventCount = n, .precision = 1e-6f, .kernel = k, .predefined = predefined, .ettaOut = t.etta,
                .memberships = t.weights, .maxIterations = 100, .distances = d});
  PrincipalEvents pe({.eventCount = n, .basisEventCount = basisCount, .precision = 0.001f, .kernel = k,
                      .basisOut = t.basis, .memberships = t.weights, .quadraticFormOut = t.q,
                      .etta = t.etta});
  EXPECT_TRUE(runPrincipalEventsLearning(opt, pe));
  return t;
}

TEST(PrincipalEvents, TwoObviousGroupsGetBasisEventsFromBoth) {
  const auto points = clusteredPoints({{0, 0}, {8, 0}}, 40, 0.5, 21);
  const auto n = static_cast<std::int64_t>(points.size());
  SymmetricMatrix k(n);
  fillGaussian(k, points, 3.0);
  const Trained t = trainPrincipal(k, 6);
  ASSERT_GE(t.basis.size(), 2u);
  ASSERT_LE(t.basis.size(), 6u);
  ASSERT_EQ(t.weights.size(), t.basis.size());
  std::set<int> groups;
  for (auto b : t.basis) groups.insert(points[static_cast<std::size_t>(b)].x > 4 ? 1 : 0);
  EXPECT_EQ(groups.size(), 2u);
  std::set<std::int64_t> distinct(t.basis.begin(), t.basis.end());
  EXPECT_EQ(distinct.size(), t.basis.size());
  EXPECT_GE(t.etta, 10.0f * FLT_EPSILON);
  EXPECT_FLOAT_EQ(t.q, kernelBilinearForm(t.basis, t.weights, t.weights, k));
  for (float w : t.weights) EXPECT_TRUE(std::isfinite(w));
}

TEST(PrincipalEvents, SingleEventAndSingleBasisEvent) {
  {
    SymmetricMatrix k(1);
    k.element(0, 0) = 1.0f;
    const Trained t = trainPrincipal(k, 0);
    EXPECT_EQ(t.basis, EventIndexList{0});
    ASSERT_EQ(t.weights.size(), 1u);
    EXPECT_FLOAT_EQ(t.weights[0], 1.0f);
    EXPECT_FLOAT_EQ(t.q, 1.0f);
    EXPECT_EQ(t.etta, 10.0f * FLT_EPSILON);
  }
  // basisEventCount 1: the medoid; its weight is k_0 / K(b, b).
  const auto points = clusteredPoints({{0, 0}}, 30, 1.0, 4);
  SymmetricMatrix k(30);
  fillGaussian(k, points, 2.0);
  std::vector<float> pre(30, 0.0f), u(30, 1.0f), d;
  EventIndexList basis;
  float q = 0, etta = 0;
  PrincipalEvents pe({.eventCount = 30, .basisEventCount = 1, .precision = 0.001f, .kernel = k,
                      .basisOut = basis, .memberships = u, .quadraticFormOut = q, .etta = etta});
  ASSERT_TRUE(pe.run());
  ASSERT_EQ(basis.size(), 1u);
  // Uniform memberships: the medoid minimises the summed distance to every event.
  double bestSum = 1e300;
  std::int64_t medoid = -1;
  for (std::int64_t c = 0; c < 30; ++c) {
    double s = 0;
    for (std::int64_t f = 0; f < 30; ++f)
      s += c == f ? 0.0 : k.element(c, c) - 2.0 * k.element(c, f) + k.element(f, f);
    if (s < bestSum - 1e-9) {
      bestSum = s;
      medoid = c;
    }
  }
  EXPECT_EQ(basis[0], medoid);
  double centre = 0;
  for (std::int64_t j = 0; j < 30; ++j) centre += k.element(basis[0], j);
  EXPECT_NEAR(u[0], centre / 30.0 / k.element(basis[0], basis[0]), 1e-5);
}

TEST(PrincipalEvents, IdenticalEventsGiveAFiniteMinimumNormSolution) {
  // Events 0 and 1 identical, 2 far away; three basis events asked for.
  SymmetricMatrix k(3);
  for (int i = 0; i < 3; ++i) k.element(i, i) = 1.0f;
  k.element(0, 1) = 1.0f;
  k.element(0, 2) = 0.01f;
  k.element(1, 2) = 0.01f;
  std::vector<float> u{0.8f, 0.8f, 0.4f};
  EventIndexList basis;
  float q = 0, etta = 0;
  PrincipalEvents pe({.eventCount = 3, .basisEventCount = 3, .precision = 0.001f, .kernel = k,
                      .basisOut = basis, .memberships = u, .quadraticFormOut = q, .etta = etta});
  ASSERT_TRUE(pe.run());
  ASSERT_EQ(u.size(), basis.size());
  for (float w : u) EXPECT_TRUE(std::isfinite(w));
  EXPECT_TRUE(std::isfinite(q));
  // Only one of the twins is worth choosing: the other reduces no distance.
  EXPECT_EQ(std::count_if(basis.begin(), basis.end(), [](std::int64_t b) { return b < 2; }), 1);
}

TEST(PrincipalEvents, SelectionEndsOnceEveryDistanceIsBelowThePrecision) {
  // Three events 0.0002 apart (above the smallest useful decrease 0.0001, below the precision
  // 0.001): the first step leaves every distance below the precision and the selection ends
  // with that one event, although three were asked for.
  SymmetricMatrix k(3);
  for (int i = 0; i < 3; ++i)
    for (int j = i; j < 3; ++j) k.element(i, j) = i == j ? 1.0f : 0.9999f;
  std::vector<float> u(3, 1.0f);
  EventIndexList basis;
  float q = 0, etta = 0;
  PrincipalEvents pe({.eventCount = 3, .basisEventCount = 3, .precision = 0.001f, .kernel = k,
                      .basisOut = basis, .memberships = u, .quadraticFormOut = q, .etta = etta});
  ASSERT_TRUE(pe.run());
  EXPECT_EQ(basis, EventIndexList{0});  // ties go to the lower index
  ASSERT_EQ(u.size(), 1u);
  EXPECT_NEAR(u[0], (1.0f + 2 * 0.9999f) / 3.0f, 1e-6);  // k_0 / K(0, 0)

  // With a precision below those distances every further event still reduces a distance by
  // 0.0002, at least the smallest useful decrease (here 0.0001 x 1): all three are chosen.
  std::vector<float> u2(3, 1.0f);
  PrincipalEvents finer({.eventCount = 3, .basisEventCount = 3, .precision = 0.0001f, .kernel = k,
                         .basisOut = basis, .memberships = u2, .quadraticFormOut = q, .etta = etta,
                         .cancel = nullptr, .factor = 1.0f});
  ASSERT_TRUE(finer.run());
  EXPECT_EQ(basis, (EventIndexList{0, 1, 2}));
}

TEST(PrincipalEvents, EmptyInputStopRequestAndZeroMemberships) {
  SymmetricMatrix none(0);
  std::vector<float> u;
  EventIndexList basis;
  float q = -1, etta = 0;
  PrincipalEvents empty({.eventCount = 0, .basisEventCount = 0, .precision = 0.001f, .kernel = none,
                         .basisOut = basis, .memberships = u, .quadraticFormOut = q, .etta = etta});
  ASSERT_TRUE(empty.run());
  EXPECT_TRUE(basis.empty());
  EXPECT_EQ(q, 0.0f);
  EXPECT_EQ(etta, 10.0f * FLT_EPSILON);

  const auto points = clusteredPoints({{0, 0}}, 12, 1.0, 9);
  SymmetricMatrix k(12);
  fillGaussian(k, points, 1.0);
  std::vector<float> zeros(12, 0.0f);
  PrincipalEvents massless({.eventCount = 12, .basisEventCount = 3, .precision = 0.001f, .kernel = k,
                            .basisOut = basis, .memberships = zeros, .quadraticFormOut = q, .etta = etta});
  ASSERT_TRUE(massless.run());
  for (float w : zeros) EXPECT_TRUE(std::isfinite(w));

  StopFlagNotificator stop;
  stop.requestStop();
  std::vector<float> half(12, 0.5f);
  PrincipalEvents stopped({.eventCount = 12, .basisEventCount = 3, .precision = 0.001f, .kernel = k,
                           .basisOut = basis, .memberships = half, .quadraticFormOut = q, .etta = etta,
                           .cancel = &stop});
  EXPECT_FALSE(stopped.run());
}

TEST(PrincipalEvents, NoConvergingDecompositionIsAClearFailure) {
  // A damaged kernel value between the two basis events defeats all three decompositions.
  SymmetricMatrix k(2);
  k.element(0, 0) = 1.0f;
  k.element(1, 1) = 1.0f;
  k.element(0, 1) = std::nanf("");
  std::vector<float> u{0.7f, 0.7f};
  EventIndexList basis;
  float q = 0, etta = 0;
  PrincipalEvents pe({.eventCount = 2, .basisEventCount = 2, .precision = 0.001f, .kernel = k,
                      .basisOut = basis, .memberships = u, .quadraticFormOut = q, .etta = etta});
  try {
    pe.run();
    FAIL() << "expected a failure";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "No decomposition of the basis events' kernel matrix converged");
  }
  EXPECT_TRUE(u.empty());  // no weights were left behind for the chosen events
}

// The selection written out plainly: for every candidate c the sum over all candidates f of
// min(dist(c, f), nearest[f]) u_f^2, the first smallest sum chosen, the same ends.
EventIndexList plainSelection(const SymmetricMatrix& k, const std::vector<float>& u, std::int64_t count,
                              float precision, float minDecrease) {
  const std::int64_t n = k.size();
  std::vector<float> nearest(static_cast<std::size_t>(n), FLT_MAX);
  std::vector<std::int64_t> candidates;
  for (std::int64_t i = 0; i < n; ++i) candidates.push_back(i);
  auto dist = [&](std::int64_t c, std::int64_t f) {
    return f == c ? 0.0f : k.element(c, c) - 2.0f * k.element(c, f) + k.element(f, f);
  };
  EventIndexList basis;
  for (std::int64_t step = 0; step < count && !candidates.empty(); ++step) {
    double best = 0.0;
    std::int64_t chosen = -1;
    for (const std::int64_t c : candidates) {
      double sum = 0.0;
      for (const std::int64_t f : candidates) {
        const float uf = u[static_cast<std::size_t>(f)];
        sum += static_cast<double>(std::min(dist(c, f), nearest[static_cast<std::size_t>(f)])) * (uf * uf);
      }
      if (chosen < 0 || sum < best) {
        best = sum;
        chosen = c;
      }
    }
    basis.push_back(chosen);
    float maxDecrease = 0.0f, maxDistance = 0.0f;
    for (const std::int64_t f : candidates) {
      const float d = dist(chosen, f);
      float& current = nearest[static_cast<std::size_t>(f)];
      if (d < current) {
        maxDecrease = std::max(maxDecrease, current - d);
        current = d;
      }
      maxDistance = std::max(maxDistance, current);
    }
    candidates.erase(std::find(candidates.begin(), candidates.end(), chosen));
    if (maxDecrease < minDecrease) {
      if (basis.size() > 1) basis.pop_back();
      break;
    }
    if (maxDistance < precision) break;
  }
  return basis;
}

// A realistic matrix (mixed columns, 2 500 events): the candidate scoring reads the packed
// triangle once on all cores and adds each candidate's terms in another order than the plain
// search; it must still choose the same events in the same order, and give the same bits on
// one thread as on all, and in plain registers as in AVX-512 ones.
TEST(PrincipalEvents, MixedColumnKernelSelectionMatchesThePlainSearchOnAnyThreadCount) {
  const std::int64_t n = 2500;
  SymmetricMatrix k(n);
  testing::fillMixedColumnKernel(k, 6);
  std::vector<float> predefined(static_cast<std::size_t>(n), 0.0f), u, d;
  float etta = 0;
  coordOpt opt({.eventCount = n, .precision = 1e-6f, .kernel = k, .predefined = predefined, .ettaOut = etta,
                .memberships = u, .maxIterations = 100, .distances = d});
  ASSERT_TRUE(opt());
  auto train = [&] {
    Trained t;
    t.weights = u;
    t.etta = etta;
    PrincipalEvents pe({.eventCount = n, .basisEventCount = 8, .precision = 0.001f, .kernel = k,
                        .basisOut = t.basis, .memberships = t.weights, .quadraticFormOut = t.q,
                        .etta = t.etta});
    EXPECT_TRUE(pe.run());
    return t;
  };
  const Trained all = train();
  Trained single;
  {
    const ParallelThreadLimit oneThread(1);
    single = train();
  }
  Trained narrow;
  {
    const WideVectorsOff plainForms;
    narrow = train();
  }
  EXPECT_EQ(all.basis, plainSelection(k, u, 8, 0.001f, 0.001f * 0.1f));
  testing::expectSameTraining(single, all);
  testing::expectSameTraining(narrow, all);
}

// Off-diagonal values above the diagonal make distances below zero, so that the terms of
// the chosen events, which no longer count, are not all zero: the selection must leave them
// out in every form of its pass (rows in groups and alone, whole octets of columns and the
// rest, plain and AVX-512 registers), as the plain search does.
TEST(PrincipalEvents, NegativeDistancesOfChosenEventsStayOutOfTheSums) {
  const std::int64_t n = 203;
  SymmetricMatrix k(n);
  std::mt19937 rng(3);
  std::uniform_real_distribution<float> diagonal(0.2f, 1.0f), offDiagonal(0.0f, 1.0f), membership(0.0f, 1.0f);
  for (std::int64_t i = 0; i < n; ++i) {
    k.element(i, i) = diagonal(rng);
    for (std::int64_t j = i + 1; j < n; ++j) k.element(i, j) = offDiagonal(rng);
  }
  std::vector<float> u(static_cast<std::size_t>(n));
  for (float& x : u) x = membership(rng);
  constexpr std::int64_t kCount = 12;
  auto select = [&] {
    Trained t;
    t.weights = u;
    PrincipalEvents pe({.eventCount = n, .basisEventCount = kCount, .precision = 1e-9f, .kernel = k,
                        .basisOut = t.basis, .memberships = t.weights, .quadraticFormOut = t.q,
                        .etta = t.etta});
    EXPECT_TRUE(pe.run());
    return t;
  };
  const Trained all = select();
  Trained narrow, single;
  {
    const WideVectorsOff plainForms;
    narrow = select();
  }
  {
    const ParallelThreadLimit oneThread(1);
    single = select();
  }
  EXPECT_EQ(all.basis, plainSelection(k, u, kCount, 1e-9f, 1e-9f * 0.1f));
  testing::expectSameTraining(narrow, all);
  testing::expectSameTraining(single, all);
}

}  // namespace
}  // namespace orvane
