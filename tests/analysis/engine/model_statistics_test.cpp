/*
 * Checks how ModelStatistics turns per-column sums and value dictionaries into finished
 * statistics, and how PrecedentSet maps stored events onto those dictionaries. Each test fills a
 * column's sums or dictionary by hand, calls finalize with a row count and a divisor D, and then
 * reads back sigma, scale factors, probabilities or string matrices. A copy can be extended with
 * unseen values and given a classification matrix through prepareStringMatrices, while the trained
 * original keeps its own matrix. The PrecedentSet tests run recompile, which rewrites discrete
 * codes from each precedent's literal values and may grow the dictionaries.
 */
#include "analysis/engine/model_statistics.h"

#include <gtest/gtest.h>

#include <cmath>

#include "analysis/base/notificator.h"
#include "analysis/engine/precedent_set.h"

namespace orvane {
namespace {

// Builds a column definition. In the continuous cases a sigmaPower of 0 divides by sigma and a
// power of 1 divides by sigma squared.
ColumnDefinition column(const wchar_t* name, std::int32_t type, float kindFactor,
                        std::int32_t sigmaPower = 0) {
  ColumnDefinition d;
  d.name = name;
  d.type = type;
  d.kindFactor = kindFactor;
  d.sigmaPower = sigmaPower;
  return d;
}

// Narrows each value to float before adding it, and squares that float in double, so the sums hold
// what float input rows would give.
void accumulate(ColumnStatistics& s, const std::vector<double>& values) {
  for (double v : values) {
    const float x = static_cast<float>(v);
    s.sum += x;
    s.sumOfSquares += static_cast<double>(x) * x;
  }
}

TEST(ColumnStatistics, ContinuousColumnGetsSigmaAndScale) {
  struct Case {
    std::vector<double> values;
    std::int32_t sigmaPower;
    float D;
    double sigma;
    double weightDivSigma;
  };
  // For 1, 2 and 3 the mean is 2 and the population variance is (1 + 0 + 1) / 3 = 2/3, so sigma is
  // sqrt(2/3), about 0.8165.
  const double s123 = std::sqrt(2.0 / 3.0);
  // weightDivSigma is kindFactor over sigma times D: 0.5 / (0.8165 x 2) = 0.306. With sigmaPower 1
  // and D 1 the divisor is sigma squared, so 0.5 / (2/3) = 0.75. One row or a constant column
  // gives sigma 0, and the scale is then 0 rather than a division by zero.
  const Case cases[] = {
      {{1, 2, 3}, 0, 2.0f, s123, 0.5 / (s123 * 2)},          // 0.8164966, 0.3061862
      {{1, 2, 3}, 1, 1.0f, s123, 0.5 / (2.0 / 3.0)},         // sigma squared
      {{5}, 0, 1.0f, 0.0, 0.0},                              // one row: no contribution
      {{4, 4, 4, 4}, 0, 1.0f, 0.0, 0.0},                     // constant column
  };
  for (const Case& c : cases) {
    ModelColumns columns;
    columns.push_back(column(L"x", MiningDataType::kContinuousFloat, 0.5f, c.sigmaPower));
    ModelStatistics stats(columns);
    accumulate(stats[0], c.values);
    // finalize returns true when it runs to the end, and for a continuous column it sets N to the
    // row count.
    ASSERT_TRUE(stats.finalize(static_cast<std::int32_t>(c.values.size()), c.D));
    EXPECT_EQ(stats[0].N, static_cast<std::int32_t>(c.values.size()));
    EXPECT_NEAR(stats[0].sigma, c.sigma, 1e-6);
    EXPECT_NEAR(stats[0].weightDivSigma, c.weightDivSigma, 1e-6);
  }
}

// Values near 1000 over 100 000 rows: float sums give a variance that is plainly wrong (often
// negative); the double sums must give 2/3.
TEST(ColumnStatistics, LargeOffsetValuesKeepTheirVariance) {
  ModelColumns columns;
  columns.push_back(column(L"x", MiningDataType::kContinuousInteger, 0.5f));
  ModelStatistics stats(columns);
  const int n = 100000;
  // Long double reference sums over the same float values give the variance that the tested double
  // sums are compared against.
  long double sum = 0, sumSq = 0;
  for (int i = 0; i < n; ++i) {
    const float x = static_cast<float>(1001 + i % 3);
    stats[0].sum += x;
    stats[0].sumOfSquares += static_cast<double>(x) * x;
    sum += x;
    sumSq += static_cast<long double>(x) * x;
  }
  ASSERT_TRUE(stats.finalize(n, 1.0f));
  const long double variance = (sumSq - sum * sum / n) / n;  // exact: about 2/3
  EXPECT_NEAR(variance, 2.0L / 3.0L, 1e-4L);
  EXPECT_NEAR(stats[0].sigma, std::sqrt(static_cast<double>(variance)), 1e-5);
  EXPECT_NEAR(stats[0].weightDivSigma, 0.5 / std::sqrt(static_cast<double>(variance)), 1e-5);
}

TEST(ColumnStatistics, DiscreteColumnGetsProbabilitiesAndScale) {
  ModelColumns columns;
  columns.push_back(column(L"proto", MiningDataType::kDiscreteText, 0.2f,
                           StandardPowerDegrees::kSquare));
  columns.push_back(column(L"single", MiningDataType::kDiscreteInteger, 0.2f));
  ModelStatistics stats(columns);
  // Three rows with "a" twice and "b" once give 2/3 and 1/3, and finalize appends one more entry
  // after the seen values.
  stats[0].dictionary.add(Variant(L"a"));
  stats[0].dictionary.add(Variant(L"a"));
  stats[0].dictionary.add(Variant(L"b"));
  for (int i = 0; i < 3; ++i) stats[1].dictionary.add(Variant(std::int32_t{7}));
  ASSERT_TRUE(stats.finalize(3, 1.0f));

  const std::vector<float> expected = {2.0f / 3, 1.0f / 3, 1.0f / 3};
  ASSERT_EQ(stats[0].probabilities.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) EXPECT_NEAR(stats[0].probabilities[i], expected[i], 1e-7);
  EXPECT_NEAR(stats[0].weightDivNStates2, 0.05f, 1e-8);  // 0.2 / 2^2
  // A value never seen gets the trailing probability 1/(k+1).
  EXPECT_NEAR(stats[0].probability(5), 1.0f / 3, 1e-7);

  // One value in training: probability 1, trailing 0.5.
  ASSERT_EQ(stats[1].probabilities.size(), 2u);
  EXPECT_FLOAT_EQ(stats[1].probabilities[0], 1.0f);
  EXPECT_FLOAT_EQ(stats[1].probabilities[1], 0.5f);
  // With a single value the divisor of kindFactor is 1, so the scale stays 0.2.
  EXPECT_FLOAT_EQ(stats[1].weightDivNStates2, 0.2f);
  EXPECT_EQ(stats[1].N, 0);  // N is not changed for discrete columns
}

TEST(ColumnStatistics, StringColumnGetsCompleteMatrix) {
  ModelColumns columns;
  ColumnDefinition url = column(L"url", MiningDataType::kDiscreteText, 0.2f);
  // Smart-string handling with "/" as delimiter and two algorithm weights makes finalize build a
  // similarity matrix in place of probabilities.
  url.useSmartStrings = true;
  url.stringDelimiters = L"/";
  url.stringAlgorithmWeights[0] = url.stringAlgorithmWeights[1] = 0.5f;
  url.stringAlgorithmCoeffs[0] = 1.0f;
  columns.push_back(url);
  ModelStatistics stats(columns);
  stats[0].dictionary.add(Variant(L"a/b"));
  stats[0].dictionary.add(Variant(L"a/c"));
  ASSERT_TRUE(stats.finalize(2, 4.0f));
  // finalize sets this from kindFactor 0.2 and the D of 4 it was given.
  EXPECT_FLOAT_EQ(stats[0].stringStatistics.weighDivNColumns, 0.05f);
  StringMatrix* m = stats[0].stringStatistics.matrix();
  ASSERT_NE(m, nullptr);
  EXPECT_TRUE(m->complete());
  EXPECT_FLOAT_EQ(m->similarity(0, 1), 1.0f);
  EXPECT_FLOAT_EQ(m->similarity(1, 1), 1.5f);
  EXPECT_TRUE(stats[0].probabilities.empty());

  // Classification: a copy extended by a new value gets a classification matrix.
  ModelStatistics working(stats);
  // "x/b" becomes index 2 in the copy's dictionary, after the two trained values.
  working[0].addUnseenValue(Variant(L"x/b"), -1);
  EXPECT_TRUE(working[0].probabilities.empty());  // string columns keep no probabilities
  // Builds the copy's matrix against the trained statistics. knownCount is the two trained values,
  // and the new value at index 2 gets similarities to them and to itself.
  working.prepareStringMatrices(stats);
  StringMatrix* cm = working[0].stringStatistics.matrix();
  ASSERT_NE(cm, nullptr);
  EXPECT_FALSE(cm->complete());
  EXPECT_EQ(cm->knownCount(), 2);
  EXPECT_FLOAT_EQ(cm->similarity(2, 0), 0.0f + 0.5f);  // x~a: 0, b~b: 1 * 0.5
  EXPECT_FLOAT_EQ(cm->similarity(2, 2), 1.5f);         // self-similarity column
  // The trained statistics keep their own complete matrix.
  EXPECT_TRUE(stats[0].stringStatistics.matrix()->complete());
}

TEST(ModelStatistics, FinalizeRejectsZeroDivisorAndStopsOnRequest) {
  ModelColumns columns;
  columns.push_back(column(L"x", MiningDataType::kContinuousFloat, 0.5f));
  columns.push_back(column(L"y", MiningDataType::kContinuousFloat, 0.5f));
  ModelStatistics stats(columns);
  accumulate(stats[0], {1, 2, 3});
  // A D of 0 throws before any column is changed, so N stays 0.
  EXPECT_THROW(stats.finalize(3, 0.0f), std::invalid_argument);
  EXPECT_EQ(stats[0].N, 0);

  StopFlagNotificator stop;
  // The stop is requested before the call, so finalize returns false without finishing the first
  // column.
  stop.requestStop();
  EXPECT_FALSE(stats.finalize(3, 1.0f, &stop));
  EXPECT_EQ(stats[0].N, 0);  // not reached: keeps its sums
  EXPECT_DOUBLE_EQ(stats[0].sum, 6.0);
}

TEST(ColumnStatistics, UnseenValueTakesTrailingProbability) {
  ModelColumns columns;
  columns.push_back(column(L"d", MiningDataType::kDiscreteText, 0.2f));
  ModelStatistics stats(columns);
  EXPECT_EQ(stats[0].addUnseenValue(Variant(L"first"), -1), 0);
  EXPECT_FLOAT_EQ(stats[0].probabilities.back(), 0.5f);  // empty list: 0.5
  // With a hand-set list of two values plus the trailing 0.5, the next unseen value leaves four
  // entries that again end in 0.5.
  stats[0].probabilities = {0.75f, 0.25f, 0.5f};
  stats[0].addUnseenValue(Variant(L"second"), -1);
  EXPECT_EQ(stats[0].dictionary.entryAt(1).count, -1);
  EXPECT_EQ(stats[0].probabilities.size(), 4u);
  EXPECT_FLOAT_EQ(stats[0].probabilities[3], 0.5f);
}

// Builds a one-row precedent whose stored codes are `values` and whose literalValues are what
// recompile maps onto the dictionaries.
Precedent makePrecedent(std::vector<Variant> literals, std::vector<float> values, float m) {
  const std::int32_t width = static_cast<std::int32_t>(values.size());
  Precedent p(width, m, true, 40000.0);
  EventRow row(width, 0);
  row.values = values;
  p.appendRow(row, nullptr);
  p.literalValues = std::move(literals);
  return p;
}

TEST(PrecedentSet, RecompileMapsLiteralsOntoDictionaries) {
  ModelColumns columns;
  columns.push_back(column(L"proto", MiningDataType::kDiscreteText, 0.2f));
  columns.push_back(column(L"bytes", MiningDataType::kContinuousInteger, 0.5f));
  ModelStatistics stats(columns);
  stats[0].dictionary.add(Variant(L"tcp"));
  stats[0].dictionary.add(Variant(L"udp"));
  stats[0].probabilities = {0.5f, 0.5f, 1.0f / 3};

  PrecedentSet set;
  // Stored indices are stale (as after retraining): udp is now 1.
  set.insert(makePrecedent({Variant(L"udp"), Variant(10.0)}, {0.0f, 10.0f}, 0.9f));
  ModelStatistics before(stats);
  // recompile returns false when no precedent brings a new literal. It still rewrites the stored
  // code 0 of "udp" to its dictionary index 1.
  EXPECT_FALSE(set.recompile(stats));  // all values known
  EXPECT_EQ(stats[0].dictionary.size(), 2);
  EXPECT_EQ(stats[0].probabilities.size(), 3u);
  EXPECT_FLOAT_EQ(set.begin()->values(0)[0], 1.0f);
  EXPECT_FLOAT_EQ(set.begin()->values(0)[1], 10.0f);  // continuous untouched

  // "icmp" is unknown, so recompile adds it as index 2 and appends one probability.
  set.insert(makePrecedent({Variant(L"icmp"), Variant(5.0)}, {9.0f, 5.0f}, 0.1f));
  EXPECT_TRUE(set.recompile(stats));
  EXPECT_EQ(stats[0].dictionary.size(), 3);
  EXPECT_EQ(stats[0].dictionary.entryAt(2).count, 0);  // precedents add with count 0
  EXPECT_EQ(stats[0].probabilities.size(), 4u);

  // find() locates the precedent whose event equals a compiled event.
  CompiledEvent probe(2, 0);
  EventRow row(2, 0);
  // After recompile, code 2 is "icmp", so this matches the second precedent, which has membership
  // 0.1.
  row.values = {2.0f, 5.0f};
  probe.appendRow(row, nullptr);
  auto found = set.find(probe);
  ASSERT_NE(found, set.end());
  EXPECT_FLOAT_EQ(found->membership, 0.1f);
  row.values = {2.0f, 6.0f};
  CompiledEvent other(2, 0);
  other.appendRow(row, nullptr);
  EXPECT_EQ(set.find(other), set.end());

  // An equal precedent is not added twice.
  EXPECT_FALSE(set.insert(makePrecedent({Variant(L"icmp"), Variant(5.0)}, {2.0f, 5.0f}, 0.7f))
                   .second);
  // The rejected precedent equals a stored one in its values, even though its membership of 0.7
  // differs.
  EXPECT_EQ(set.size(), 2u);
}

TEST(PrecedentSet, RecompileRejectsMissingLiteralsWithoutChanges) {
  ModelColumns columns;
  columns.push_back(column(L"proto", MiningDataType::kDiscreteText, 0.2f));
  ModelStatistics stats(columns);
  PrecedentSet set;
  // A precedent with no literal values cannot be mapped, so recompile throws and the dictionary
  // stays empty.
  set.insert(makePrecedent({}, {0.0f}, 0.5f));
  EXPECT_THROW(set.recompile(stats), std::runtime_error);
  EXPECT_EQ(stats[0].dictionary.size(), 0);
}

}  // namespace
}  // namespace orvane
