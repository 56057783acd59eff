// LogClock: the instants a log's stamps stand for. A firewall writes its stamps in the civil
// time of the zone its clock keeps, which the system takes to be the machine's (the process's
// TZ): on a night whose clocks go forward it writes no stamp of the hour they skip, and on one
// whose clocks go back it writes the repeated hour twice, the second pass after the first. So
// that such a night orders and spaces events as any other does, each stamp, taken in the log's
// order, is turned into the instant it stands for:
// - a stamp the zone's clocks show once: that instant;
// - a stamp of an hour a change repeats: the pass that lies nearer the latest instant the log
//   has reached before it, so the log's own order decides: the first pass, until the log steps
//   back across the change (its stamps then lie nearer as the second pass). The latest instant,
//   not the last line's: a line stamped when its connection began, long before, moves it not.
//   (A log silent inside the repeated hour for half the change's length or more reads its next
//   stamp as the first pass: the nearer one.)
// - a stamp of an hour a change skips, which no clock on local time writes: read as the clocks
//   before the change read it (its offset).
// Instants are automation dates in UTC, to the last bit the date a device on UTC writes for
// the same moment (so in the UTC zone the stamp itself). A value that is no valid date comes
// back as it is: the readers refuse such stamps before.
//
// The zone's changes are asked of the C library once per civil day read (a few dozen lookups),
// so a stamp costs a few integer operations. One thread at a time.
#pragma once

#include <cstdint>
#include <optional>

namespace orvane {

class LogClock {
 public:
  // The instant of the stamp that follows, in the log, the stamps given before.
  double instantOf(double stamp);
  // The next stamp is a log's first again (a source read again from its first row).
  void restart() noexcept {
    latest_.reset();
    last_.reset();
  }

 private:
  // The local zone's offsets over the instants of one civil day's stamps: one offset, or the
  // offset before a change, the one after it and the instant it takes effect.
  struct ZoneDay {
    std::int64_t civilDay = 0;  // days from 1970-01-01
    std::int64_t before = 0;    // seconds ahead of UTC
    std::int64_t after = 0;
    std::int64_t change = 0;    // the first UTC second of `after`, when changes
    bool changes = false;
  };
  const ZoneDay& zoneDay(std::int64_t civilDay);

  // The last two civil days asked for (a log's lines about midnight may alternate between two).
  ZoneDay days_[2];
  bool known_[2] = {false, false};
  int newer_ = 0;
  std::optional<std::int64_t> latest_;  // the latest instant of the stamps before, in milliseconds
  struct Read {
    double stamp;
    double instant;
  };
  std::optional<Read> last_;  // the stamp read last and its instant
};

}  // namespace orvane
