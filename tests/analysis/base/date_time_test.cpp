/*
 * Tests DateTime, an automation date held as a double of days from 1899-12-30, and DateDiff, which
 * counts seconds between two dates. Before that day the whole part counts days back while the
 * fraction still counts the time forward from midnight, so -1.25 is 29 Dec 06:00. The tests
 * therefore compare such values through linearDays and fromLinearDays, which put them on one
 * straight line. Every civil date is built with fromSystemTime, so a bad field surfaces as
 * ParseError.
 */
#include "analysis/base/date_time.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>

#include "analysis/base/parse_error.h"
#include "platform/oleaut/com_error.h"

namespace orvane {
namespace {

// One second as a fraction of a day of 86400 seconds, for building instants a given number of
// seconds apart.
constexpr double kSecond = 1.0 / 86400.0;

// Milliseconds keep their default. fromSystemTime throws ParseError on any field out of range, as
// the bad-field table below checks.
DateTime civil(int year, int month, int day, int hour = 0, int minute = 0, int second = 0) {
  SystemTime t;
  t.year = year;
  t.month = month;
  t.day = day;
  t.hour = hour;
  t.minute = minute;
  t.second = second;
  return DateTime::fromSystemTime(t);
}

TEST(DateDiff, SecondsBetweenDatesTable) {
  const double base = civil(2006, 10, 5, 12, 0, 0).value();
  struct Case {
    const char* what;
    double from, to;
    std::int32_t expected;
  };
  // In the pre-1899 row, -2.25 is 28 Dec 06:00 and -1.75 is 29 Dec 18:00, which are 36 hours or
  // 129600 s apart. Both -0.5 and 0.5 are noon of 30 Dec. Differences beyond the int32 range
  // saturate at plus or minus 2147483647, not at the int32 minimum.
  const Case cases[] = {
      {"90.5 s later truncates", base, base + 90.5 * kSecond, 90},
      {"90.5 s earlier truncates toward zero", base, base - 90.5 * kSecond, -90},
      {"same instant", base, base, 0},
      {"across 1899-12-30", -1.5, 0.5, 86400},
      {"two spellings of one noon", -0.5, 0.5, 0},
      {"before 1899 both: 28 Dec 06:00 to 29 Dec 18:00", -2.25, -1.75, 129600},
      {"one day back", base, base - 1.0, -86400},
      {"100 years on saturates", base, base + 36525.0, 2147483647},
      {"100 years back saturates negative", base, base - 36525.0, -2147483647},
      {"just inside the limit", 0.0, 2147483646.0 * kSecond, 2147483646},
      {"just inside the negative limit", 0.0, fromLinearDays(-2147483646.0 * kSecond), -2147483646},
  };
  for (const Case& c : cases)
    EXPECT_EQ(DateDiff(kIntervalSeconds, DateTime(c.from), DateTime(c.to)), c.expected) << c.what;
}

// A whole number of seconds stored as a fraction of a day comes back whole, at any date.
TEST(DateDiff, WholeSecondsSurviveTheDayFraction) {
  // The days include a pre-1899 date (-400.2) and a large one. add followed by DateDiff must give
  // the count back exactly, so rounding the day fraction may never lose a second.
  for (double day : {1.0, 36526.3, 38995.123456, 2958000.7, -400.2}) {
    for (int seconds : {1, 30, 59, 3600, 86399, -30}) {
      DateTime from(day);
      DateTime to = from;
      to.add(seconds, kIntervalSeconds);
      EXPECT_EQ(DateDiff(kIntervalSeconds, from, to), seconds) << day << " + " << seconds;
    }
  }
}

// Only the seconds interval is supported. Days throw with this fixed message, and a NaN date also
// throws runtime_error.
TEST(DateDiff, RejectsOtherKindsAndNaN) {
  try {
    DateDiff(kIntervalDays, DateTime(1.0), DateTime(2.0));
    FAIL() << "no exception";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "DateDiff() not implemented for given time interval type.");
  }
  EXPECT_THROW(DateDiff(kIntervalSeconds, DateTime(std::nan("")), DateTime(2.0)),
               std::runtime_error);
}

TEST(DateTime, AddMovesByDaysOrSeconds) {
  DateTime d = civil(2006, 10, 5, 8, 30, 0);
  const double start = d.value();
  d.add(-7, kIntervalDays);
  EXPECT_DOUBLE_EQ(d.value(), start - 7.0);
  d.add(30, kIntervalSeconds);
  EXPECT_EQ(DateDiff(kIntervalSeconds, DateTime(start - 7.0), d), 30);
  const double before = d.value();
  // An interval kind of 5 is neither days nor seconds, and add leaves the date unchanged instead
  // of throwing.
  d.add(5, 5);
  EXPECT_EQ(d.value(), before) << "other kinds change nothing";

  // Across 1899-12-30 the day count keeps the time of day: 29 Dec 06:00 plus two days is
  // 31 Dec 06:00, and 30 Dec 06:00 minus one day is 29 Dec 06:00.
  DateTime early(-1.25);
  early.add(2, kIntervalDays);
  EXPECT_DOUBLE_EQ(early.value(), 1.25);
  DateTime late(0.25);
  late.add(-1, kIntervalDays);
  EXPECT_DOUBLE_EQ(late.value(), -1.25);
  // hour() reads -1.25 as 06:00, taking the fraction forward from midnight of 29 Dec.
  EXPECT_EQ(late.hour(), 6);
}

TEST(DateTime, OrdersByLinearDays) {
  // Ordering uses linear days, not the raw doubles: -1.25 (06:00) comes before -1.75 (18:00) on 29
  // Dec, although it is the larger number.
  EXPECT_TRUE(DateTime(-1.25) < DateTime(-1.75)) << "06:00 before 18:00 on 29 Dec";
  EXPECT_TRUE(DateTime(-1.75) < DateTime(0.25));
  EXPECT_FALSE(DateTime(-0.5) < DateTime(0.5));
  EXPECT_FALSE(DateTime(0.5) < DateTime(-0.5));
  EXPECT_TRUE(DateTime(-2.0) < DateTime(-1.0));
  // Each value round-trips except -0.5, which comes back as 0.5 because both spell noon of 30 Dec.
  for (double d : {-657434.0, -1.75, -1.0, -0.5, 0.0, 0.75, 38995.5})
    EXPECT_DOUBLE_EQ(fromLinearDays(linearDays(d)), d == -0.5 ? 0.5 : d) << d;
}

TEST(DateTime, CivilFieldsAndSystemTimeChecks) {
  // 1 Jan 2000 was a Saturday and 29 Feb 2008 a Friday, so dayOfWeek counts Sunday as 0.
  EXPECT_EQ(civil(2000, 1, 1).dayOfWeek(), 6);
  EXPECT_EQ(civil(2006, 10, 5, 23, 59, 59).hour(), 23);
  EXPECT_EQ(civil(2008, 2, 29).dayOfWeek(), 5);
  EXPECT_DOUBLE_EQ(civil(1899, 12, 30, 12).value(), 0.5);
  EXPECT_DOUBLE_EQ(civil(1899, 12, 29, 6).value(), -1.25);

  SystemTime withMs;
  withMs.year = 2006;
  withMs.month = 10;
  withMs.day = 5;
  withMs.milliseconds = 999;
  EXPECT_DOUBLE_EQ(DateTime::fromSystemTime(withMs).value(), civil(2006, 10, 5).value())
      << "milliseconds are ignored";

  struct Bad {
    int year, month, day, hour, minute, second;
  };
  // Each row has exactly one field out of range: year 10000, month 13 or 0, 31 April, 29 Feb in
  // the non-leap 2007, hour 24, minute 60 or second 60.
  const Bad bad[] = {{10000, 1, 1, 0, 0, 0}, {2006, 13, 1, 0, 0, 0}, {2006, 0, 1, 0, 0, 0},
                     {2006, 4, 31, 0, 0, 0}, {2007, 2, 29, 0, 0, 0}, {2006, 1, 1, 24, 0, 0},
                     {2006, 1, 1, 0, 60, 0}, {2006, 1, 1, 0, 0, 60}};
  for (const Bad& b : bad) {
    try {
      civil(b.year, b.month, b.day, b.hour, b.minute, b.second);
      ADD_FAILURE() << b.year << "-" << b.month << "-" << b.day << " accepted";
    } catch (const ParseError& e) {  // what readers count as a malformed row
      EXPECT_STREQ(e.what(), "Invalid SYSTEMTIME struct");
    }
  }
  try {
    // 1e9 days cannot be split into civil fields, so hour() throws runtime_error with this fixed
    // text.
    DateTime(1e9).hour();
    FAIL() << "no exception";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "Invalid DATE date_");
  }
}

TEST(DateTime, ConvertsFromVariants) {
  EXPECT_DOUBLE_EQ(DateTime(Variant::fromDate(38995.5)).value(), 38995.5);
  EXPECT_DOUBLE_EQ(DateTime(Variant(std::int32_t{2})).value(), 2.0);
  EXPECT_DOUBLE_EQ(DateTime(Variant(L"1/1/2000")).value(), civil(2000, 1, 1).value());
  EXPECT_EQ(DateTime(Variant(2.25)).toVariant(), Variant::fromDate(2.25));

  DateTime kept(5.0);
  try {
    // Text that is no date throws ComError DISP_E_TYPEMISMATCH from the conversion source, and the
    // target keeps its old value.
    kept = Variant(L"no date");
    FAIL() << "no exception";
  } catch (const ComError& e) {
    EXPECT_EQ(e.hr(), DISP_E_TYPEMISMATCH);
    EXPECT_EQ(e.source(), kConversionErrorSource);
  }
  EXPECT_DOUBLE_EQ(kept.value(), 5.0) << "a failed assignment changes nothing";
  // A NULL variant does not convert to a date and throws.
  EXPECT_THROW(DateTime{Variant::null()}, ComError);
  kept = Variant::fromDate(7.0);
  EXPECT_DOUBLE_EQ(kept.value(), 7.0);
  DateTime other(1.0);
  kept.swap(other);
  EXPECT_DOUBLE_EQ(kept.value(), 1.0);
  EXPECT_DOUBLE_EQ(other.value(), 7.0);
  // A default-constructed DateTime is the null date.
  EXPECT_TRUE(DateTime().isNull());
}

TEST(DateTime, NowIsWholeSecondsNearTheClock) {
  const DateTime utc = DateTime::now(false);
  const DateTime local = DateTime::now(true);
  // This is only a sanity bound: the clock must read later than 2020.
  EXPECT_GT(utc.value(), civil(2020, 1, 1).value());
  // Local and UTC differ by whole quarter hours at most 14 hours apart.
  const std::int32_t offset = DateDiff(kIntervalSeconds, utc, local);
  // The 5 s of slack allows for the two now() calls falling in different seconds.
  EXPECT_LE(std::abs(offset), 14 * 3600 + 5);
  const double seconds = utc.value() * 86400.0;
  // now() drops milliseconds, so the value times 86400 lies within a millisecond of a whole number
  // of seconds.
  EXPECT_NEAR(seconds, std::round(seconds), 1e-3) << "milliseconds are dropped";
}

}  // namespace
}  // namespace orvane
