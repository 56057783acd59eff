// The current time as civil date and time (GetSystemTime / GetLocalTime stand-ins).
// Thread-safe.
#pragma once

#include "platform/oleaut/ole_date.h"

namespace orvane {

// Now in UTC, to the millisecond.
SystemTime utcTime();

// Now in the local time zone of the process (TZ), to the millisecond.
SystemTime localTime();

}  // namespace orvane
