// Periodic-sequence recognition over a table of intervals sorted by length: one period (one
// Distance) at a time, the intervals of that period link earlier events to later ones, the links
// form chains, and the deepest chain from each starting event is a sequence.
//
// Thread rules: one thread at a time.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "analysis/datasource/data_source.h"
#include "analysis/streams/interval_table_source.h"

namespace orvane {

// The links of one period and the walk that turns them into sequences.
class sequence_builder {
 public:
  // A link from event a to the later event b.
  void link(std::int32_t a, std::int32_t b);
  // For each event with links, in ascending record id order, that no earlier walk reached: the
  // deepest event that a depth-first walk from it reaches (successors in ascending order, ties
  // to the first reached), as a sequence of record ids from the start to that event; sequences
  // of one event are left out. An event with links belongs to at most one sequence. The walk
  // keeps its own stack, so chains of any length take no call depth.
  std::vector<std::vector<std::int32_t>> finish();

 private:
  static constexpr std::int32_t kNoPredecessor = 2147483647;
  // An event with links: its successors are successors_[firstSuccessor, endSuccessor).
  struct node {
    std::int32_t id = 0;
    std::uint32_t firstSuccessor = 0;
    std::uint32_t endSuccessor = 0;
    std::int32_t predecessor = kNoPredecessor;
    bool visited = false;
  };
  struct path_record {
    std::int32_t start;
    std::int32_t end;
    std::int32_t predecessorOfEnd;
    std::int32_t length;
  };

  path_record walkFrom(node& first);
  // The event's node, or nullptr when it has no links of its own.
  node* find(std::int32_t id);

  // The links as given; sorted and made distinct by finish, which lays out nodes_ (ascending
  // ids) and successors_ from them. A period of a busy host pair holds hundreds of thousands of
  // links: two flat arrays cost a fraction of a tree node per link.
  std::vector<std::pair<std::int32_t, std::int32_t>> links_;
  std::vector<node> nodes_;
  std::vector<std::int32_t> successors_;
  // Shared by every event without links of its own, so that such an event can end several
  // sequences.
  node leaf_;
};

class interval_recognizer {
 public:
  class callback {
   public:
    virtual ~callback() = default;
    // A sequence of record ids along the chain; the answer is not used.
    virtual bool on_sequence(const std::vector<std::int32_t>& recordIds) = 0;
  };

  // Reads the two id columns and groups by the single column Distance ("firstID", "SecondID",
  // "Distance" for the interval table).
  interval_recognizer(std::wstring firstIdColumn, std::wstring secondIdColumn,
                      std::wstring distanceColumn, std::int32_t shortestSequenceLength);

  // One period: reads the rows of the source that share the current row's Distance (leaving it
  // on the first row of the next period). When they are at least the shortest sequence length,
  // their sequences go to the callback, longest first. Returns false only when the source was
  // already at its end.
  bool step(DataSource& intervals, callback& sink);

 private:
  // step over the search's own table of intervals: its rows read as they are, not a column
  // name and a Variant per value (a busy host pair has hundreds of thousands of intervals).
  bool stepTable(IntervalTableSource& intervals, callback& sink);
  void report(sequence_builder& builder, std::int64_t count, callback& sink) const;

  std::wstring firstIdColumn_;
  std::wstring secondIdColumn_;
  std::wstring distanceColumn_;
  std::int32_t shortestSequenceLength_;
};

}  // namespace orvane
