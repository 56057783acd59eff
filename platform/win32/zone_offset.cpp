/*
 * Reads the local zone's offset from UTC from localtime_r's tm_gmtoff; a failed conversion yields
 * 0.
 */
#include "platform/win32/zone_offset.h"

#include <time.h>

namespace orvane {

std::int64_t localZoneOffsetAt(std::int64_t utcSeconds) noexcept {
  const time_t at = static_cast<time_t>(utcSeconds);
  tm parts{};
  if (::localtime_r(&at, &parts) == nullptr) return 0;
  return parts.tm_gmtoff;
}

}  // namespace orvane
