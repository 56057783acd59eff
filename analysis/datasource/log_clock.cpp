#include "analysis/datasource/log_clock.h"

#include <cmath>
#include <cstdlib>

#include "platform/oleaut/ole_date.h"
#include "platform/win32/system_time.h"

namespace orvane {

namespace {

constexpr std::int64_t kSecondsPerDay = 86400;
constexpr std::int64_t kMsPerDay = kSecondsPerDay * 1000;
constexpr std::int64_t kOleEpochUnixDays = -25569;  // 1899-12-30 counted from 1970-01-01

// A valid automation date as the civil day (from 1970-01-01) and time of day it holds, as the
// date's conversion to SYSTEMTIME splits it (the day by its whole part, the time of day by the
// fraction's size, rounded to the millisecond).
struct DayAndMs {
  std::int64_t day;
  std::int64_t ms;
};

DayAndMs civilOf(double date) {
  // Truncated toward zero by the conversion (a valid date fits), as trunc would.
  const auto days = static_cast<std::int64_t>(date);
  const double whole = static_cast<double>(days);
  DayAndMs civil{days + kOleEpochUnixDays, 0};
  // Rounded half up: the product is never negative (what llround does, without its call).
  civil.ms = static_cast<std::int64_t>(std::fabs(date - whole) * static_cast<double>(kMsPerDay) + 0.5);
  if (civil.ms >= kMsPerDay) {
    ++civil.day;
    civil.ms -= kMsPerDay;
  }
  return civil;
}

// The same point moved by shift milliseconds (less than a day either way).
DayAndMs shifted(DayAndMs at, std::int64_t shift) {
  at.ms += shift;
  if (at.ms < 0) {
    at.ms += kMsPerDay;
    --at.day;
  } else if (at.ms >= kMsPerDay) {
    at.ms -= kMsPerDay;
    ++at.day;
  }
  return at;
}

std::int64_t msFrom1970(DayAndMs at) { return at.day * kMsPerDay + at.ms; }

// The automation date of a day and time, computed as SYSTEMTIME's conversion computes it from
// the fields, so that it equals the date of the same civil time read anywhere.
double dateOf(DayAndMs at) {
  const std::int64_t day = at.day - kOleEpochUnixDays;
  const double fraction =
      (static_cast<double>(at.ms / 1000) + static_cast<double>(at.ms % 1000) / 1000.0) / static_cast<double>(kSecondsPerDay);
  return day >= 0 ? static_cast<double>(day) + fraction : static_cast<double>(day) - fraction;
}

// The first second of (low, high] whose local offset differs from `before`, the offset at low,
// where the offset at high differs (a change between them).
std::int64_t changeBetween(std::int64_t before, std::int64_t low, std::int64_t high) {
  while (high - low > 1) {
    const std::int64_t middle = low + (high - low) / 2;
    (localZoneOffsetAt(middle) == before ? low : high) = middle;
  }
  return high;
}

}  // namespace

const LogClock::ZoneDay& LogClock::zoneDay(std::int64_t civilDay) {
  for (int i = 0; i < 2; ++i)
    if (known_[i] && days_[i].civilDay == civilDay) return days_[i];
  // The instants of the day's stamps lie within a day of its civil times, whatever the offset:
  // a change among them shows as different offsets at the ends of that span.
  const std::int64_t low = (civilDay - 1) * kSecondsPerDay;
  const std::int64_t high = (civilDay + 2) * kSecondsPerDay;
  ZoneDay zone;
  zone.civilDay = civilDay;
  zone.before = localZoneOffsetAt(low);
  zone.after = localZoneOffsetAt(high);
  if (zone.after != zone.before) {
    zone.changes = true;
    zone.change = changeBetween(zone.before, low, high);
    zone.after = localZoneOffsetAt(zone.change);
  }
  newer_ = 1 - newer_;
  days_[newer_] = zone;
  known_[newer_] = true;
  return days_[newer_];
}

void LogClock::decide(const ZoneDay& zone, LogClockReading::Clock clock) {
  if (clock == LogClockReading::Clock::Unchanged) unchangedOffset_ = zone.before;
  decidedChange_ = zone.change;
  readings_.push_back(LogClockReading{clock, zone.after > zone.before, zone.change, zone.before, zone.after, localZoneName()});
}

double LogClock::instantOf(double stamp) {
  // Lines come in runs of one stamp: the same stamp again is the same instant (it lies nearest
  // itself, and the latest instant is at least as late as it).
  if (last_ && last_->stamp == stamp) return last_->instant;
  if (!isValidOleDate(stamp)) return stamp;
  const DayAndMs civil = civilOf(stamp);
  DayAndMs instant;
  if (unchangedOffset_) {
    instant = shifted(civil, -*unchangedOffset_ * 1000);
  } else {
    // Mostly the day of the stamp before.
    const ZoneDay& zone =
        known_[newer_] && days_[newer_].civilDay == civil.day ? days_[newer_] : zoneDay(civil.day);
    instant = shifted(civil, -zone.before * 1000);
    if (zone.changes) {
      using Clock = LogClockReading::Clock;
      const DayAndMs late = shifted(civil, -zone.after * 1000);
      const std::int64_t change = zone.change * 1000, earlyMs = msFrom1970(instant), lateMs = msFrom1970(late);
      const std::int64_t length = std::llabs(zone.after - zone.before) * 1000;
      const bool earlyShown = earlyMs < change;  // the clocks before the change show the stamp
      const bool lateShown = lateMs >= change;   // the clocks after it do
      // Only a log that was before the change when it met these stamps says how it passed it
      // (a stamp of when a connection began, read later, says nothing).
      const bool passing = (!latest_ || *latest_ < change) && decidedChange_ != zone.change;
      if (earlyShown && lateShown && earlyMs != lateMs) {
        // Shown twice (the clocks went back): the pass nearer the latest instant the log reached.
        if (latest_ && std::llabs(lateMs - *latest_) < std::llabs(earlyMs - *latest_)) {
          instant = late;
          if (passing) decide(zone, Clock::Local);  // it stepped back
        } else if (passing) {
          repeatedSeen_ = zone.change;
        }
      } else if (lateShown && !earlyShown) {
        instant = late;
        if (passing && latest_) {
          if (zone.after < zone.before && repeatedSeen_ == zone.change) {
            // Past the repeated hour without stepping back through it: the clock did not change.
            instant = shifted(civil, -zone.before * 1000);
            decide(zone, Clock::Unchanged);
          } else {
            // Jumped over the skipped hour from just before it to just after it, or no stamp
            // about the hour to tell.
            const bool jumped = zone.after > zone.before && *latest_ >= change - length && lateMs < change + length;
            decide(zone, jumped ? Clock::Local : Clock::Untold);
          }
        }
      } else if (!earlyShown && !lateShown && passing) {
        // A stamp of the hour the change skips: no clock on local time writes it.
        decide(zone, Clock::Unchanged);
      }
      // Otherwise shown once before the change, or skipped: the clocks before the change.
    } else if (latest_ && civil.day != lastDay_) {
      // A log silent over a whole day about a change: nothing told its clock.
      const std::int64_t latestSecond = *latest_ / 1000;
      if (const std::int64_t offsetThen = localZoneOffsetAt(latestSecond); offsetThen != zone.before) {
        ZoneDay passed;
        passed.changes = true;
        passed.change = changeBetween(offsetThen, latestSecond, msFrom1970(instant) / 1000);
        passed.before = offsetThen;
        passed.after = localZoneOffsetAt(passed.change);
        decide(passed, LogClockReading::Clock::Untold);
      }
    }
    lastDay_ = civil.day;
  }
  const std::int64_t instantMs = msFrom1970(instant);
  if (!latest_ || instantMs > *latest_) latest_ = instantMs;
  last_ = Read{stamp, dateOf(instant)};
  return last_->instant;
}

}  // namespace orvane
