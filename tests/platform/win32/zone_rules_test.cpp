// A zone's offsets read from its compiled file, and a POSIX TZ rule's, are those the C library
// gives for the same zone set as the process's TZ, from 1970 to past the files' last transition.
#include "platform/win32/zone_rules.h"

#include <gtest/gtest.h>

#include <ctime>
#include <functional>
#include <stdexcept>
#include <string>

#include "tests/support/scoped_locale.h"

namespace orvane {
namespace {

// The offset from UTC in seconds that localtime_r gives, under the process's current TZ, at a Unix
// time.
std::int64_t cLibraryOffsetAt(std::int64_t at) {
  const std::time_t t = static_cast<std::time_t>(at);
  std::tm parts{};
  ::localtime_r(&t, &parts);
  return parts.tm_gmtoff;
}

// Every 6 hours and 17 minutes from 1970 to 2100, and each second about the changes found.
void expectOffsetsOfTheCLibrary(const std::function<std::int64_t(std::int64_t)>& offsetAt) {
  // A step of 22620 seconds drifts across the hours of the day, so over the years samples land at
  // every time of day. 4102444800 is 2100-01-01 in Unix seconds.
  constexpr std::int64_t kStep = 6 * 3600 + 17 * 60, kEnd = 4102444800;  // 2100-01-01
  std::int64_t previous = cLibraryOffsetAt(0);
  int wrong = 0;
  // Sampling stops after five mismatches, so one wrong zone yields a bounded list of failures.
  for (std::int64_t at = 0; at < kEnd && wrong < 5; at += kStep) {
    const std::int64_t expected = cLibraryOffsetAt(at);
    if (offsetAt(at) != expected) {
      ADD_FAILURE() << "at " << at << ": " << offsetAt(at) << " instead of " << expected;
      ++wrong;
    }
    if (expected != previous) {
      // The change itself, to the second.
      std::int64_t low = at - kStep, high = at;
      // Binary search between the last sample with the old offset and the first with the new one.
      // It ends at two adjacent seconds: low keeps the old offset, high has the new one. A
      // 22620-second gap needs about 15 halvings.
      while (high - low > 1) {
        const std::int64_t middle = low + (high - low) / 2;
        (cLibraryOffsetAt(middle) == previous ? low : high) = middle;
      }
      EXPECT_EQ(offsetAt(low), previous) << "just before the change at " << high;
      EXPECT_EQ(offsetAt(high), cLibraryOffsetAt(high)) << "at the change at " << high;
    }
    previous = expected;
  }
}

TEST(ZoneRules, AZonesOffsetsAreThoseOfTheCLibraryForThatZone) {
  for (const char* name : {"Europe/Berlin", "America/New_York", "Australia/Lord_Howe", "Australia/Sydney",
                           "America/Santiago", "Asia/Tehran", "Africa/Casablanca", "Pacific/Chatham",
                           "America/Sao_Paulo", "Asia/Kolkata", "Europe/London", "America/Nuuk", "UTC"}) {
    SCOPED_TRACE(name);
    // The process TZ is set to this zone for the pass, so the C library answers for the same zone.
    testing::ScopedTimeZone zone(name);
    ASSERT_TRUE(zone.available()) << "tzdata has no " << name;
    const auto rules = ZoneRules::load(std::wstring(name, name + std::char_traits<char>::length(name)));
    expectOffsetsOfTheCLibrary([&rules](std::int64_t at) { return rules->offsetAt(at); });
  }
}

TEST(ZoneRules, APosixRuleGivesTheOffsetsTheCLibraryGivesForIt) {
  // The rules cover fractional and negative offsets, southern-hemisphere order and negative
  // transition hours. They also cover the Jn day form and the plain zero-based day form with
  // minutes.
  for (const char* rule : {"CET-1CEST,M3.5.0,M10.5.0/3", "<+1030>-10:30<+11>-11,M10.1.0,M4.1.0",
                           "EST5EDT,M3.2.0,M11.1.0", "<-03>3<-02>,M3.5.0/-2,M10.5.0/-1", "AEST-10AEDT,M10.1.0,M4.1.0/3",
                           "<+0330>-3:30", "NZST-12NZDT,J269/2,J96/3", "XYZ3ABC,100/1:30,300/4"}) {
    SCOPED_TRACE(rule);
    const auto parsed = PosixZoneRule::parse(rule);
    ASSERT_TRUE(parsed);
    testing::ScopedTimeZone zone(rule);
    expectOffsetsOfTheCLibrary([&parsed](std::int64_t at) { return parsed->offsetAt(at); });
  }
  // Refused: an empty rule, a name too short, a zone with no offset, month 13, daylight time with
  // only one rule, and an unclosed angle bracket.
  for (const char* refused : {"", "C", "CET", "CET-1CEST,M13.5.0,M10.5.0", "CET-1CEST,M3.5.0", "<+03"})
    EXPECT_FALSE(PosixZoneRule::parse(refused)) << refused;
}

TEST(ZoneRules, ANameThatIsNoZoneOfTheDatabaseIsRefusedAndReachesNoOtherFile) {
  // Relative escapes, absolute paths, doubled slashes, another tree, non-zone files, a folder, an
  // unknown zone, an empty name and a trailing space all throw std::invalid_argument.
  for (const wchar_t* name : {L"../../etc/passwd", L"/etc/localtime", L"Europe/../Europe/Berlin", L"Europe//Berlin",
                              L"right/Europe/Berlin", L"zone.tab", L"tzdata.zi", L"Europe", L"Mars/Olympus_Mons", L"",
                              L"Europe/Berlin "})
    EXPECT_THROW(ZoneRules::load(name), std::invalid_argument);
  // Bytes that hold only the magic, or are no zone file at all, give an empty result rather than
  // an exception.
  EXPECT_FALSE(ZoneRules::fromBytes("TZif"));
  EXPECT_FALSE(ZoneRules::fromBytes(std::string(100, 'x')));
}

}  // namespace
}  // namespace orvane
