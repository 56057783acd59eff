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
// Not every device keeps local time: many keep UTC, or one offset all year. Such a log runs
// straight through a change, and its own stamps say so, as they say which pass of a repeated
// hour a stamp is. So each change the log passes is judged by the stamps about it:
// - stamps inside the hour a change skips, or (clocks going back) stamps inside the repeated
//   hour followed by stamps past it without stepping back: a clock that does not change. From
//   there on every stamp keeps the offset the zone had before the change.
// - the skipped hour absent and the stamps jumping over it, or a step back through the
//   repeated hour: local time, read as above.
// - no stamp in or around the hour: the stamps cannot tell; local time, read as above.
// Until a change is passed the two readings agree, so deciding as the stamps come needs no
// look-ahead. What was decided is kept as readings(), for the run to tell.
// Instants are automation dates in UTC, to the last bit the date a device on UTC writes for
// the same moment (so in the UTC zone the stamp itself). A value that is no valid date comes
// back as it is: the readers refuse such stamps before.
//
// The zone's changes are asked of the C library once per civil day read (a few dozen lookups),
// so a stamp costs a few integer operations. One thread at a time.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace orvane {

// What the stamps about one change of the zone's clocks said of the log's clock.
struct LogClockReading {
  enum class Clock {
    Local,      // the log shows the change: read as local time
    Unchanged,  // the log runs straight through it: read as a clock that does not change
    Untold,     // no stamp in or around the hour tells: read as local time
  };
  Clock clock = Clock::Untold;
  bool forward = false;             // the change skips an hour (else repeats one)
  std::int64_t change = 0;          // the first UTC second after the change
  std::int64_t offsetBefore = 0;    // seconds ahead of UTC before it
  std::int64_t offsetAfter = 0;     // and after it
  std::wstring zone;                // the local zone's name

  bool operator==(const LogClockReading&) const = default;
};

class LogClock {
 public:
  // The instant of the stamp that follows, in the log, the stamps given before.
  double instantOf(double stamp);
  // The next stamp is a log's first again (a source read again from its first row).
  void restart() noexcept {
    latest_.reset();
    last_.reset();
    unchangedOffset_.reset();
    decidedChange_.reset();
    repeatedSeen_.reset();
    readings_.clear();
  }
  // What the stamps read since the log's first said of each change of the zone's clocks they
  // passed, in the log's order.
  const std::vector<LogClockReading>& readings() const noexcept { return readings_; }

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

  // The clock of one change decided: kept, and for a clock that does not change its offset
  // taken for every stamp after.
  void decide(const ZoneDay& zone, LogClockReading::Clock clock);
  std::optional<std::int64_t> unchangedOffset_;  // once the log showed a clock that does not change
  std::optional<std::int64_t> decidedChange_;    // the change last decided (UTC seconds)
  std::optional<std::int64_t> repeatedSeen_;     // a change whose repeated hour had a first-pass stamp
  std::vector<LogClockReading> readings_;
  std::int64_t lastDay_ = 0;  // the civil day of the stamp read last
};

}  // namespace orvane
