// The busiest windows of each group of a row stream, and the rows of the windows beyond a limit:
// one pass of the aggregation engine (aggregation_engine.h, the same counts) whose results are
// told once per group instead of once per centre.
//
// For each group (consecutive rows with equal grouping values) the receiver is asked, as the
// group begins, for the most rows a window of the group may hold (none: nothing is flagged);
// as the group ends it is told its busiest window (the highest count, and the id of the first
// centre that reached it; 0 and NULL when no centre was completed) and the ids of the rows
// that lie in a window holding more than the limit, in the order of the rows, each once.
//
// The rule of "lies in a window": a row is in the window of a centre's row when the times of
// the two, each rounded to the millisecond, are less than (intervalSeconds / 2 + 1) seconds
// apart, so that the truncated whole seconds between them are at most half the interval, as
// the engine counts them. The rows are walked as a script that keeps the group's rows does:
// for each row in order whose own centre counted more than the limit, the rows from the first
// one still in its window to the last one of the run in its window after it; the first is
// sought forward from the previous one's, the last from the previous row's, so rows up to two
// seconds out of time order (which the engine lets through) are taken as that walk takes them.
// A row without a centre of its own (sampling) flags nothing but may lie in another's window.
//
// Memory: with a limit, the rows of about two intervals around the oldest open centre (an id
// and a time each) and the group's flagged ids; without one, nothing per row.
//
// Errors: those of the engine (the source's columns, dates, "Entries are not sorted by date")
// and whatever the receiver throws propagate; the group's state is then undefined and the pass
// must not be used further.
//
// Thread rules: one thread; the receiver is called synchronously on it.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <vector>

#include "analysis/datasource/data_source.h"
#include "analysis/streams/aggregation_engine.h"
#include "platform/oleaut/variant.h"

namespace orvane {

class BusiestWindowsReceiver {
 public:
  virtual ~BusiestWindowsReceiver() = default;
  // key as AggregationHandler::groupInitiated gives it. The most rows a window of the group may
  // hold, or none.
  virtual std::optional<double> windowLimit(const Variant& key) = 0;
  // beyond: the ids of the rows in a window holding more than the limit (empty without one).
  virtual void busiestWindow(const Variant& key, std::int32_t peak, const Variant& id,
                             const std::vector<Variant>& beyond) = 0;
};

class BusiestWindowsPass final : private AggregationHandler {
 public:
  // The receiver is borrowed and must outlive the pass. The settings as for the engine; the
  // plain engine counts rows, the distinct one different values. Throws what the engine's
  // constructor throws.
  BusiestWindowsPass(AggregationSettings settings, BusiestWindowsReceiver& receiver);
  ~BusiestWindowsPass() override;
  BusiestWindowsPass(const BusiestWindowsPass&) = delete;
  BusiestWindowsPass& operator=(const BusiestWindowsPass&) = delete;

  // The source's current row (neither moved nor closed).
  void processRow(DataSource& row);
  // Ends the last group (no call without a row before).
  void endOfData();

 private:
  struct Row {
    Variant id;
    std::int64_t ms;
    std::int32_t count = 0;
    bool centreOpen = false;  // its centre is not completed yet
    bool counted = false;     // its centre completed, count holds its count
  };

  bool groupInitiated(const Variant& key) override;
  bool centerComplete(const Variant& id, std::int32_t count) override;
  bool groupComplete(const Variant& key) override;
  bool hasCenterCompleteEx() const override { return false; }
  bool centerCompleteEx(const Variant&, const Variant&) override { return true; }

  Row& at(std::int64_t index) { return rows_[static_cast<std::size_t>(index - base_)]; }
  std::int64_t end() const { return base_ + static_cast<std::int64_t>(rows_.size()); }
  // Walks the rows whose centres are counted, flagging their windows' rows, as far as what has
  // arrived decides; groupEnded: nothing more arrives.
  void walk(bool groupEnded);
  void forgetPassedRows();

  const std::wstring timeColumn_;
  const std::wstring primaryKeyColumn_;
  const std::int64_t halfWindowMs_;
  BusiestWindowsReceiver& receiver_;
  AggregationEngine engine_;
  bool hadRow_ = false;

  // The current group.
  std::optional<double> limit_;
  std::int32_t peak_ = 0;
  Variant peakId_;
  std::vector<Variant> beyond_;
  std::deque<Row> rows_;          // rows from index base_ on (kept only with a limit)
  std::int64_t base_ = 0;
  std::deque<std::int64_t> open_; // rows whose centres are open, oldest first
  std::int64_t next_ = 0;         // the next row the walk looks at
  std::int64_t first_ = 0;        // the first row still in the window of the row walked
  std::int64_t last_ = -1;        // the last row in that window after it
  std::int64_t taken_ = -1;       // the last row flagged
};

}  // namespace orvane
