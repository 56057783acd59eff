// ZoneRules: the offsets from UTC of one named time zone of the machine's zone database
// (/usr/share/zoneinfo), read from the zone's compiled file, so that a log can be read in the
// zone its device keeps while the process's own zone (TZ) stays what it is: the C library knows
// one zone per process.
//
// The file's transitions give the offsets up to their last one; past it the rule its footer
// states (the POSIX TZ form "CET-1CEST,M3.5.0,M10.5.0/3"), or the last offset when it states
// none.
//
// Immutable once loaded; any thread.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvane {

// A rule of the POSIX TZ form: a standard offset and, optionally, a daylight one with the
// dates and times it starts and ends.
struct PosixZoneRule {
  // When a change takes effect in a year: a day of the year (Julian forms) or a weekday of a
  // week of a month, and the local time of day (seconds, may be negative or over a day).
  struct Date {
    enum class Form { JulianNoLeap, Julian, MonthWeekDay } form = Form::MonthWeekDay;
    int day = 0;  // Jn: 1-365; n: 0-365; Mm.w.d: the weekday, 0 Sunday
    int week = 0;
    int month = 0;
    std::int64_t time = 7200;
  };
  std::int64_t standard = 0;  // seconds ahead of UTC
  std::optional<std::int64_t> daylight;
  Date start, end;

  // Parses the form; none when text is not of it.
  static std::optional<PosixZoneRule> parse(std::string_view text);
  std::int64_t offsetAt(std::int64_t utcSeconds) const noexcept;
};

class ZoneRules {
 public:
  // The rules of the zone named ("Europe/Berlin", "America/New_York"). A name must be of the
  // database's form (parts of letters, digits, '_', '-' and '+' between single slashes), so that
  // no name reaches another file; std::invalid_argument when it is not, or when the machine's
  // database holds no such zone, its text the rest of a sentence whose subject is the name
  // ("is no time zone this machine knows").
  static std::shared_ptr<const ZoneRules> load(const std::wstring& name);
  // From a compiled zone file's bytes; none when they are not one.
  static std::shared_ptr<const ZoneRules> fromBytes(std::string_view bytes);

  // Seconds ahead of UTC at the instant utcSeconds (seconds from 1970-01-01 00:00 UTC).
  std::int64_t offsetAt(std::int64_t utcSeconds) const noexcept;

 private:
  std::vector<std::int64_t> transitions_;  // ascending UTC seconds
  std::vector<std::int64_t> offsetsAfter_;  // the offset from each transition on
  std::int64_t offsetBefore_ = 0;           // before the first
  std::optional<PosixZoneRule> footer_;     // past the last
};

// Whether name has the form of a zone name of the database (see ZoneRules::load).
bool isZoneNameForm(std::wstring_view name);

}  // namespace orvane
