// The offsets of the process's local time zone (TZ, else the machine's zone) from UTC, as the C
// library's zone rules give them. Thread-safe.
#pragma once

#include <cstdint>

namespace orvane {

// The seconds the local zone's clocks are ahead of UTC (negative west of Greenwich) at the
// instant utcSeconds, counted in seconds from 1970-01-01 00:00 UTC; 0 for an instant the C
// library cannot place.
std::int64_t localZoneOffsetAt(std::int64_t utcSeconds) noexcept;

}  // namespace orvane
