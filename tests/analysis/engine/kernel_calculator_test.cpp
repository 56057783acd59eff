/*
 * Tests the kernel calculator against a double precision reference on a three-column fixture. Each
 * row pair adds the squared numeric difference times weightDivSigma, adds both compiled discrete
 * weights when the discrete values differ, and, when string indices differ, adds the
 * similarity-matrix distance times weighDivNColumns. The multiplicative kernel takes exp of minus
 * the summed row distances; the additive kernel sums exp of minus each row distance. The pairwise
 * kernel then serves as the reference for the matrix fill, normalisation, stop and shape checks,
 * and KernelDistance.
 */
#include "analysis/engine/kernel_calculator.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include "analysis/base/notificator.h"
#include "analysis/engine/kernel_of_distance.h"
#include "analysis/engine/string_matrix.h"

namespace orvane {
namespace {

// Columns: 0 continuous (weightDivSigma 0.5), 1 plain discrete, 2 string (weighDivNColumns 0.25
// over a complete 3x3 similarity matrix).
struct KernelFixture {
  ModelColumns columns;
  ModelStatistics statistics;

  KernelFixture() {
    ColumnDefinition numeric;
    numeric.type = MiningDataType::kContinuousFloat;
    numeric.name = L"bytes";
    ColumnDefinition discrete;
    discrete.type = MiningDataType::kDiscreteText;
    discrete.name = L"proto";
    ColumnDefinition text;
    text.type = MiningDataType::kDiscreteText;
    text.name = L"url";
    text.useSmartStrings = true;
    columns.push_back(numeric);
    columns.push_back(discrete);
    columns.push_back(text);
    // The statistics are built from the finished column list first; the three per-column settings
    // the reference relies on are written afterwards.
    statistics = ModelStatistics(columns);
    statistics[0].weightDivSigma = 0.5f;
    statistics[2].stringStatistics.weighDivNColumns = 0.25f;
    auto matrix = std::make_unique<StringMatrix>(3, 3);
    // Must stay equal to the table in referenceRowDistance, or the reference and the calculator
    // measure different strings.
    const float s[3][3] = {{4, 1, 0}, {1, 3, 2}, {0, 2, 5}};
    for (int a = 0; a < 3; ++a)
      for (int b = 0; b < 3; ++b) matrix->matrix().at(a, b) = s[a][b];
    statistics[2].stringStatistics.setMatrix(std::move(matrix));
  }

  // One row per entry of rows: {numeric, discrete value, discrete weight, string index}.
  static CompiledEvent event(std::vector<std::array<float, 4>> rows) {
    // The discrete column keeps its value in the row and its weight in the compiled data, so r[1]
    // decides whether values differ and r[2] is what gets added.
    CompiledEvent e(3, 0);
    for (const auto& r : rows) {
      EventRow row(3, 0);
      row.values = {r[0], r[1], r[3]};
      const float compiled[3] = {r[0], r[2], r[3]};
      e.appendRow(row, compiled);
    }
    return e;
  }
};

// Reference in double precision straight from the kernel's definition.
double referenceRowDistance(const std::array<float, 4>& a, const std::array<float, 4>& b) {
  const double s[3][3] = {{4, 1, 0}, {1, 3, 2}, {0, 2, 5}};
  double d = (static_cast<double>(a[0]) - b[0]) * (static_cast<double>(a[0]) - b[0]) * 0.5;
  if (a[1] != b[1]) d += static_cast<double>(a[2]) + b[2];
  const int i = static_cast<int>(a[3]), j = static_cast<int>(b[3]);
  // Worked for indices 0 and 2: (4 + 5 - 2*0) * 0.25 = 2.25. Equal indices add nothing, whatever
  // the diagonal holds.
  if (i != j) d += (s[i][i] + s[j][j] - 2 * s[i][j]) * 0.25;
  return d;
}

TEST(KernelType, ValuesMatchADoublePrecisionReference) {
  KernelFixture f;
  MultiplicativeKernelType mult(true, 0);
  AdditiveKernelType add;
  KernelCalculator km(f.columns, f.statistics, mult, false);
  KernelCalculator ka(f.columns, f.statistics, add, false);
  const std::array<float, 4> r1{1.0f, 0, 0.3f, 0}, r2{2.5f, 1, 0.2f, 1}, r3{1.0f, 0, 0.3f, 2};
  // Rows pair by position: a's r1 with b's r3, and a's r2 with b's r1.
  const CompiledEvent a = KernelFixture::event({r1, r2});
  const CompiledEvent b = KernelFixture::event({r3, r1});
  // Row pair 0: (1-1)^2 .5 + 0 + (4 + 5 - 0) .25 = 2.25; row pair 1: 1.5^2 .5 + .5 + (3+4-2) .25.
  const double d0 = referenceRowDistance(r1, r3), d1 = referenceRowDistance(r2, r1);
  EXPECT_DOUBLE_EQ(d0, 2.25);
  EXPECT_NEAR(d1, 1.125 + 0.5 + 1.25, 1e-7);
  // Multiplicative: exp(-(2.25 + 2.875)) = exp(-5.125). Additive: exp(-2.25) + exp(-2.875).
  EXPECT_NEAR(km.kernel(a, b), std::exp(-(d0 + d1)), 1e-7);
  EXPECT_NEAR(ka.kernel(a, b), std::exp(-d0) + std::exp(-d1), 1e-6);
  // An event against itself has zero distance in every row, so the kernel is 1 multiplicatively
  // and the row count (2) additively.
  EXPECT_FLOAT_EQ(km.kernel(a, a), 1.0f);
  EXPECT_FLOAT_EQ(ka.kernel(a, a), 2.0f);
  EXPECT_EQ(km.kernel(a, b), km.kernel(b, a));
}

// The kernel answers far pairs without the library's exp: every float it gives must be the one
// std::exp gives, on both sides of where e^-x stops rounding to a subnormal.
TEST(KernelType, KernelOfADistanceIsTheFloatOfExpEverywhere) {
  constexpr float kEdge = 0x1.9fe368p6f;
  std::vector<float> distances = {0.0f, -0.0f, 1.0f, 20.5f, 87.3f, 100.0f, 103.0f, 103.28f, 150.0f, 1e30f,
                                  std::numeric_limits<float>::infinity(), -3.0f,
                                  std::numeric_limits<float>::quiet_NaN()};
  // Steps 64 floats below and above the edge one ulp at a time, so a shortcut threshold off by a
  // few ulps shows as a differing bit pattern.
  float below = kEdge, above = kEdge;
  for (int k = 0; k < 64; ++k) {
    distances.push_back(below = std::nextafter(below, 0.0f));
    distances.push_back(above = std::nextafter(above, 1e9f));
  }
  distances.push_back(kEdge);
  for (float d : distances) {
    const float expected = std::exp(-d);
    const float got = kernelOfDistance(d);
    // NaN only has to stay NaN, because payload bits need not agree; every other case compares
    // exact bits, which tells +0 from -0 and one subnormal from the next.
    if (std::isnan(expected)) {
      EXPECT_TRUE(std::isnan(got)) << d;
    } else {
      EXPECT_EQ(std::bit_cast<std::uint32_t>(got), std::bit_cast<std::uint32_t>(expected)) << std::hexfloat << d;
    }
  }
  // Just short of the edge the result is still the smallest subnormal, not yet 0.
  EXPECT_GT(kernelOfDistance(std::nextafter(kEdge, 0.0f)), 0.0f);
}

TEST(KernelType, RowCountRulesOfBothKernels) {
  KernelFixture f;
  const std::array<float, 4> r{1, 0, 0.5f, 1};
  const CompiledEvent two = KernelFixture::event({r, r});
  const CompiledEvent three = KernelFixture::event({r, r, r});
  // Per the assertions below, with false a pair shorter than 3 rows gives 0; with true, equal
  // lengths match whatever the 3, and unequal lengths give 0.
  MultiplicativeKernelType strict(false, 3), smart(true, 3);
  AdditiveKernelType add;
  KernelCalculator ks(f.columns, f.statistics, strict, false);
  KernelCalculator km(f.columns, f.statistics, smart, false);
  KernelCalculator ka(f.columns, f.statistics, add, false);
  EXPECT_EQ(ks.kernel(two, two), 0.0f);  // shorter than the longest training sequence
  EXPECT_EQ(ks.kernel(three, three), 1.0f);
  EXPECT_EQ(km.kernel(two, two), 1.0f);
  EXPECT_EQ(km.kernel(two, three), 0.0f);  // different lengths never match
  // Each of the two common rows is identical and gives exp(0) = 1; the third row of `three` has no
  // partner.
  EXPECT_EQ(ka.kernel(two, three), 2.0f);  // the two common rows add up
  const CompiledEvent empty(3, 0);
  EXPECT_EQ(ka.kernel(empty, two), 0.0f);
}

TEST(KernelType, EqualStringIndicesAndZeroSigmaAddNothing) {
  KernelFixture f;
  // With weight 0 the numeric gap of 12 would have added 0.5 * 144 = 72; now it adds nothing.
  f.statistics[0].weightDivSigma = 0.0f;  // sigma 0: the column no longer counts
  // Both rows use string index 1, so this changed diagonal is never read and the kernel stays
  // exactly 1.
  f.statistics[2].stringStatistics.matrix()->matrix().at(1, 1) = 100.0f;
  MultiplicativeKernelType mult(true, 0);
  KernelCalculator k(f.columns, f.statistics, mult, false);
  const CompiledEvent a = KernelFixture::event({{5, 0, 0.5f, 1}});
  const CompiledEvent b = KernelFixture::event({{-7, 0, 0.5f, 1}});
  EXPECT_EQ(k.kernel(a, b), 1.0f);
  // A value of probability 0 or 1 has the huge compiled weight: a differing row gives 0.
  const CompiledEvent c = KernelFixture::event({{5, 1, 1.7014117e38f, 1}});
  const CompiledEvent d = KernelFixture::event({{5, 2, 1.7014117e38f, 1}});
  EXPECT_EQ(k.kernel(c, d), 0.0f);
  EXPECT_FALSE(std::isnan(k.kernel(c, d)));
}

// Numbers are in [-3, 3), discrete values 0 to 2 with weight 0.1 * (v + 1), and string indices 0
// to 2, inside the 3x3 matrix. Lengths are fixed at 2 or drawn from 1 to 3, and fixed seeds make
// each run repeatable.
CompiledEventList randomEvents(std::int64_t n, bool varyLength, unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<float> num(-3.0f, 3.0f);
  std::uniform_int_distribution<int> pick(0, 2), len(1, 3);
  CompiledEventList list;
  for (std::int64_t e = 0; e < n; ++e) {
    std::vector<std::array<float, 4>> rows;
    const int count = varyLength ? len(rng) : 2;
    for (int r = 0; r < count; ++r) {
      const int v = pick(rng);
      rows.push_back({num(rng), static_cast<float>(v), 0.1f * static_cast<float>(v + 1), static_cast<float>(pick(rng))});
    }
    list.push_back(KernelFixture::event(rows));
  }
  return list;
}

// The columnar fill (equal lengths) and the event-by-event fill (varying lengths) both give,
// bit for bit, the kernel of each pair.
TEST(KernelCalculator, FilledMatrixEqualsPairwiseKernelBitForBit) {
  KernelFixture f;
  // Fixed-length events all have 2 rows; the varying lists also hold 1- and 3-row events, so the
  // length rule is exercised by the fill too.
  MultiplicativeKernelType mult(false, 2);
  AdditiveKernelType add;
  for (const KernelType* type : {static_cast<const KernelType*>(&mult), static_cast<const KernelType*>(&add)}) {
    for (bool vary : {false, true}) {
      const CompiledEventList events = randomEvents(700, vary, vary ? 3u : 4u);
      KernelCalculator k(f.columns, f.statistics, *type, false);
      // The matrix side must equal the event count; a mismatch throws, as tested below.
      SymmetricMatrix m(700);
      ASSERT_TRUE(k.fillMatrix(events, m));
      // Every 7th row against all 700 columns: 100 × 700 pairs compared with exact float equality.
      for (std::int64_t i = 0; i < 700; i += 7)
        for (std::int64_t j = 0; j < 700; ++j)
          ASSERT_EQ(m.element(i, j), k.kernel(events[i], events[j])) << i << "," << j << " vary=" << vary;
    }
  }
}

TEST(KernelCalculator, NormalisedAdditiveMatrix) {
  KernelFixture f;
  AdditiveKernelType add;
  KernelCalculator k(f.columns, f.statistics, add, true);
  const std::array<float, 4> r{1, 0, 0.5f, 1}, other{3, 1, 0.5f, 2};
  CompiledEventList events;
  events.push_back(KernelFixture::event({r}));
  events.push_back(KernelFixture::event({r}));
  events.push_back(KernelFixture::event({r, other}));
  SymmetricMatrix m(3);
  // Events 0 and 1 are identical: 1 / sqrt(1 · 1) = 1. Event 2 shares only its r row with event 0,
  // so its raw kernel is 1 against a self kernel of 2, giving 1 / sqrt(2) = 0.70710677.
  ASSERT_TRUE(k(events, m));
  EXPECT_FLOAT_EQ(m.element(0, 1), 1.0f);
  EXPECT_FLOAT_EQ(m.element(0, 2), 0.70710677f);
  EXPECT_EQ(m.element(2, 2), 1.0f);

  // A single event normalises to exactly 1 on the diagonal.
  SymmetricMatrix single(1);
  CompiledEventList one;
  one.push_back(KernelFixture::event({r}));
  ASSERT_TRUE(k(one, single));
  EXPECT_EQ(single.element(0, 0), 1.0f);
}

TEST(KernelCalculator, StopRequestEndsTheFillAndBadShapesAreRefused) {
  KernelFixture f;
  AdditiveKernelType add;
  KernelCalculator k(f.columns, f.statistics, add, false);
  const CompiledEventList events = randomEvents(50, true, 9);
  SymmetricMatrix m(50);
  StopFlagNotificator stop;
  // The stop is requested before the fill starts, so fillMatrix reports false instead of
  // completing.
  stop.requestStop();
  EXPECT_FALSE(k.fillMatrix(events, m, &stop));
  SymmetricMatrix wrong(49);
  EXPECT_THROW(k.fillMatrix(events, wrong), std::invalid_argument);
  CompiledEventList narrow;
  // A two-column event cannot be measured against the three-column model.
  narrow.addEvent(2, 0);
  SymmetricMatrix one(1);
  EXPECT_THROW(k.fillMatrix(narrow, one), std::invalid_argument);
}

TEST(KernelDistance, SameObjectIsZeroAndRowDistanceReducesCommonRows) {
  KernelFixture f;
  MultiplicativeKernelType mult(true, 0);
  KernelCalculator k(f.columns, f.statistics, mult, false);
  int calls = 0;
  // The reducer counts its calls and returns the negated mean of the values it gets.
  KernelDistance distance(k, [&](const std::vector<float>& v) {
    ++calls;
    float s = 0;
    for (float x : v) s += x;
    return -s / static_cast<float>(v.size());
  });
  const CompiledEvent a = KernelFixture::event({{1, 0, 0.5f, 0}});
  const CompiledEvent twin = KernelFixture::event({{1, 0, 0.5f, 0}});
  const CompiledEvent b = KernelFixture::event({{3, 0, 0.5f, 0}, {0, 0, 0, 0}});
  // Neither zero-distance case calls the reducer; calls stays 0 until rowDistance.
  EXPECT_EQ(distance.kernelDistance(a, a), 0.0f);
  EXPECT_EQ(distance.kernelDistance(a, twin), 0.0f);
  // Only the first row of b has a partner: (1 - 3)^2 * 0.5 = 2.
  EXPECT_FLOAT_EQ(distance.rowDistance(a, b), 2.0f);  // one common row: 2^2 x 0.5, made positive
  EXPECT_EQ(calls, 1);
  const CompiledEvent empty(3, 0);
  // With no common rows the answer is 0 without calling the reducer.
  EXPECT_EQ(distance.rowDistance(a, empty), 0.0f);
  EXPECT_EQ(calls, 1);
}

}  // namespace
}  // namespace orvane
