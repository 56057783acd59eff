// Interval collection for periodic sequences: for the events of one group, every interval
// between two events whose length lies within the bounds goes to a sink, and the in-memory sink
// keeps them as a table of IntervalInfo to be sorted by length.
//
// Memory: the grouper keeps the events of the last longest interval; the in-memory table keeps
// every interval of the group within the bounds, that is about (events of the group) x (events
// per longest interval). The table refuses to grow past a limit with a clear error instead of
// exhausting memory on a dense group.
//
// Thread rules: one thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "analysis/datasource/data_source.h"

namespace orvane {

// One interval between two events of a group; ordered by Distance, then firstID, then SecondID.
struct IntervalInfo {
  std::int32_t firstID = 0;
  std::int32_t SecondID = 0;
  std::int32_t Distance = 0;  // whole seconds

  friend auto operator<=>(const IntervalInfo& a, const IntervalInfo& b) {
    if (a.Distance != b.Distance) return a.Distance <=> b.Distance;
    if (a.firstID != b.firstID) return a.firstID <=> b.firstID;
    return a.SecondID <=> b.SecondID;
  }
  friend bool operator==(const IntervalInfo&, const IntervalInfo&) = default;
};

class interval_grouper {
 public:
  class callback {
   public:
    virtual ~callback() = default;
    // An interval from the earlier event to the later one, its length in days; false stops the
    // row that produced it.
    virtual bool on_interval(std::int32_t firstId, std::int32_t secondId, double lengthDays) = 0;
    // Called once after the group's last row.
    virtual void commit() {}
  };

  // Bounds in days; an interval is kept when shortest - tolerance <= length <= longest +
  // tolerance, the tolerance being a ten-thousandth of a second. The sink is borrowed.
  interval_grouper(std::wstring recordIdColumn, std::wstring timeColumn, double longestDays,
                   double shortestDays, callback& sink);

  // Reads the row's record id (32-bit integer) and time (automation date) by name, reports its
  // intervals to every recent event within the bounds (events at the same instant form none)
  // and keeps it as a recent event. Returns false, without keeping the row, when the sink
  // refused an interval. A record id or time that cannot be converted throws the conversion's
  // ComError and the row is not kept.
  bool take_row(DataSource& row);

  std::size_t recentEvents() const noexcept { return recent_.size(); }

 private:
  std::wstring recordIdColumn_;
  std::wstring timeColumn_;
  callback& sink_;
  double upperBound_;
  double lowerBound_;
  // (record id, time on the linear day scale) in arrival order.
  std::deque<std::pair<std::int32_t, double>> recent_;
};

// The in-memory sink: collects IntervalInfo{first, second, floor(length x factor + 0.5)} in the
// order they come, for the caller to take (takeCollected) and lay out in the order the
// recogniser reads them in (appendSortedByDistance, interval_sort.h), on whichever thread.
//
// Memory: the intervals are collected in pieces that never move (a growing table would copy
// itself at every doubling); laid out, they take a table of exactly their count.
class memory_interval_grouper_callback final : public interval_grouper::callback {
 public:
  // 50 million intervals take 600 MB.
  static constexpr std::size_t kDefaultMaxIntervals = 50'000'000;

  // factor turns days into the table's unit (86400: seconds). Throws std::runtime_error
  // "A group has more than <n> intervals within the bounds; narrow the bounds or the grouping"
  // when the group would have more than maxIntervals.
  explicit memory_interval_grouper_callback(double factor, std::size_t maxIntervals = kDefaultMaxIntervals);
  bool on_interval(std::int32_t firstId, std::int32_t secondId, double lengthDays) override;
  // Hands over the intervals collected since the last time, in the order they came, and forgets
  // them.
  std::vector<std::vector<IntervalInfo>> takeCollected();

 private:
  double factor_;
  std::size_t maxIntervals_;
  std::size_t collected_ = 0;
  // Each piece is reserved to its full size when it starts, from a few thousand intervals up to
  // a cap, so that a small group takes little and a busy one few allocations.
  std::vector<std::vector<IntervalInfo>> pieces_;
};

}  // namespace orvane
