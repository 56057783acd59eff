// The instants of a log's stamps in the clock its source states: a device on a zone's time
// writes no stamp of the hour a spring night skips and the hour an autumn night repeats twice;
// read in the log's order, each stamp is the instant it stands for, the same date (to the last
// bit) a device on UTC writes for it. The stamps never choose the clock; they only warn.
#include "analysis/datasource/log_clock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <cwchar>
#include <stdexcept>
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

std::wstring zoneText(const char* text) { return std::wstring(text, text + std::strlen(text)); }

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
    {
      // The machine's zone, the default.
      orvane::testing::ScopedTimeZone zone(night.zone);
      if (!zone.available()) {
        ADD_FAILURE() << "tzdata has no " << night.zone << " (scripts/install-deps installs it)";
        continue;
      }
      LogClock clock;
      for (const StampRead& read : night.log)
        EXPECT_EQ(clock.instantOf(read.stamp.date()), read.utc.date()) << textOf(read.stamp);
    }
    // The zone stated on a machine in another one: the same instants.
    orvane::testing::ScopedTimeZone kolkata("Asia/Kolkata");
    LogClock clock;
    clock.state(DeviceClock::parse(zoneText(night.zone)));
    for (const StampRead& read : night.log)
      EXPECT_EQ(clock.instantOf(read.stamp.date()), read.utc.date()) << "stated, " << textOf(read.stamp);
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

TEST(LogClock, ADeviceOnUtcOrAFixedOffsetStatedSoIsReadAtThatOffsetAndItsStampsWarnUnderTheZone) {
  // A device on UTC or any fixed offset writes a stamp every 300 s straight through the civil
  // times about the zone's change: five hours from two hours before it.
  for (const ZoneChange& night : kChanges) {
    SCOPED_TRACE(std::string(night.zone) + ", " + night.night);
    orvane::testing::ScopedTimeZone zone(night.zone);
    ASSERT_TRUE(zone.available()) << "tzdata has no " << night.zone;
    const std::int64_t firstCivil = night.change + night.before - 2 * 3600;
    // Stated as the device keeps it: one offset on every stamp, and nothing to tell.
    for (const std::int64_t device : {std::int64_t{0}, night.before, std::int64_t{-(3 * 3600 + 1800)}}) {
      LogClock clock;
      // "UTC", "UTC+1" or "UTC-4" (the zone's offset before the change all year), "UTC-03:30".
      const std::wstring sign = device < 0 ? L"-" : L"+";
      clock.state(DeviceClock::parse(device == 0 ? L"UTC"
                                     : device == night.before ? L"UTC" + sign + std::to_wstring(std::llabs(device) / 3600)
                                                              : L"UTC-03:30"));
      for (int i = 0; i < 60; ++i) {
        const std::int64_t civil = firstCivil + 300 * i;
        ASSERT_EQ(clock.instantOf(dateOfCivilSeconds(civil)), dateOfCivilSeconds(civil - device)) << "stamp " << i;
      }
      EXPECT_TRUE(clock.readings().empty());
    }
    // The same log with the clock left at the machine's zone is read as the zone's time, and its
    // stamps warn: inside the hour the zone skips, or on through the repeated one without
    // stepping back.
    LogClock clock;
    for (int i = 0; i < 60; ++i) clock.instantOf(dateOfCivilSeconds(firstCivil + 300 * i));
    const std::vector<LogClockReading> readings = clock.readings();
    ASSERT_EQ(readings.size(), 1u);
    const LogClockReading& read = readings.front();
    EXPECT_EQ(read.change, night.change);
    EXPECT_EQ(read.forward, night.after > night.before);
    EXPECT_EQ(read.offsetBefore, night.before);
    EXPECT_EQ(read.offsetAfter, night.after);
    EXPECT_EQ(read.zone, zoneText(night.zone));
    const std::uint64_t inTheHour = static_cast<std::uint64_t>(std::llabs(night.after - night.before) / 300);
    if (read.forward) {
      EXPECT_EQ(read.skippedStamps, inTheHour);
      EXPECT_FALSE(read.ranThrough);
    } else {
      EXPECT_TRUE(read.ranThrough);
      EXPECT_EQ(read.placedByOrder, inTheHour);
    }
    EXPECT_FALSE(read.databaseOrder);
  }
}

TEST(LogClock, ALogOnTheZonesTimeIsReadAsItAndSaysNothingWhereItsOrderTellsThePasses) {
  const std::vector<std::vector<std::int64_t>> logs = {
      {-7200, -3600, -600, -300, 0, 300, 600, 3600, 7200},   // through the night
      {-3 * 3600, -2 * 3600, 2 * 3600, 3 * 3600},           // quiet from two hours before to two after
      {-2 * 86400, 2 * 86400},                              // quiet for two days about it
  };
  for (const ZoneChange& night : kChanges) {
    orvane::testing::ScopedTimeZone zone(night.zone);
    ASSERT_TRUE(zone.available()) << "tzdata has no " << night.zone;
    for (const std::vector<std::int64_t>& log : logs) {
      SCOPED_TRACE(std::string(night.zone) + ", " + night.night + ", " + std::to_string(log.size()) + " stamps");
      LogClock clock;
      for (const std::int64_t at : log) {
        const std::tm local = testing::deviceClock(night.change + at, true);
        const double stamp =
            dateOf(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
        EXPECT_EQ(clock.instantOf(stamp), dateOfCivilSeconds(night.change + at)) << at;
      }
      EXPECT_TRUE(clock.readings().empty());
    }
  }
}

// Where stamps are few, the stated zone reads them: the rows after the change keep the zone's
// offset after it, to the log's end. A repeated hour's stamps the log's order cannot tell apart
// (two equal stamps, a log that starts in the second pass) are read as the first pass and counted.
TEST(LogClock, SparseStampsAboutAChangeAreReadInTheStatedZoneAndTheRowsTheOrderPlacedAreCounted) {
  orvane::testing::ScopedTimeZone machine("Asia/Kolkata");
  struct Shape {
    const char* zone;
    const char* what;
    std::vector<Civil> stamps;       // in the log's order
    std::vector<Civil> instants;     // the instants read
    std::uint64_t placedByOrder;
  };
  const std::vector<Shape> shapes = {
      {"Europe/Berlin", "an hourly job: the second 2:15 is the first one again",
       {{2026, 10, 25, 0, 15, 0}, {2026, 10, 25, 1, 15, 0}, {2026, 10, 25, 2, 15, 0}, {2026, 10, 25, 2, 15, 0},
        {2026, 10, 25, 3, 15, 0}, {2026, 10, 25, 4, 15, 0}},
       {{2026, 10, 24, 22, 15, 0}, {2026, 10, 24, 23, 15, 0}, {2026, 10, 25, 0, 15, 0}, {2026, 10, 25, 0, 15, 0},
        {2026, 10, 25, 2, 15, 0}, {2026, 10, 25, 3, 15, 0}},
       2},
      {"Europe/Berlin", "one connection every 15 minutes steps back",
       {{2026, 10, 25, 2, 15, 0}, {2026, 10, 25, 2, 30, 0}, {2026, 10, 25, 2, 45, 0}, {2026, 10, 25, 2, 0, 0},
        {2026, 10, 25, 2, 15, 0}, {2026, 10, 25, 2, 30, 0}, {2026, 10, 25, 2, 45, 0}, {2026, 10, 25, 3, 0, 0}},
       {{2026, 10, 25, 0, 15, 0}, {2026, 10, 25, 0, 30, 0}, {2026, 10, 25, 0, 45, 0}, {2026, 10, 25, 1, 0, 0},
        {2026, 10, 25, 1, 15, 0}, {2026, 10, 25, 1, 30, 0}, {2026, 10, 25, 1, 45, 0}, {2026, 10, 25, 2, 0, 0}},
       0},
      {"America/New_York", "a log that starts in the second pass",
       {{2026, 11, 1, 1, 30, 0}, {2026, 11, 1, 1, 45, 0}, {2026, 11, 1, 2, 0, 0}, {2026, 11, 1, 3, 0, 0}},
       {{2026, 11, 1, 5, 30, 0}, {2026, 11, 1, 5, 45, 0}, {2026, 11, 1, 7, 0, 0}, {2026, 11, 1, 8, 0, 0}},
       2},
      {"Australia/Lord_Howe", "an hourly job over half an hour repeated",
       {{2026, 4, 5, 0, 45, 0}, {2026, 4, 5, 1, 45, 0}, {2026, 4, 5, 2, 45, 0}, {2026, 4, 5, 3, 45, 0}},
       {{2026, 4, 4, 13, 45, 0}, {2026, 4, 4, 14, 45, 0}, {2026, 4, 4, 16, 15, 0}, {2026, 4, 4, 17, 15, 0}},
       1},
      {"Australia/Lord_Howe", "an hourly job over half an hour skipped",
       {{2026, 10, 4, 1, 15, 0}, {2026, 10, 4, 2, 45, 0}, {2026, 10, 4, 3, 45, 0}},
       {{2026, 10, 3, 14, 45, 0}, {2026, 10, 3, 15, 45, 0}, {2026, 10, 3, 16, 45, 0}},
       0},
  };
  for (const Shape& shape : shapes) {
    SCOPED_TRACE(std::string(shape.zone) + ", " + shape.what);
    LogClock clock;
    clock.state(DeviceClock::parse(zoneText(shape.zone)));
    for (std::size_t i = 0; i < shape.stamps.size(); ++i)
      EXPECT_EQ(clock.instantOf(shape.stamps[i].date()), shape.instants[i].date()) << textOf(shape.stamps[i]);
    if (shape.placedByOrder == 0) {
      EXPECT_TRUE(clock.readings().empty());
    } else {
      ASSERT_EQ(clock.readings().size(), 1u);
      EXPECT_EQ(clock.readings().front().placedByOrder, shape.placedByOrder);
      EXPECT_FALSE(clock.readings().front().ranThrough) << "sparse stamps are no other clock";
    }
  }
}

// A nightly job at 2:30 for a year of both changes: every stamp at the offset of its day in the
// stated zone (on the spring night the job runs at 3:30, on the autumn night in the first pass),
// the autumn night's one row counted; a device on UTC stated so, one offset all year.
TEST(LogClock, ANightlyJobOverAYearWithBothChangesKeepsEachDaysOffset) {
  orvane::testing::ScopedTimeZone machine("America/Sao_Paulo");
  for (const char* zoneName : {"Europe/Berlin", "Australia/Sydney"}) {
    SCOPED_TRACE(zoneName);
    std::vector<std::pair<double, double>> local, utc;  // stamp, instant
    {
      orvane::testing::ScopedTimeZone zone(zoneName);
      // The instants a civil time stands for in the zone: none, one, or two (the earlier first).
      const auto instantsOf = [](std::int64_t civil) {
        std::vector<std::int64_t> found;
        for (const std::int64_t probe : {civil - 2 * 86400, civil + 2 * 86400}) {
          const std::int64_t offset = testing::deviceClock(probe, true).tm_gmtoff, at = civil - offset;
          if (testing::deviceClock(at, true).tm_gmtoff == offset) found.push_back(at);
        }
        std::sort(found.begin(), found.end());
        found.erase(std::unique(found.begin(), found.end()), found.end());
        return found;
      };
      constexpr std::int64_t kFirstDayOf2026 = 20454;
      for (std::int64_t day = kFirstDayOf2026; day < kFirstDayOf2026 + 365; ++day) {
        std::int64_t civil = day * 86400 + 9000;  // 2:30
        if (instantsOf(civil).empty()) civil += 3600;  // skipped: the job runs at 3:30
        const std::int64_t at = instantsOf(civil).front();
        local.emplace_back(dateOfCivilSeconds(civil), dateOfCivilSeconds(at));
        utc.emplace_back(dateOfCivilSeconds(at), dateOfCivilSeconds(at));
      }
    }
    LogClock clock;
    clock.state(DeviceClock::parse(zoneText(zoneName)));
    for (const auto& [stamp, instant] : local) ASSERT_EQ(clock.instantOf(stamp), instant);
    ASSERT_EQ(clock.readings().size(), 1u) << "the autumn night's 2:30, the first pass";
    EXPECT_EQ(clock.readings().front().placedByOrder, 1u);
    LogClock utcClock;
    utcClock.state(DeviceClock::parse(L"UTC"));
    for (const auto& [stamp, instant] : utc) ASSERT_EQ(utcClock.instantOf(stamp), instant);
    EXPECT_TRUE(utcClock.readings().empty());
  }
}

// A stored log read in the order its database returned says so of each change it crosses.
TEST(LogClock, ALogReadInTheDatabasesOrderSaysSoOfEachChangeItCrosses) {
  LogClock clock;
  clock.state(DeviceClock::parse(L"Europe/Berlin"), false);
  clock.instantOf(Civil{2026, 3, 29, 1, 0, 0}.date());
  clock.instantOf(Civil{2026, 3, 29, 4, 0, 0}.date());
  clock.instantOf(Civil{2026, 10, 27, 4, 0, 0}.date());  // silent over the autumn change
  ASSERT_EQ(clock.readings().size(), 2u);
  EXPECT_TRUE(clock.readings()[0].databaseOrder && clock.readings()[0].forward);
  EXPECT_TRUE(clock.readings()[1].databaseOrder && !clock.readings()[1].forward);
  clock.state(DeviceClock::parse(L"Europe/Berlin"), true);
  clock.instantOf(Civil{2026, 3, 29, 1, 0, 0}.date());
  clock.instantOf(Civil{2026, 3, 29, 4, 0, 0}.date());
  EXPECT_TRUE(clock.readings().empty()) << "a log in its order of writing: nothing to tell";
}

// The clock a source states: its stored form, and a clear refusal of what states none, never a
// path.
TEST(DeviceClock, TheStatedClockIsReadFromItsTextAndWhatNamesNoClockIsRefused) {
  const struct {
    const wchar_t* text;
    const wchar_t* stored;
    std::int64_t offsetIn2026Summer;
  } read[] = {
      {L"", L"", 0}, {L"This machine's time zone", L"", 0}, {L"UTC", L"UTC", 0}, {L" utc ", L"UTC", 0},
      {L"+02:00", L"UTC+02:00", 7200}, {L"UTC-05:30", L"UTC-05:30", -19800}, {L"GMT+5", L"UTC+05:00", 18000},
      {L"UTC+0", L"UTC", 0}, {L"Europe/Berlin", L"Europe/Berlin", 7200},
      {L"America/Argentina/Buenos_Aires", L"America/Argentina/Buenos_Aires", -10800},
  };
  orvane::testing::ScopedTimeZone machine("UTC");
  for (const auto& c : read) {
    SCOPED_TRACE(std::string(c.text, c.text + std::wcslen(c.text)));
    const DeviceClock clock = DeviceClock::parse(c.text);
    EXPECT_EQ(clock.storedText(), c.stored);
    EXPECT_EQ(clock.isMachineZone(), std::wstring(c.stored).empty());
    EXPECT_EQ(clock.offsetAt(1782000000), c.offsetIn2026Summer);  // 2026-06-21
    EXPECT_EQ(DeviceClock::parse(clock.storedText()), clock) << "read back";
  }
  EXPECT_EQ(DeviceClock().shownText(), L"This machine's time zone");
  for (const wchar_t* refused : {L"Mars/Olympus_Mons", L"../../etc/passwd", L"/etc/localtime", L"Europe/../Europe/Berlin",
                                 L"Europe//Berlin", L"right/Europe/Berlin", L"zone.tab", L"Europe", L"+25:00",
                                 L"UTC+02:75", L"Europe/Berlin\n"}) {
    SCOPED_TRACE(std::string(refused, refused + std::wcslen(refused)));
    try {
      DeviceClock::parse(refused);
      ADD_FAILURE() << "taken";
    } catch (const std::invalid_argument& e) {
      EXPECT_NE(std::string(e.what()).find("The device clock \""), std::string::npos) << e.what();
    }
  }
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
