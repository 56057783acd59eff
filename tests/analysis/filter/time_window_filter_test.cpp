/*
 * Tests createFilter, which turns a TimePeriod into conditions on a raw date column. It returns no
 * filter when the period limits nothing or the column name is empty. An open-ended period gives
 * one condition, and a closed one gives an And of finish <= then start >=. A relative last-N-days
 * period fixes its window when the filter is made. DateRow returns one date for any column name,
 * so a made filter can be evaluated directly.
 */
#include "analysis/filter/time_window_filter.h"

#include <gtest/gtest.h>

#include "analysis/base/named_data.h"

namespace orvane {
namespace {

class DateRow : public AbstractNamedData {
 public:
  explicit DateRow(double date) : date_(date) {}
  // The column name is ignored, so any condition the filter evaluates sees this row's date.
  Variant getValue(const std::wstring&) const override { return Variant::fromDate(date_); }

 private:
  double date_;
};

// Throws logic_error when the clause is not a condition, so a wrong clause kind fails the test
// rather than dereferencing null.
const EventFilterConditionBase& asCondition(const EventFilterClausePtr& clause) {
  const auto* c = dynamic_cast<const EventFilterConditionBase*>(clause.get());
  if (!c) throw std::logic_error("not a condition");
  return *c;
}

// Checks what every produced condition shares: not negated, raw data, offset 0, index 0, column
// "time", and a VT_DATE argument. The type is asserted before date() is read.
void expectDateCondition(const EventFilterClausePtr& clause, int code, double date) {
  const EventFilterConditionBase& c = asCondition(clause);
  EXPECT_EQ(c.code(), code);
  EXPECT_FALSE(c.negated());
  EXPECT_TRUE(c.condition().isRawData);
  EXPECT_EQ(c.condition().offsetInSequence, 0);
  EXPECT_EQ(c.condition().columnIndex, 0);
  EXPECT_EQ(c.condition().columnName, L"time");
  ASSERT_EQ(c.condition().argument.vt(), VT_DATE);
  EXPECT_DOUBLE_EQ(c.condition().argument.date(), date);
}

TEST(TimeWindowFilter, PeriodsThatLimitNothingGiveNoFilter) {
  TimePeriod all;
  EXPECT_EQ(createFilter(all, L"time"), nullptr);
  TimePeriod fixed;
  // Default DateTime values at both ends leave the period unbounded, like the default TimePeriod.
  fixed.setDates(DateTime(), DateTime());
  EXPECT_EQ(createFilter(fixed, L"time"), nullptr);
  TimePeriod none;
  none.setLastDays(0);
  EXPECT_EQ(createFilter(none, L"time"), nullptr);
  TimePeriod week;
  week.setLastDays(7);
  // A real week still gives no filter when there is no column to test.
  EXPECT_EQ(createFilter(week, L""), nullptr);
}

TEST(TimeWindowFilter, OpenEndedFixedPeriodsGiveOneCondition) {
  TimePeriod from;
  from.setDates(DateTime(40000.25), DateTime());
  expectDateCondition(createFilter(from, L"time"), kFilterGreaterOrEqual, 40000.25);
  TimePeriod until;
  until.setDates(DateTime(), DateTime(40010.0));
  expectDateCondition(createFilter(until, L"time"), kFilterLessOrEqual, 40010.0);
}

TEST(TimeWindowFilter, ClosedPeriodIsAnInclusiveAndOfFinishThenStart) {
  TimePeriod fixed;
  fixed.setDates(DateTime(40000.0), DateTime(40010.5));
  const EventFilterClausePtr filter = createFilter(fixed, L"time");
  const auto* group = dynamic_cast<const EventFilterAndClause*>(filter.get());
  ASSERT_NE(group, nullptr);
  ASSERT_EQ(group->childCount(), 2u);
  expectDateCondition(group->child(0), kFilterLessOrEqual, 40010.5);
  // Finish comes first and start second, both inclusive.
  expectDateCondition(group->child(1), kFilterGreaterOrEqual, 40000.0);

  // 39999.99 lies before the start of 40000.0, and 40010.51 lies after the finish of 40010.5. Both
  // bounds themselves pass.
  EXPECT_FALSE(filter->evaluateOnNamedData(DateRow(39999.99)));
  EXPECT_TRUE(filter->evaluateOnNamedData(DateRow(40000.0)));
  EXPECT_TRUE(filter->evaluateOnNamedData(DateRow(40005.0)));
  EXPECT_TRUE(filter->evaluateOnNamedData(DateRow(40010.5)));
  EXPECT_FALSE(filter->evaluateOnNamedData(DateRow(40010.51)));
}

TEST(TimeWindowFilter, RelativePeriodFixesItsWindowWhenMade) {
  TimePeriod week;
  week.setLastDays(7);
  // Bracketing the call with two readings of now proves that finish was taken while the filter was
  // made.
  const double before = DateTime::now(true).value();
  const EventFilterClausePtr filter = createFilter(week, L"time");
  const double after = DateTime::now(true).value();
  const auto* group = dynamic_cast<const EventFilterAndClause*>(filter.get());
  ASSERT_NE(group, nullptr);
  ASSERT_EQ(group->childCount(), 2u);
  const double finish = asCondition(group->child(0)).condition().argument.date();
  const double start = asCondition(group->child(1)).condition().argument.date();
  EXPECT_EQ(asCondition(group->child(0)).code(), kFilterLessOrEqual);
  EXPECT_EQ(asCondition(group->child(1)).code(), kFilterGreaterOrEqual);
  EXPECT_GE(finish, before);
  EXPECT_LE(finish, after);
  // The start lies exactly the seven days before the finish.
  EXPECT_DOUBLE_EQ(finish - start, 7.0);
}

}  // namespace
}  // namespace orvane
