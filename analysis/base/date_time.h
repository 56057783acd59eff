// DateTime: one automation date (days since 1899-12-30, the fraction being the time of day),
// with the conversions, clock readings and arithmetic that event times need.
//
// Before 1899-12-30 the integer part of an automation date counts back while the fraction
// still counts forward, so ordering and arithmetic work on the "linear" day value
// lin(d) = d for d >= 0, 2 * ceil(d) - d otherwise.
//
// Value type; no shared state. Safe on any thread (now() reads the process clock).
#pragma once

#include <cstdint>

#include "platform/oleaut/ole_date.h"
#include "platform/oleaut/safe_array.h"
#include "platform/oleaut/variant.h"

namespace orvane {

// Interval kinds of DateTime::add and DateDiff.
constexpr std::int32_t kIntervalDays = 4;
constexpr std::int32_t kIntervalSeconds = 9;

class DateTime {
 public:
  // The null date (0.0).
  DateTime() = default;
  explicit DateTime(double date) noexcept : date_(date) {}
  // The value converted to a date in the user locale; a failed conversion throws ComError
  // with the conversion's HRESULT (see changeVariantType) and nothing is changed.
  explicit DateTime(const Variant& value);
  DateTime& operator=(const Variant& value);
  void swap(DateTime& other) noexcept;

  double value() const noexcept { return date_; }
  bool isNull() const noexcept { return date_ == 0.0; }

  // The date of a civil date and time, milliseconds ignored. A field out of range (month,
  // day of the month, 29 February outside leap years, hour, minute, second) or a year outside
  // 100..9999 throws ParseError (parse_error.h) "Invalid SYSTEMTIME struct".
  static DateTime fromSystemTime(const SystemTime& time);
  // The current time, local when local is true, else UTC, to the second.
  static DateTime now(bool local);

  // kIntervalDays adds amount days, kIntervalSeconds amount seconds; any other kind changes
  // nothing. The sum is taken on the linear day value, so moving across 1899-12-30 is exact.
  void add(double amount, std::int32_t kind);

  Variant toVariant() const { return Variant::fromDate(date_); }

  // Hour (0-23) and day of the week (0 = Sunday). A date outside the valid range throws
  // std::runtime_error "Invalid DATE date_".
  int hour() const;
  int dayOfWeek() const;

  friend bool operator<(const DateTime& a, const DateTime& b) noexcept;

 private:
  SystemTime civil() const;

  double date_ = 0.0;
};

// The linear day value of an automation date, and back.
double linearDays(double oleDate) noexcept;
double fromLinearDays(double days) noexcept;

// With kind kIntervalSeconds: the whole seconds from `from` to `to`, truncated toward zero
// after rounding to the millisecond (so that 30 seconds stored as days do not come back as
// 29), saturated to +-2147483647. Any other kind throws std::runtime_error
// "DateDiff() not implemented for given time interval type."; a NaN date throws
// "Invalid DATE date_".
std::int32_t DateDiff(std::int32_t kind, const DateTime& from, const DateTime& to);

}  // namespace orvane
