/*
 * Turns the realtime clock or a given instant into SystemTime through the reentrant calls gmtime_r
 * and localtime_r, all through one tm-to-SystemTime conversion. It also reads the local zone's
 * offset, and a readable zone name from TZ or /etc/localtime.
 */
#include "platform/win32/system_time.h"

#include <time.h>

#include <cstdlib>
#include <filesystem>
#include <string_view>
#include <system_error>

namespace orvane {

namespace {

SystemTime fromParts(const tm& parts) {
  SystemTime t;
  // tm counts years from 1900 and months from 0, so each gets its offset added here.
  t.year = parts.tm_year + 1900;
  t.month = parts.tm_mon + 1;
  t.dayOfWeek = parts.tm_wday;
  t.day = parts.tm_mday;
  t.hour = parts.tm_hour;
  t.minute = parts.tm_min;
  // A leap second is reported as second 60, which SystemTime cannot hold.
  t.second = parts.tm_sec > 59 ? 59 : parts.tm_sec;
  return t;
}

SystemTime now(bool utc) {
  timespec ts{};
  ::clock_gettime(CLOCK_REALTIME, &ts);
  tm parts{};
  if (utc) {
    ::gmtime_r(&ts.tv_sec, &parts);
  } else {
    ::localtime_r(&ts.tv_sec, &parts);
  }
  SystemTime t = fromParts(parts);
  // Nanoseconds truncate to whole milliseconds, 0 to 999: 999999999 ns gives 999.
  t.milliseconds = static_cast<int>(ts.tv_nsec / 1000000);
  return t;
}

}  // namespace

SystemTime utcTime() { return now(true); }
SystemTime localTime() { return now(false); }

bool localTimeAt(std::int64_t secondsSince1970, SystemTime& out) {
  const time_t seconds = static_cast<time_t>(secondsSince1970);
  tm parts{};
  if (::localtime_r(&seconds, &parts) == nullptr) return false;
  out = fromParts(parts);
  return true;
}

std::int64_t localZoneOffsetAt(std::int64_t utcSeconds) noexcept {
  const time_t at = static_cast<time_t>(utcSeconds);
  tm parts{};
  if (::localtime_r(&at, &parts) == nullptr) return 0;
  // tm_gmtoff is the zone's offset in seconds, for example 3600 for a zone one hour ahead of UTC.
  return parts.tm_gmtoff;
}

std::wstring localZoneName() {
  // A name is shown as plain text: anything but printable ASCII is left out.
  const auto shown = [](std::string_view name) {
    std::wstring text;
    for (const char c : name)
      if (c >= 0x20 && c < 0x7f) text += static_cast<wchar_t>(c);
    return text;
  };
  if (const char* zone = std::getenv("TZ"); zone != nullptr) {
    std::string_view name = zone;
    // TZ=":Europe/Paris" and TZ="Europe/Paris" both give Europe/Paris; a TZ that shows as empty
    // falls through to /etc/localtime.
    if (!name.empty() && name.front() == ':') name.remove_prefix(1);
    if (std::wstring text = shown(name); !text.empty()) return text;
  }
  std::error_code error;
  const std::string target = std::filesystem::read_symlink("/etc/localtime", error).string();
  constexpr std::string_view kZoneInfo = "zoneinfo/";
  // The last "zoneinfo/" in the link target is used: "/usr/share/zoneinfo/Europe/Berlin" gives
  // "Europe/Berlin"; a file that is not a link sets error.
  if (const std::size_t at = target.rfind(kZoneInfo); !error && at != std::string::npos) {
    if (std::wstring text = shown(std::string_view(target).substr(at + kZoneInfo.size())); !text.empty()) return text;
  }
  return L"the machine's zone";
}

}  // namespace orvane
