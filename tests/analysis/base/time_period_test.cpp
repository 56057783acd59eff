/*
 * Tests TimePeriod's three varieties: all data (the default, which is empty with null dates),
 * fixed dates, and a count of last days ending now. A fixed period is empty when both dates are
 * null or the start is not before the finish. Dates are compared by linear days, so pre-1899 dates
 * order correctly. A null date on just one side leaves the period open on that side and not empty.
 */
#include "analysis/base/time_period.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace orvane {
namespace {

TEST(TimePeriod, NewPeriodIsAllData) {
  TimePeriod p;
  EXPECT_EQ(p.variety(), TimePeriod::kAllData);
  EXPECT_TRUE(p.isEmpty());
  EXPECT_TRUE(p.startDate().isNull());
  EXPECT_TRUE(p.finishDate().isNull());
}

TEST(TimePeriod, FixedDatesEmptinessTable) {
  struct Case {
    const char* what;
    double start, finish;
    bool empty;
  };
  const Case cases[] = {
      {"both open", 0.0, 0.0, true},
      {"start only", 38000.0, 0.0, false},
      {"finish only", 0.0, 38000.0, false},
      {"start before finish", 38000.0, 38001.0, false},
      {"start equals finish", 38000.0, 38000.0, true},
      {"start after finish", 38002.0, 38001.0, true},
      {"before 1899 ordered by linear days", -1.25, -1.75, false},
  };
  for (const Case& c : cases) {
    TimePeriod p;
    p.setDates(DateTime(c.start), DateTime(c.finish));
    EXPECT_EQ(p.variety(), TimePeriod::kFixedDates);
    EXPECT_EQ(p.isEmpty(), c.empty) << c.what;
    EXPECT_EQ(p.startDate().value(), c.start) << c.what;
    EXPECT_EQ(p.finishDate().value(), c.finish) << c.what;
  }
}

TEST(TimePeriod, LastDaysEndNow) {
  TimePeriod p;
  p.setLastDays(7);
  EXPECT_EQ(p.variety(), TimePeriod::kLastDays);
  EXPECT_EQ(p.nDays(), 7);
  EXPECT_FALSE(p.isEmpty());
  // The clock is read before and after the dates. finish must lie within 2 s of both readings, so
  // it is the local time when read.
  const DateTime before = DateTime::now(true);
  const DateTime start = p.startDate();
  const DateTime finish = p.finishDate();
  const DateTime after = DateTime::now(true);
  EXPECT_LE(std::abs(DateDiff(kIntervalSeconds, before, finish)), 2);
  EXPECT_LE(std::abs(DateDiff(kIntervalSeconds, after, finish)), 2);
  // The start lies seven days' worth of seconds (604800) before the finish, within 2 s.
  EXPECT_NEAR(DateDiff(kIntervalSeconds, start, finish), 7 * 86400, 2);

  // Zero days make the period empty.
  p.setLastDays(0);
  EXPECT_TRUE(p.isEmpty());
}

TEST(TimePeriod, StoredFieldsRoundTrip) {
  TimePeriod p;
  // setStored keeps the dates and day count as given, whatever the variety.
  p.setStored(TimePeriod::kLastDays, DateTime(1.0), DateTime(2.0), 3);
  EXPECT_EQ(p.variety(), TimePeriod::kLastDays);
  EXPECT_EQ(p.storedStartDate().value(), 1.0);
  EXPECT_EQ(p.storedFinishDate().value(), 2.0);
  EXPECT_EQ(p.nDays(), 3);
  p.setStored(TimePeriod::kAllData, DateTime(1.0), DateTime(2.0), 3);
  // All data is empty even when stored dates are present.
  EXPECT_TRUE(p.isEmpty());
  EXPECT_TRUE(p.startDate().isNull()) << "stored dates count only for fixed periods";
}

}  // namespace
}  // namespace orvane
