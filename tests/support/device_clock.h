// How a device's clock shows an instant, for tests that write logs as devices write them: the
// civil time in the process's zone (a device on local time) or in UTC, and the English month
// names syslog stamps carry whatever the locale.
#pragma once

#include <cstdint>
#include <ctime>

namespace orvane::testing {

// The civil time of `at` (seconds from 1970-01-01 UTC) on a clock kept in local time or UTC.
inline std::tm deviceClock(std::int64_t at, bool local) {
  const std::time_t t = static_cast<std::time_t>(at);
  std::tm parts{};
  if (local)
    ::localtime_r(&t, &parts);
  else
    ::gmtime_r(&t, &parts);
  return parts;
}

// "Jan" .. "Dec" for tm_mon 0 .. 11.
inline const char* englishMonth(int month) {
  static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  return kMonths[month];
}

}  // namespace orvane::testing
