#include "analysis/datasource/log_clock.h"

#include <cmath>
#include <cstdlib>

#include "platform/oleaut/ole_date.h"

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

void LogClock::state(DeviceClock clock, bool writtenOrder) {
  clock_ = std::move(clock);
  writtenOrder_ = writtenOrder;
  known_[0] = known_[1] = false;
  restart();
}

// The first second of (low, high] whose offset differs from `before`, the offset at low, where
// the offset at high differs (a change between them).
std::int64_t LogClock::changeBetween(std::int64_t before, std::int64_t low, std::int64_t high) const {
  while (high - low > 1) {
    const std::int64_t middle = low + (high - low) / 2;
    (clock_.offsetAt(middle) == before ? low : high) = middle;
  }
  return high;
}

const LogClock::ZoneDay& LogClock::zoneDay(std::int64_t civilDay) {
  for (int i = 0; i < 2; ++i)
    if (known_[i] && days_[i].civilDay == civilDay) return days_[i];
  // The instants of the day's stamps lie within a day of its civil times, whatever the offset:
  // a change among them shows as different offsets at the ends of that span.
  const std::int64_t low = (civilDay - 1) * kSecondsPerDay;
  const std::int64_t high = (civilDay + 2) * kSecondsPerDay;
  ZoneDay zone;
  zone.civilDay = civilDay;
  zone.before = clock_.offsetAt(low);
  zone.after = clock_.offsetAt(high);
  if (zone.after != zone.before) {
    zone.changes = true;
    zone.change = changeBetween(zone.before, low, high);
    zone.after = clock_.offsetAt(zone.change);
  }
  newer_ = 1 - newer_;
  days_[newer_] = zone;
  known_[newer_] = true;
  return days_[newer_];
}

LogClock::Passage* LogClock::findPassage(std::int64_t change) {
  for (auto passage = passages_.rbegin(); passage != passages_.rend(); ++passage)
    if (passage->reading.change == change) return &*passage;
  return nullptr;
}

LogClock::Passage& LogClock::passageOf(const ZoneDay& zone) {
  if (Passage* passage = findPassage(zone.change)) return *passage;
  Passage& passage = passages_.emplace_back();
  passage.reading = LogClockReading{.forward = zone.after > zone.before, .change = zone.change,
                                    .offsetBefore = zone.before, .offsetAfter = zone.after, .zone = clock_.zoneName()};
  return passage;
}

std::vector<LogClockReading> LogClock::readings() const {
  std::vector<LogClockReading> told;
  for (const Passage& passage : passages_) {
    LogClockReading reading = passage.reading;
    if (!passage.steppedBack) reading.placedByOrder = passage.firstPassRows;
    reading.databaseOrder = !writtenOrder_ && passage.crossed;
    if (reading.skippedStamps != 0 || reading.placedByOrder != 0 || reading.ranThrough || reading.databaseOrder)
      told.push_back(std::move(reading));
  }
  return told;
}

double LogClock::instantOf(double stamp) {
  // Lines come in runs of one stamp: the same stamp again is the same instant (it lies nearest
  // itself, and the latest instant is at least as late as it), a row of the same pass.
  if (last_ && last_->stamp == stamp) {
    if (last_->firstPassOf)
      if (Passage* passage = findPassage(*last_->firstPassOf)) ++passage->firstPassRows;
    return last_->instant;
  }
  if (!isValidOleDate(stamp)) return stamp;
  const DayAndMs civil = civilOf(stamp);
  const std::int64_t civilMs = msFrom1970(civil);
  DayAndMs instant;
  std::optional<std::int64_t> firstPassOf;
  if (clock_.isFixed()) {
    instant = shifted(civil, -clock_.offsetAt(0) * 1000);
  } else {
    // Mostly the day of the stamp before.
    const ZoneDay& zone =
        known_[newer_] && days_[newer_].civilDay == civil.day ? days_[newer_] : zoneDay(civil.day);
    instant = shifted(civil, -zone.before * 1000);
    if (zone.changes) {
      const DayAndMs late = shifted(civil, -zone.after * 1000);
      const std::int64_t change = zone.change * 1000, earlyMs = msFrom1970(instant), lateMs = msFrom1970(late);
      // A log whose stamps leave no gap of a quarter of the change's length is dense: a device on
      // the zone's time would have written the repeated hour's second pass too.
      const std::int64_t denseGap = std::llabs(zone.after - zone.before) * 1000 / 4;
      const bool closeToBefore = previousCivil_ && civilMs - *previousCivil_ <= denseGap;
      const bool earlyShown = earlyMs < change;  // the clocks before the change show the stamp
      const bool lateShown = lateMs >= change;   // the clocks after it do
      if (earlyShown && lateShown && earlyMs != lateMs) {
        // Shown twice (the clocks went back): the pass nearer the latest instant the log reached.
        Passage& passage = passageOf(zone);
        if (latest_ && std::llabs(lateMs - *latest_) < std::llabs(earlyMs - *latest_)) {
          instant = late;
          passage.steppedBack = true;
        } else {
          ++passage.firstPassRows;
          firstPassOf = zone.change;
          if (!closeToBefore) passage.gap = true;
        }
      } else if (lateShown && !earlyShown) {
        instant = late;
        if (zone.after < zone.before)
          if (Passage* passage = findPassage(zone.change); passage && !passage->passed) {
            // The first stamp past the repeated hour: a log that went through it densely, on past
            // it, and never back, ran as a clock that does not change would.
            passage->passed = true;
            passage->reading.ranThrough = writtenOrder_ && !passage->steppedBack && passage->firstPassRows != 0 &&
                                          !passage->gap && closeToBefore;
          }
      } else if (!earlyShown && !lateShown) {
        // A stamp of the hour the change skips: no clock on the zone's time writes it.
        ++passageOf(zone).reading.skippedStamps;
      }
      // Otherwise shown once before the change, or skipped: the clocks before the change.
      if (latest_ && *latest_ < change && msFrom1970(instant) >= change) passageOf(zone).crossed = true;
    } else if (latest_ && civil.day != lastDay_) {
      // A log silent over a whole day about a change crossed it all the same.
      const std::int64_t latestSecond = *latest_ / 1000;
      if (const std::int64_t offsetThen = clock_.offsetAt(latestSecond); offsetThen != zone.before) {
        ZoneDay passed;
        passed.changes = true;
        passed.change = changeBetween(offsetThen, latestSecond, msFrom1970(instant) / 1000);
        passed.before = offsetThen;
        passed.after = clock_.offsetAt(passed.change);
        passageOf(passed).crossed = true;
      }
    }
    lastDay_ = civil.day;
  }
  const std::int64_t instantMs = msFrom1970(instant);
  if (!latest_ || instantMs > *latest_) latest_ = instantMs;
  previousCivil_ = civilMs;
  last_ = Read{stamp, dateOf(instant), firstPassOf};
  return last_->instant;
}

}  // namespace orvane
