// LogClock: the instants a log's stamps stand for. A firewall writes its stamps in the civil
// time of the clock it keeps, which its source states (device_clock.h; the machine's zone unless
// it says otherwise). Each stamp, taken in the log's order, is turned into the instant it stands
// for in that clock; the stamps never choose the clock:
// - UTC or a fixed offset: that offset on every stamp;
// - in a zone, a stamp its clocks show once: that instant;
// - a stamp of an hour a change repeats: the pass that lies nearer the latest instant the log
//   has reached before it, so the log's own order decides: the first pass, until the log steps
//   back across the change (its stamps then lie nearer as the second pass). The latest instant,
//   not the last line's: a line stamped when its connection began, long before, moves it not.
//   (A log silent inside the repeated hour for half the change's length or more reads its next
//   stamp as the first pass: the nearer one.) The same stamp again is the same instant: two
//   equal stamps about the change cannot be told apart;
// - a stamp of an hour a change skips, which no clock on the zone's time writes: read as the
//   clocks before the change read it (its offset).
// What the stamps about each change the log passes say is kept as readings(), for the run to
// tell, and changes nothing read: stamps inside a skipped hour, or a dense log running through
// a repeated hour without stepping back, look like another clock; rows of a repeated hour that
// the log's order placed without the log stepping back are counted; and a log read in the
// order its database returned (no order of writing) that crosses a change says so.
// Instants are automation dates in UTC, to the last bit the date a device on UTC writes for
// the same moment (so in the UTC zone the stamp itself). A value that is no valid date comes
// back as it is: the readers refuse such stamps before.
//
// The zone's changes are asked once per civil day read (a few dozen lookups), so a stamp costs
// a few integer operations. One thread at a time.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "analysis/datasource/device_clock.h"

namespace orvane {

// What the stamps about one change of the zone's clocks said, beside reading them.
struct LogClockReading {
  bool forward = false;             // the change skips an hour (else repeats one)
  std::int64_t change = 0;          // the first UTC second after the change
  std::int64_t offsetBefore = 0;    // seconds ahead of UTC before it
  std::int64_t offsetAfter = 0;     // and after it
  std::wstring zone;                // the stated zone's name
  // Stamps inside the hour a forward change skips (read with the offset before it).
  std::uint64_t skippedStamps = 0;
  // Stamps of the repeated hour read as its first pass while the log never stepped back through
  // it, one for each row read (a Cisco log's lines, every one of which its reader reads in the
  // log's order): the log's order placed them, and cannot tell the two passes apart.
  std::uint64_t placedByOrder = 0;
  // The log ran through the repeated hour, densely, on past it without stepping back.
  bool ranThrough = false;
  // The log crossed the change read in the order its database returned, not the order written.
  bool databaseOrder = false;

  bool operator==(const LogClockReading&) const = default;
};

class LogClock {
 public:
  // The clock the log's device keeps, and whether the log comes in the order its rows were
  // written (a file, a table by its row number or identity column) or in the order a database
  // returned them. Both hold from the log's first stamp on: the reading starts again.
  void state(DeviceClock clock, bool writtenOrder = true);
  // The instant of the stamp that follows, in the log, the stamps given before.
  double instantOf(double stamp);
  // The next stamp is a log's first again (a source read again from its first row).
  void restart() noexcept {
    latest_.reset();
    last_.reset();
    previousCivil_.reset();
    passages_.clear();
  }
  // What the stamps read since the log's first said of the changes of the zone's clocks they
  // passed, in the log's order: only changes about which there is something to tell.
  std::vector<LogClockReading> readings() const;

 private:
  // The zone's offsets over the instants of one civil day's stamps: one offset, or the
  // offset before a change, the one after it and the instant it takes effect.
  struct ZoneDay {
    std::int64_t civilDay = 0;  // days from 1970-01-01
    std::int64_t before = 0;    // seconds ahead of UTC
    std::int64_t after = 0;
    std::int64_t change = 0;    // the first UTC second of `after`, when changes
    bool changes = false;
  };
  const ZoneDay& zoneDay(std::int64_t civilDay);
  std::int64_t changeBetween(std::int64_t before, std::int64_t low, std::int64_t high) const;

  // One change the log came to, and what its stamps about it showed.
  struct Passage {
    LogClockReading reading;
    std::uint64_t firstPassRows = 0;  // rows of the repeated hour read as its first pass
    bool steppedBack = false;         // a stamp of the repeated hour read as its second pass
    bool gap = false;                 // the first pass's stamps left a gap (not dense)
    bool passed = false;              // a stamp past the repeated hour was read
    bool crossed = false;             // the log reached the change's far side from before it
  };
  Passage& passageOf(const ZoneDay& zone);
  Passage* findPassage(std::int64_t change);

  DeviceClock clock_;
  bool writtenOrder_ = true;
  // The last two civil days asked for (a log's lines about midnight may alternate between two).
  ZoneDay days_[2];
  bool known_[2] = {false, false};
  int newer_ = 0;
  std::optional<std::int64_t> latest_;  // the latest instant of the stamps before, in milliseconds
  struct Read {
    double stamp;
    double instant;
    std::optional<std::int64_t> firstPassOf;  // the change whose first pass the stamp was read in
  };
  std::optional<Read> last_;  // the stamp read last and its instant
  std::optional<std::int64_t> previousCivil_;  // the civil time of the stamp before, in milliseconds
  std::vector<Passage> passages_;
  std::int64_t lastDay_ = 0;  // the civil day of the stamp read last
};

}  // namespace orvane
