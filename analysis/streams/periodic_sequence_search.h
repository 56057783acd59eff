// The search for periodic sequences in a whole source: runs of events of one group (for example
// one pair of hosts) that recur with one and the same period, such as a program calling home
// every five minutes.
//
// Rows must come grouped (every maximal run of consecutive rows with equal grouping values is
// one group; values are equal when they have the same type and value) and, within a group, in
// ascending time. For each group the intervals between its events within the bounds are
// collected and sorted by length (interval_grouper.h), and each period with at least
// shortestSequenceLength intervals is walked for sequences (interval_recognizer.h); sequences of
// at least shortestSequenceLength events are reported, longest first within a period. A group's
// sequences are reported together, the groups in the order the rows bring them, and the dumper
// hears when a group that reported any is done (groupDone): a caller that keeps each call in one
// sequence only, or merges a group's runs, can then finish the group and drop its record ids, as
// sequences of different groups never share an event.
//
// The groups are searched on several threads: the calling thread reads the rows and calls the
// dumper, group after group in the order of the rows, while the other threads sort and walk the
// intervals of the groups read ahead. What is reported, and in which order, does not depend on
// the number of threads.
//
// Memory: the intervals of the groups on their way (read and not yet reported): a few groups per
// thread, and the reading waits while those not yet searched hold more than a few million
// intervals (a group alone may hold more; see interval_grouper.h for one group's bound).
// Thread rules: one thread at a time calls; the dumper is called on that thread, synchronously.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "analysis/datasource/data_source.h"
#include "analysis/base/notificator.h"
#include "analysis/streams/interval_grouper.h"

namespace orvane {

class PeriodicSequenceDumper {
 public:
  virtual ~PeriodicSequenceDumper() = default;
  // A sequence: its record ids in time order and its period in whole seconds. The answer is
  // not used; an exception ends the search.
  virtual bool dumpSequence(const std::vector<std::int32_t>& recordIds, double periodSeconds) = 0;
  // After the last sequence of a group that reported at least one; an exception ends the search.
  virtual void groupDone() {}
};

struct PeriodicSequenceSettings {
  std::wstring recordIdColumn;   // read as a 32-bit integer
  std::wstring timestampColumn;  // read as an automation date
  std::vector<std::wstring> groupingColumns;
  // Bounds of a kept interval, in seconds.
  double longestSeconds = 300.0;
  double shortestSeconds = 1.0;
  std::int32_t shortestSequenceLength = 50;
  std::size_t maxIntervalsPerGroup = memory_interval_grouper_callback::kDefaultMaxIntervals;
  // Each event in one sequence only (one_sequence_per_event.h): a group reports, in the order of
  // that choice, only the sequences none of whose events a longer one holds, instead of every
  // sequence period by period.
  bool oneSequencePerEvent = false;
  // Threads searching, the calling one included; 0: as many as parallelFor uses (the cores).
  unsigned threads = 0;
};

struct PeriodicSearchResult {
  std::int64_t groups = 0;
  std::int64_t rows = 0;
  std::int64_t sequences = 0;
  // The notificator asked to stop; the source stays on the first row not read (groups read
  // ahead of the last one reported are not reported).
  bool stopped = false;
};

// Reads the source from its current row to its end (or to a stop request, asked on the calling
// thread before every row, before each group's report and once for every period searched). Errors of the source (a missing column), of conversions (a record
// id or time that cannot be read; the search ends at that row) and of the dumper propagate.
PeriodicSearchResult findPeriodicSequences(DataSource& source,
                                           const PeriodicSequenceSettings& settings,
                                           PeriodicSequenceDumper& dumper,
                                           const INotificator* notificator = nullptr);

}  // namespace orvane
