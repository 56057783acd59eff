/*
 * The setters write the variety with its own fields only: setDates keeps the day count and
 * setLastDays keeps the stored dates. startDate and finishDate resolve the period by variety, and
 * a relative period reads the clock on each call, so two calls can differ by the time between
 * them.
 */
#include "analysis/base/time_period.h"

namespace orvane {

void TimePeriod::setDates(const DateTime& start, const DateTime& finish) {
  variety_ = kFixedDates;
  startDate_ = start;
  finishDate_ = finish;
}

void TimePeriod::setLastDays(std::int32_t n) {
  variety_ = kLastDays;
  nDays_ = n;
}

void TimePeriod::setStored(std::int32_t variety, const DateTime& start, const DateTime& finish,
                           std::int32_t nDays) {
  variety_ = variety;
  startDate_ = start;
  finishDate_ = finish;
  nDays_ = nDays;
}

DateTime TimePeriod::startDate() const {
  if (variety_ == kFixedDates) return startDate_;
  if (variety_ == kLastDays) {
    DateTime start = DateTime::now(true);
    start.add(-static_cast<double>(nDays_), kIntervalDays);
    return start;
  }
  return DateTime();
}

DateTime TimePeriod::finishDate() const {
  if (variety_ == kFixedDates) return finishDate_;
  if (variety_ == kLastDays) return DateTime::now(true);
  return DateTime();
}

bool TimePeriod::isEmpty() const {
  if (variety_ == kAllData) return true;
  if (variety_ == kLastDays) return nDays_ == 0;
  // Any variety other than 0 and 2, an unknown one from setStored included, is judged by its
  // dates; one open end still limits.
  const bool noStart = startDate_.isNull();
  const bool noFinish = finishDate_.isNull();
  if (noStart && noFinish) return true;
  if (noStart || noFinish) return false;
  return !(startDate_ < finishDate_);
}

}  // namespace orvane
