// Periodic-sequence recognition over a table of intervals sorted by length: one period (one
// Distance) at a time, the intervals of that period link earlier events to later ones, the links
// form chains, and the deepest chain from each starting event is a sequence.
//
// Thread rules: one thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "analysis/datasource/data_source.h"
#include "analysis/streams/interval_table_source.h"

namespace orvane {

// The links of one period and the walk that turns them into sequences.
//
// The walk: for each event with links, in ascending record id order, that no earlier walk
// reached, a depth-first walk from it (successors in ascending order) finds the deepest event it
// reaches, ties to the first reached; the sequence is the record ids from the start to that
// event. Sequences of one event are left out, and an event with links belongs to at most one
// sequence. The walk keeps its own stack, so chains of any length take no call depth.
class sequence_builder {
 public:
  // A link from event a to the later event b. Links may come in any order and more than once.
  void link(std::int32_t a, std::int32_t b);
  // The sequences of the links given since the last walk, in the order their walks started.
  // The links are then forgotten, so the builder takes the next period's.
  std::vector<std::vector<std::int32_t>> finish();

  // As finish, but the sequences stay in the builder until the next walk: sequence k is
  // sequence(k), for k below sequenceCount(). Its arrays keep their capacity from one period
  // to the next, so a search of many periods does not allocate per period or per sequence.
  void walk();
  std::size_t sequenceCount() const noexcept { return sequenceEnds_.size(); }
  std::span<const std::int32_t> sequence(std::size_t k) const {
    const std::size_t begin = k == 0 ? 0 : sequenceEnds_[k - 1];
    return {sequenceIds_.data() + begin, sequenceEnds_[k] - begin};
  }
  // Forgets the links given since the last walk (a period too short to walk, or one whose
  // reading failed).
  void dropLinks() noexcept { links_.clear(); }

 private:
  static constexpr std::uint32_t kNoNode = 0xffffffffu;
  static constexpr std::uint32_t kWalkStart = 0xfffffffeu;
  // An event with links: its successors are successors_[firstSuccessor, endSuccessor).
  struct node {
    std::int32_t id = 0;
    std::uint32_t firstSuccessor = 0;
    std::uint32_t endSuccessor = 0;
    // The node the walk came from, kWalkStart where a walk started, kNoNode while no walk has
    // reached it (four fields keep a node in 16 bytes).
    std::uint32_t predecessor = kNoNode;
  };
  struct frame {
    std::uint32_t node;
    std::uint32_t next;  // index into successors_
  };

  void layOutNodes();
  void findSuccessorNodes();
  void walkFrom(std::uint32_t start);

  // The links as given; sorted (when they are not already) and made distinct by walk, which
  // lays out nodes_ (ascending ids) and successors_ from them. A period of a busy host pair
  // holds hundreds of thousands of links: flat arrays cost a fraction of a tree node per link.
  std::vector<std::pair<std::int32_t, std::int32_t>> links_;
  std::vector<node> nodes_;
  std::vector<std::int32_t> successors_;
  // The node of each successor, or kNoNode for an event without links of its own (such an
  // event may end several sequences), found once so that the walk looks nothing up.
  std::vector<std::uint32_t> successorNodes_;
  std::vector<frame> stack_;
  // The sequences one after the other; sequence k ends at sequenceEnds_[k].
  std::vector<std::int32_t> sequenceIds_;
  std::vector<std::size_t> sequenceEnds_;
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
  // their sequences go to the callback, longest first (equal lengths in the order their walks
  // started). Returns false only when the source was already at its end.
  bool step(DataSource& intervals, callback& sink);

 private:
  // step over the search's own table of intervals: its rows read as they are, not a column
  // name and a Variant per value (a busy host pair has hundreds of thousands of intervals).
  bool stepTable(IntervalTableSource& intervals, callback& sink);
  void report(std::int64_t count, callback& sink);

  std::wstring firstIdColumn_;
  std::wstring secondIdColumn_;
  std::wstring distanceColumn_;
  std::int32_t shortestSequenceLength_;
  // Kept from one period to the next for its arrays' capacity.
  sequence_builder builder_;
  std::vector<std::size_t> lengthStarts_;
  std::vector<std::size_t> reportOrder_;
  std::vector<std::int32_t> reported_;
};

}  // namespace orvane
