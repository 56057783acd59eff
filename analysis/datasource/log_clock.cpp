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

}  // namespace

const LogClock::ZoneDay& LogClock::zoneDay(std::int64_t civilDay) {
  for (int i = 0; i < 2; ++i)
    if (known_[i] && days_[i].civilDay == civilDay) return days_[i];
  // The instants of the day's stamps lie within a day of its civil times, whatever the offset:
  // a change among them shows as different offsets at the ends of that span.
  std::int64_t low = (civilDay - 1) * kSecondsPerDay;
  std::int64_t high = (civilDay + 2) * kSecondsPerDay;
  ZoneDay zone;
  zone.civilDay = civilDay;
  zone.before = localZoneOffsetAt(low);
  zone.after = localZoneOffsetAt(high);
  if (zone.after != zone.before) {
    while (high - low > 1) {
      const std::int64_t middle = low + (high - low) / 2;
      (localZoneOffsetAt(middle) == zone.before ? low : high) = middle;
    }
    zone.changes = true;
    zone.change = high;
    zone.after = localZoneOffsetAt(high);
  }
  newer_ = 1 - newer_;
  days_[newer_] = zone;
  known_[newer_] = true;
  return days_[newer_];
}

double LogClock::instantOf(double stamp) {
  // Lines come in runs of one stamp: the same stamp again is the same instant (it lies nearest
  // itself, and the latest instant is at least as late as it).
  if (last_ && last_->stamp == stamp) return last_->instant;
  if (!isValidOleDate(stamp)) return stamp;
  const DayAndMs civil = civilOf(stamp);
  // Mostly the day of the stamp before.
  const ZoneDay& zone =
      known_[newer_] && days_[newer_].civilDay == civil.day ? days_[newer_] : zoneDay(civil.day);
  DayAndMs instant = shifted(civil, -zone.before * 1000);
  if (zone.changes) {
    const DayAndMs late = shifted(civil, -zone.after * 1000);
    const std::int64_t change = zone.change * 1000, earlyMs = msFrom1970(instant), lateMs = msFrom1970(late);
    const bool earlyShown = earlyMs < change;  // the clocks before the change show the stamp
    const bool lateShown = lateMs >= change;   // the clocks after it do
    if (earlyShown && lateShown && earlyMs != lateMs) {
      // Shown twice (the clocks went back): the pass nearer the latest instant the log reached.
      if (latest_ && std::llabs(lateMs - *latest_) < std::llabs(earlyMs - *latest_)) instant = late;
    } else if (lateShown && !earlyShown) {
      instant = late;
    }
    // Otherwise shown once before the change, or skipped: the clocks before the change.
  }
  const std::int64_t instantMs = msFrom1970(instant);
  if (!latest_ || instantMs > *latest_) latest_ = instantMs;
  last_ = Read{stamp, dateOf(instant)};
  return last_->instant;
}

}  // namespace orvane
