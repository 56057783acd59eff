// The time of a row as the windowed passes over a stream compare it: whole milliseconds, as a
// script rounds the seconds of the automation date (days * 86400) to the millisecond, halves
// up, so that a pass decides "within the window" exactly as the script it stands in for did.
#pragma once

#include <cmath>
#include <cstdint>

#include "analysis/base/date_time.h"
#include "platform/oleaut/variant.h"

namespace orvane {

inline std::int64_t millisecondsOf(const Variant& time) {
  const double seconds = DateTime(time).value() * 86400.0;
  return static_cast<std::int64_t>(std::floor(seconds * 1000.0 + 0.5));
}

}  // namespace orvane
