/*
 * Drives CValueList and CStatCalculator only through automation calls by name, so the checks see
 * what a script would see. Each scenario makes a fresh object. No state carries over from one test
 * or statisticsOf call to the next. Value lists answer check with -1 for a match and 0 otherwise,
 * and fail with E_UNEXPECTED when their values are no one-dimensional list. The calculator's count
 * and extremes move even when processNumber fails on its arithmetic.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "automation/stat_calculator.h"
#include "automation/value_list.h"
#include "platform/oleaut/variant_arrays.h"
#include "tests/automation/automation_test_support.h"

namespace orvane {
namespace {

using testing::failureOf;

// The result comes back as a Variant, so expectations must be int32 Variants: -1 for a match, 0
// for none.
Variant check(Dispatch& list, const Variant& value) { return callMethod(list, L"check", {value}); }

TEST(ValueList, ChecksAsAutomationCompares) {
  auto list = makeCom<CValueList>();
  EXPECT_EQ(check(*list, Variant(L"abc")), Variant(std::int32_t{0}));  // a new list is empty
  const Variant values = makeVariantArray({Variant(L"abc"), Variant(std::int32_t{2})});
  putProperty(*list, L"values", values);
  struct Case {
    Variant value;
    std::int32_t expected;
  };
  int index = 0;
  // "ABC" matches "abc" without regard to case, 2.0 matches the int32 2 across numeric types, and
  // null and empty match nothing.
  for (const auto& c : std::vector<Case>{{Variant(L"ABC"), -1},
                                         {Variant(2.0), -1},
                                         {Variant(L"2"), 0},  // text is never equal to a number
                                         {Variant(L"abd"), 0},
                                         {Variant::null(), 0},
                                         {Variant(), 0}}) {
    EXPECT_EQ(check(*list, c.value), Variant(c.expected)) << "case " << index++;
  }
  EXPECT_EQ(getProperty(*list, L"values"), values);  // checking leaves the list as it was

  // A list of another element type is read element by element.
  putProperty(*list, L"values", makeBstrArray({L"x", L"Y"}));
  // The text array holds "x" and "Y", so "y" matches only through the case-insensitive comparison.
  EXPECT_EQ(check(*list, Variant(L"y")), Variant(std::int32_t{-1}));
}

TEST(ValueList, ValuesThatAreNoListFailUnexpected) {
  testing::RecordedReports reports;
  auto list = makeCom<CValueList>();
  // A scalar is accepted and stored as it is; the failure comes only when check reads it as a
  // list.
  putProperty(*list, L"values", Variant(std::int32_t{5}));
  EXPECT_EQ(getProperty(*list, L"values"), Variant(std::int32_t{5}));  // stored whatever its type
  EXPECT_EQ(failureOf([&] { check(*list, Variant(5.0)); }), E_UNEXPECTED);
  // A two-dimensional array is refused the same way as a scalar.
  putProperty(*list, L"values", Variant::fromArray(SafeArray::matrix(2, 2)));
  EXPECT_EQ(failureOf([&] { check(*list, Variant(5.0)); }), E_UNEXPECTED);
  // The failures reach the caller only as HRESULTs; nothing is recorded as a report.
  EXPECT_EQ(reports.count(), 0u);
}

struct Statistics {
  std::int32_t count;
  double average;
  double dispersion;
  Variant minimum;
  Variant maximum;
};

// Feeds the values in order and reads all five results once at the end.
Statistics statisticsOf(const std::vector<Variant>& values) {
  auto calculator = makeCom<CStatCalculator>();
  for (const auto& v : values) callMethod(*calculator, L"processNumber", {v});
  return {toInt32(getProperty(*calculator, L"count")), toDouble(getProperty(*calculator, L"average")),
          toDouble(getProperty(*calculator, L"dispersion")), getProperty(*calculator, L"minValue"),
          getProperty(*calculator, L"maxValue")};
}

TEST(StatCalculator, CountAverageDispersionAndExtremes) {
  const auto four = statisticsOf({Variant(std::int32_t{1}), Variant(std::int32_t{2}), Variant(std::int32_t{3}),
                                  Variant(std::int32_t{4})});
  EXPECT_EQ(four.count, 4);
  EXPECT_DOUBLE_EQ(four.average, 2.5);
  // Mean 2.5, squared deviations 2.25+0.25+0.25+2.25 = 5, divided by n = 4 gives 1.25, so the
  // expected dispersion divides by n, not n-1.
  EXPECT_DOUBLE_EQ(four.dispersion, std::sqrt(1.25));
  EXPECT_EQ(four.minimum, Variant(std::int32_t{1}));
  EXPECT_EQ(four.maximum, Variant(std::int32_t{4}));

  const auto one = statisticsOf({Variant(7.5)});
  EXPECT_EQ(one.count, 1);
  EXPECT_DOUBLE_EQ(one.average, 7.5);
  EXPECT_EQ(one.dispersion, 0.0);
  EXPECT_EQ(one.minimum, Variant(7.5));
  EXPECT_EQ(one.maximum, Variant(7.5));

  const auto none = statisticsOf({});
  EXPECT_EQ(none.count, 0);
  // With no values, average and dispersion read as 0 instead of failing, and both extremes stay
  // empty.
  EXPECT_EQ(none.average, 0.0);
  EXPECT_EQ(none.dispersion, 0.0);
  EXPECT_TRUE(none.minimum.isEmpty());
  EXPECT_TRUE(none.maximum.isEmpty());

  // Mixed types add with the automation arithmetic; extremes keep the value as given.
  const auto mixed = statisticsOf({Variant::fromCurrency({25000}), Variant(std::int16_t{1}), Variant(L"3.5")});
  EXPECT_DOUBLE_EQ(mixed.average, (2.5 + 1 + 3.5) / 3);
  EXPECT_EQ(mixed.minimum, Variant(std::int16_t{1}));
  EXPECT_EQ(mixed.maximum, Variant(L"3.5"));  // text is above numbers

  // Equal values: rounding must not make the dispersion NaN.
  const auto same = statisticsOf({Variant(0.1), Variant(0.1), Variant(0.1)});
  EXPECT_FALSE(std::isnan(same.dispersion));
  // The bound allows a small rounding residue rather than requiring an exact 0.
  EXPECT_LE(same.dispersion, 1e-8);
}

TEST(StatCalculator, AValueThatCannotBeMultipliedIsStillCounted) {
  auto calculator = makeCom<CStatCalculator>();
  // The failure comes after the value has been counted and taken as the extremes, as the next
  // three checks show.
  EXPECT_EQ(failureOf([&] { callMethod(*calculator, L"processNumber", {Variant(L"abc")}); }), DISP_E_TYPEMISMATCH);
  EXPECT_EQ(getProperty(*calculator, L"count"), Variant(std::int32_t{1}));
  EXPECT_EQ(getProperty(*calculator, L"minValue"), Variant(L"abc"));  // the first value is both extremes
  EXPECT_EQ(getProperty(*calculator, L"maxValue"), Variant(L"abc"));
  // Once text is in the sum, adding a number fails too. Still, 5 is counted and becomes the
  // minimum, since numbers sort below text.
  EXPECT_EQ(failureOf([&] { callMethod(*calculator, L"processNumber", {Variant(std::int32_t{5})}); }),
            DISP_E_TYPEMISMATCH);
  EXPECT_EQ(getProperty(*calculator, L"count"), Variant(std::int32_t{2}));
  EXPECT_EQ(getProperty(*calculator, L"minValue"), Variant(std::int32_t{5}));
  // The sum is text now: the average cannot be had, and says so.
  EXPECT_EQ(failureOf([&] { getProperty(*calculator, L"average"); }), DISP_E_TYPEMISMATCH);
}

}  // namespace
}  // namespace orvane
