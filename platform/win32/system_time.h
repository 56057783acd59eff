// The current time as civil date and time (GetSystemTime / GetLocalTime stand-ins), and an
// instant in the local time zone of the process.
// Thread-safe.
#pragma once

#include <cstdint>
#include <string>

#include "platform/oleaut/ole_date.h"

namespace orvane {

// Now in UTC, to the millisecond.
SystemTime utcTime();

// Now in the local time zone of the process (TZ), to the millisecond.
SystemTime localTime();

// An instant (seconds since 1970, UTC) in the local time zone of the process; false when the C
// library cannot place it (a year it cannot hold).
bool localTimeAt(std::int64_t secondsSince1970, SystemTime& out);

// The seconds the local zone's clocks (TZ, else the machine's zone) are ahead of UTC (negative
// west of Greenwich) at the instant utcSeconds, counted in seconds from 1970-01-01 00:00 UTC, as
// the C library's zone rules give them; 0 for an instant the C library cannot place.
std::int64_t localZoneOffsetAt(std::int64_t utcSeconds) noexcept;

// The name of the local zone whose rules localZoneOffsetAt follows, for the user to read: TZ's
// value (without a leading ':'), else the zone /etc/localtime stands for ("Europe/Berlin"), else
// "the machine's zone".
std::wstring localZoneName();

}  // namespace orvane
