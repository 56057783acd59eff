// The current time as civil date and time (GetSystemTime / GetLocalTime stand-ins).
// Thread-safe.
#pragma once

#include <cstdint>

#include "platform/oleaut/ole_date.h"

namespace orvane {

// Now in UTC, to the millisecond.
SystemTime utcTime();

// Now in the local time zone of the process (TZ), to the millisecond.
SystemTime localTime();

// An instant (seconds since 1970, UTC) in the local time zone of the process; false when the C
// library cannot place it (a year it cannot hold).
bool localTimeAt(std::int64_t secondsSince1970, SystemTime& out);

}  // namespace orvane
