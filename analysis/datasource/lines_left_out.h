// What a reader of a log left out as damaged: the lines (or the rows of a stored log) that gave
// no record because they could not be read, and where the first of them lies, so that a run can
// say what it did not see instead of dropping it without a word. Lines a reader passes over by
// design (records of traffic it does not keep) are not left out in this sense. Lines read whole
// that became no event are counted apart, each kind on its own, so that a run can say which part
// of its source never became events and why: messages of other kinds than the type reads (a
// firewall's denied connections beside its connections), lines of other devices or programs
// (a central syslog server writes a site's devices into one file), and closings of connections
// whose opening the log does not hold (a log that starts while connections are open).
//
// Plain values; a reader keeps its own and hands out copies.
#pragma once

#include <cstdint>
#include <string>

namespace orvane {

// Where a line of a reader's input lies: its file and its number (from 1); for a table of
// stored log records, no file and the row's number (from 1). Line 0: not known.
struct InputPlace {
  std::wstring file;
  std::uint64_t line = 0;
};

struct LinesLeftOut {
  std::uint64_t count = 0;
  InputPlace first;  // of the first line left out, when count > 0
  // Lines that are messages of other kinds than the events the type reads: read whole, they are
  // not damaged, and not events either.
  std::uint64_t otherMessages = 0;
  // Lines that are no messages of the log's device (they lack its message tag): lines of other
  // devices or programs in the same file, neither damaged nor read.
  std::uint64_t otherDevices = 0;
  // Closing messages of connections whose opening message the log does not hold: whole, but no
  // event can be made of them without their opening.
  std::uint64_t closingsWithoutOpening = 0;

  // Anything to tell: damaged lines or lines of any kind counted apart.
  bool any() const noexcept { return count > 0 || otherMessages > 0 || otherDevices > 0 || closingsWithoutOpening > 0; }

  // One more line left out; placeOfLine() (the line's InputPlace) is asked for the first only,
  // so counting costs nothing more on the lines after it.
  template <class PlaceOfLine>
  void countLine(PlaceOfLine placeOfLine) {
    if (count++ == 0) first = placeOfLine();
  }
  // What a reader stacked on this one left out of the same input: the counts add up, and the
  // first is the one nearer the start of the file.
  void add(const LinesLeftOut& other);
};

}  // namespace orvane
