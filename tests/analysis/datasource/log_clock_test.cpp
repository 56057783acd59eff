// The instants of a log's stamps: a device on local time writes no stamp of the hour a spring
// night skips and the hour an autumn night repeats twice; read in the log's order, each stamp
// is the instant it stands for, the same date (to the last bit) a device on UTC writes for it.
#include "analysis/datasource/log_clock.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <ctime>
#include <limits>
#include <string>
#include <vector>

#include "tests/analysis/datasource/firewall_log_test_support.h"
#include "tests/support/device_clock.h"
#include "tests/support/scoped_locale.h"

namespace orvane {
namespace {

using testing::dateOf;

struct Civil {
  int year, month, day, hour, minute, second;
  double date() const { return dateOf(year, month, day, hour, minute, second); }
};

std::string textOf(const Civil& c) {
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", c.year, c.month, c.day, c.hour, c.minute,
                c.second);
  return text;
}

struct StampRead {
  Civil stamp;  // as the device wrote it, in the log's order
  Civil utc;    // the instant it stands for
};

struct Night {
  const char* zone;
  const char* what;
  std::vector<StampRead> log;
};

TEST(LogClock, StampsOfANightWhoseClocksChangeAreTheInstantsTheyStandForInTheLogsOrder) {
  const std::vector<Night> nights = {
      {"Europe/Berlin", "autumn: 2:00-2:59 twice, clocks back at 01:00 UTC",
       {{{2026, 10, 25, 2, 58, 0}, {2026, 10, 25, 0, 58, 0}},
        {{2026, 10, 25, 2, 59, 59}, {2026, 10, 25, 0, 59, 59}},
        // A line a second behind the one before stays in the first pass.
        {{2026, 10, 25, 2, 59, 58}, {2026, 10, 25, 0, 59, 58}},
        // The log steps back across the change: the second pass, and the stamps after it.
        {{2026, 10, 25, 2, 0, 1}, {2026, 10, 25, 1, 0, 1}},
        {{2026, 10, 25, 2, 20, 0}, {2026, 10, 25, 1, 20, 0}},
        // A connection's line stamped when it began, long before the change, leaves the log
        // where it was: the line after it is still in the second pass.
        {{2026, 10, 25, 1, 30, 0}, {2026, 10, 24, 23, 30, 0}},
        {{2026, 10, 25, 2, 30, 0}, {2026, 10, 25, 1, 30, 0}},
        {{2026, 10, 25, 2, 59, 59}, {2026, 10, 25, 1, 59, 59}},
        {{2026, 10, 25, 3, 0, 0}, {2026, 10, 25, 2, 0, 0}}}},
      {"Europe/Berlin", "spring: no 2:00-2:59, clocks forward at 01:00 UTC",
       {{{2026, 3, 29, 1, 59, 59}, {2026, 3, 29, 0, 59, 59}},
        {{2026, 3, 29, 3, 0, 0}, {2026, 3, 29, 1, 0, 0}},
        // No clock on local time writes 2:30 that night: read as the clocks before the change.
        {{2026, 3, 29, 2, 30, 0}, {2026, 3, 29, 1, 30, 0}},
        {{2026, 3, 29, 3, 30, 0}, {2026, 3, 29, 1, 30, 0}}}},
      {"America/New_York", "autumn: 1:00-1:59 twice, clocks back at 06:00 UTC",
       {{{2026, 11, 1, 0, 59, 0}, {2026, 11, 1, 4, 59, 0}},
        {{2026, 11, 1, 1, 59, 0}, {2026, 11, 1, 5, 59, 0}},
        {{2026, 11, 1, 1, 0, 30}, {2026, 11, 1, 6, 0, 30}},
        {{2026, 11, 1, 1, 30, 0}, {2026, 11, 1, 6, 30, 0}},
        {{2026, 11, 1, 2, 0, 0}, {2026, 11, 1, 7, 0, 0}}}},
      {"Australia/Lord_Howe", "autumn: 1:30-1:59 twice, clocks back half an hour at 15:00 UTC",
       {{{2026, 4, 5, 1, 45, 0}, {2026, 4, 4, 14, 45, 0}},
        {{2026, 4, 5, 1, 59, 30}, {2026, 4, 4, 14, 59, 30}},
        {{2026, 4, 5, 1, 30, 10}, {2026, 4, 4, 15, 0, 10}},
        {{2026, 4, 5, 1, 44, 0}, {2026, 4, 4, 15, 14, 0}},
        {{2026, 4, 5, 1, 58, 0}, {2026, 4, 4, 15, 28, 0}},
        {{2026, 4, 5, 2, 0, 0}, {2026, 4, 4, 15, 30, 0}}}},
      {"Australia/Lord_Howe", "spring: no 2:00-2:29, clocks forward half an hour at 15:30 UTC",
       {{{2026, 10, 4, 1, 59, 59}, {2026, 10, 3, 15, 29, 59}},
        {{2026, 10, 4, 2, 30, 0}, {2026, 10, 3, 15, 30, 0}}}},
      {"UTC", "no change: the stamp itself", {{{2026, 10, 25, 2, 30, 0}, {2026, 10, 25, 2, 30, 0}}}},
  };
  for (const Night& night : nights) {
    SCOPED_TRACE(std::string(night.zone) + ", " + night.what);
    orvane::testing::ScopedTimeZone zone(night.zone);
    if (!zone.available()) {
      ADD_FAILURE() << "tzdata has no " << night.zone << " (scripts/install-deps installs it)";
      continue;
    }
    LogClock clock;
    for (const StampRead& read : night.log)
      EXPECT_EQ(clock.instantOf(read.stamp.date()), read.utc.date()) << textOf(read.stamp);
  }
}

// The date of a civil time given as seconds from 1970-01-01 (as a device's clock shows them).
double dateOfCivilSeconds(std::int64_t civil) {
  const std::tm c = testing::deviceClock(civil, false);
  return dateOf(c.tm_year + 1900, c.tm_mon + 1, c.tm_mday, c.tm_hour, c.tm_min, c.tm_sec);
}

struct ZoneChange {
  const char* zone;
  const char* night;
  std::int64_t change;  // UTC seconds
  std::int64_t before;  // the zone's offset before it
  std::int64_t after;
};

// Spring and autumn nights in zones that change an hour at 2:00 or 3:00 and at midnight.
constexpr ZoneChange kChanges[] = {
    {"Europe/Berlin", "spring", 1774746000, 3600, 7200},
    {"Europe/Berlin", "autumn", 1792890000, 7200, 3600},
    {"America/New_York", "spring", 1772953200, -18000, -14400},
    {"America/New_York", "autumn", 1793512800, -14400, -18000},
    {"America/Santiago", "spring at midnight", 1788667200, -14400, -10800},
    {"America/Santiago", "autumn at midnight", 1775358000, -10800, -14400},
};

TEST(LogClock, ALogOfAClockThatDoesNotChangeRunsThroughTheChangeAtTheOffsetBeforeIt) {
  using Clock = LogClockReading::Clock;
  // A device on UTC or any fixed offset writes a stamp every 300 s straight through the civil
  // times about the zone's change: five hours from two hours before it.
  for (const ZoneChange& night : kChanges) {
    SCOPED_TRACE(std::string(night.zone) + ", " + night.night);
    orvane::testing::ScopedTimeZone zone(night.zone);
    ASSERT_TRUE(zone.available()) << "tzdata has no " << night.zone;
    const std::int64_t firstCivil = night.change + night.before - 2 * 3600;
    LogClock clock;
    for (int i = 0; i < 60; ++i) {
      const std::int64_t civil = firstCivil + 300 * i;
      // The instants keep the offset they had before the change: 300 s apart, stamp after stamp.
      ASSERT_EQ(clock.instantOf(dateOfCivilSeconds(civil)), dateOfCivilSeconds(civil - night.before)) << "stamp " << i;
    }
    ASSERT_EQ(clock.readings().size(), 1u);
    const LogClockReading& read = clock.readings().front();
    EXPECT_EQ(read.clock, Clock::Unchanged);
    EXPECT_EQ(read.change, night.change);
    EXPECT_EQ(read.forward, night.after > night.before);
    EXPECT_EQ(read.offsetBefore, night.before);
    EXPECT_EQ(read.offsetAfter, night.after);
    EXPECT_EQ(read.zone, std::wstring(night.zone, night.zone + std::strlen(night.zone)));
  }
}

TEST(LogClock, ALogOnLocalTimeShowsTheChangeAndAQuietNightCannotTellAndIsReadAsLocalTime) {
  using Clock = LogClockReading::Clock;
  struct Log {
    const char* what;
    std::vector<std::int64_t> instants;  // relative to the change, on a device on local time
    Clock clock;
  };
  const std::vector<Log> logs = {
      {"through the night", {-7200, -3600, -600, -300, 0, 300, 600, 3600, 7200}, Clock::Local},
      {"quiet from two hours before to two hours after", {-3 * 3600, -2 * 3600, 2 * 3600, 3 * 3600}, Clock::Untold},
      {"quiet for two days about it", {-2 * 86400, 2 * 86400}, Clock::Untold},
  };
  for (const ZoneChange& night : kChanges) {
    orvane::testing::ScopedTimeZone zone(night.zone);
    ASSERT_TRUE(zone.available()) << "tzdata has no " << night.zone;
    for (const Log& log : logs) {
      SCOPED_TRACE(std::string(night.zone) + ", " + night.night + ", " + log.what);
      LogClock clock;
      for (const std::int64_t at : log.instants) {
        const std::tm local = testing::deviceClock(night.change + at, true);
        const double stamp =
            dateOf(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
        // Read as today: the instant the device on local time meant.
        EXPECT_EQ(clock.instantOf(stamp), dateOfCivilSeconds(night.change + at)) << at;
      }
      ASSERT_EQ(clock.readings().size(), 1u);
      EXPECT_EQ(clock.readings().front().clock, log.clock);
      EXPECT_EQ(clock.readings().front().change, night.change);
    }
  }
  // A log that starts after the change, or holds none, says nothing of it.
  orvane::testing::ScopedTimeZone berlin("Europe/Berlin");
  LogClock clock;
  clock.instantOf(Civil{2026, 10, 25, 5, 0, 0}.date());
  clock.instantOf(Civil{2026, 10, 25, 6, 0, 0}.date());
  EXPECT_TRUE(clock.readings().empty());
}


TEST(LogClock, ALogReadAgainStartsInTheFirstPassAndNoDateComesBackAsItIs) {
  orvane::testing::ScopedTimeZone berlin("Europe/Berlin");
  ASSERT_TRUE(berlin.available()) << "tzdata has no Europe/Berlin (scripts/install-deps installs it)";
  LogClock clock;
  const double late = Civil{2026, 10, 25, 2, 59, 0}.date(), early = Civil{2026, 10, 25, 2, 1, 0}.date();
  clock.instantOf(late);
  EXPECT_EQ(clock.instantOf(early), (Civil{2026, 10, 25, 1, 1, 0}.date())) << "the second pass";
  clock.restart();
  EXPECT_EQ(clock.instantOf(early), (Civil{2026, 10, 25, 0, 1, 0}.date())) << "a log's first stamp: the first pass";
  for (const double invalid : {std::numeric_limits<double>::quiet_NaN(), 1e9, -1e9}) {
    const double read = clock.instantOf(invalid);
    EXPECT_TRUE(read == invalid || (std::isnan(read) && std::isnan(invalid)));
  }
}

}  // namespace
}  // namespace orvane
