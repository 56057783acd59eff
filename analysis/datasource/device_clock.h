// DeviceClock: the clock a firewall keeps, as the administrator states it for the log source
// (a family's training source, a report's own source): the stamps of a log carry no zone, and
// a log's own stamps cannot tell a device on UTC from one on local time where they are few.
// So the clock is stated, never guessed:
//   "This machine's time zone"  the default, and what every source that states none reads as:
//                               the process's zone (TZ, else the machine's);
//   "UTC"                       one offset, 0, on every stamp;
//   a fixed offset "UTC+02:00"  that offset on every stamp (a device that keeps one all year);
//   a zone name "Europe/Berlin" that zone's rules, read from the machine's zone database.
// Its stored form (the data-source entry's "deviceClock") is the text above, "" for the default,
// so that an older file without the setting reads as the default.
//
// Immutable; copies share the zone's rules. Any thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace orvane {

class ZoneRules;

class DeviceClock {
 public:
  // The machine's zone.
  DeviceClock() = default;
  // The clock a stored or typed text states: "" (or the default's caption) the machine's zone,
  // "UTC", a fixed offset ("UTC+02:00", "+02:00", "UTC-05:30", "-5"), else a zone name of the
  // database. std::invalid_argument with a sentence for the user when the text is none of them
  // (a zone name the machine does not know included).
  static DeviceClock parse(const std::wstring& text);

  bool isMachineZone() const noexcept { return kind_ == Kind::Machine; }
  // UTC or a fixed offset: one offset on every stamp.
  bool isFixed() const noexcept { return kind_ == Kind::Fixed; }
  // The stored form: "" for the machine's zone, "UTC", "UTC+02:00", or the zone's name.
  const std::wstring& storedText() const noexcept { return text_; }
  // What the page shows: the default's caption, or the stored form.
  std::wstring shownText() const;
  // The zone as a run's sentences name it: the machine zone's name (localZoneName), or the
  // stored form.
  std::wstring zoneName() const;
  // Seconds the clock is ahead of UTC at the instant utcSeconds (from 1970-01-01 00:00 UTC).
  std::int64_t offsetAt(std::int64_t utcSeconds) const noexcept;

  bool operator==(const DeviceClock& other) const noexcept { return text_ == other.text_; }

 private:
  enum class Kind { Machine, Fixed, Zone };
  Kind kind_ = Kind::Machine;
  std::int64_t fixedOffset_ = 0;
  std::shared_ptr<const ZoneRules> rules_;
  std::wstring text_;
};

// The caption of the default, as the page shows it and the run's sentences quote it.
inline constexpr wchar_t kMachineZoneClockText[] = L"This machine's time zone";
// The caption of the data-source setting, which the run's warnings name.
inline constexpr wchar_t kDeviceClockCaption[] = L"Device clock";

// The choices the page offers: the default, "UTC", the fixed offsets whole and those of the
// zones' half and three-quarter hours, then the zone names of the machine's database (its
// zone1970.tab, else zone.tab), sorted; each a text DeviceClock::parse takes.
std::vector<std::wstring> deviceClockChoices();

}  // namespace orvane
