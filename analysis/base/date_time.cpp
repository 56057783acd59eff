/*
 * Implements DateTime over one automation date value: conversion from variants and civil times,
 * clock readings, interval arithmetic, ordering and second differences. Arithmetic and comparison
 * unfold the stored date with linearDays and fold results back with fromLinearDays. Civil fields
 * are recomputed from the date on every call.
 */
#include "analysis/base/date_time.h"

#include <cmath>
#include <stdexcept>

#include "analysis/base/parse_error.h"
#include "analysis/base/variant_utilities.h"
#include "platform/win32/system_time.h"

namespace orvane {
namespace {

constexpr double kSecondsPerDay = 86400.0;
constexpr double kDiffLimit = 2147483647.0;

// Converts a copy, so the caller's variant keeps its type and a failed conversion throws before
// any DateTime exists.
double dateOf(const Variant& value) {
  Variant copy(value);
  changeVariantType(copy, VT_DATE, false);
  return copy.date();
}

}  // namespace

double linearDays(double oleDate) noexcept {
  // Example: -1.25 (day -1 at 06:00) has ceil -1, giving 2 * -1 + 1.25 = -0.75.
  return oleDate >= 0 ? oleDate : 2.0 * std::ceil(oleDate) - oleDate;
}

double fromLinearDays(double days) noexcept {
  if (days >= 0) return days;
  // Inverse of linearDays: -0.75 has floor -1, giving -1 - 0.25 = -1.25.
  const double day = std::floor(days);
  return day - (days - day);
}

DateTime::DateTime(const Variant& value) : date_(dateOf(value)) {}

// Converting into a temporary before swapping leaves this date unchanged when the conversion
// throws.
DateTime& DateTime::operator=(const Variant& value) {
  DateTime converted(value);
  swap(converted);
  return *this;
}

void DateTime::swap(DateTime& other) noexcept { std::swap(date_, other.date_); }

DateTime DateTime::fromSystemTime(const SystemTime& time) {
  SystemTime whole = time;
  whole.milliseconds = 0;
  double date = 0.0;
  // ParseError lets readers count the row as malformed and read on.
  if (!systemTimeToVariantTime(whole, date)) throw ParseError("Invalid SYSTEMTIME struct");
  return DateTime(date);
}

DateTime DateTime::now(bool local) {
  SystemTime time = local ? localTime() : utcTime();
  time.milliseconds = 0;
  double date = 0.0;
  // The clock always gives a valid civil time; should it not, the null date is the answer.
  (void)systemTimeToVariantTime(time, date);
  return DateTime(date);
}

void DateTime::add(double amount, std::int32_t kind) {
  double days;
  if (kind == kIntervalDays) {
    days = amount;
  } else if (kind == kIntervalSeconds) {
    days = amount / kSecondsPerDay;
  } else {
    return;
  }
  // Example: -1.25 plus 1 day is linear -0.75 + 1 = 0.25, which is 06:00 on the null date; 43200
  // seconds add 0.5.
  date_ = fromLinearDays(linearDays(date_) + days);
}

SystemTime DateTime::civil() const {
  SystemTime time;
  if (!variantTimeToSystemTime(date_, time)) throw std::runtime_error("Invalid DATE date_");
  return time;
}

int DateTime::hour() const { return civil().hour; }

int DateTime::dayOfWeek() const { return civil().dayOfWeek; }

bool operator<(const DateTime& a, const DateTime& b) noexcept {
  // Example: raw -1.75 (day -1 at 18:00) is below -1.25 (06:00), but their linear values -0.25 and
  // -0.75 put it later.
  return linearDays(a.date_) < linearDays(b.date_);
}

std::int32_t DateDiff(std::int32_t kind, const DateTime& from, const DateTime& to) {
  if (kind != kIntervalSeconds)
    throw std::runtime_error("DateDiff() not implemented for given time interval type.");
  const double seconds = (linearDays(to.value()) - linearDays(from.value())) * kSecondsPerDay;
  if (std::isnan(seconds)) throw std::runtime_error("Invalid DATE date_");
  // The checks come before any cast because converting an out-of-range double to int32 is
  // undefined.
  if (seconds >= kDiffLimit) return static_cast<std::int32_t>(kDiffLimit);
  if (seconds <= -kDiffLimit) return -static_cast<std::int32_t>(kDiffLimit);
  // A date holds seconds only to about a microsecond, so a whole number of seconds can come
  // back a hair short; rounding to the millisecond first keeps it whole.
  const double milliseconds = std::round(seconds * 1000.0);
  // Example: 29.9999996 seconds becomes 30000 ms, then 30.
  const double whole = std::trunc(milliseconds / 1000.0);
  // Rounding can lift a value just under the limit onto it, so it is checked again.
  if (whole >= kDiffLimit) return static_cast<std::int32_t>(kDiffLimit);
  if (whole <= -kDiffLimit) return -static_cast<std::int32_t>(kDiffLimit);
  return static_cast<std::int32_t>(whole);
}

}  // namespace orvane
