// What the aggregation engine does inside a group: keep the history of the group's rows, open
// centres at sampled rows and complete them, reporting to the AggregationHandler. The plain
// logic counts rows; the distinct logic collects the different values of one column.
//
// Internal to the aggregation engine (aggregation_engine.h holds the contract); one thread at
// a time.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "analysis/datasource/data_source.h"
#include "analysis/base/date_time.h"
#include "analysis/engine/event_sampler.h"
#include "analysis/streams/aggregation_engine.h"

namespace orvane {

class grouping_logic {
 public:
  virtual ~grouping_logic() = default;
  // Called with the key array of a new group: completes what is still open, clears the
  // history and returns groupInitiated's answer.
  virtual bool beginGroup(const Variant& key) = 0;
  // Adds the row to the current group (history, open centres, maybe a new centre).
  virtual void addRow(DataSource& row) = 0;
  // Completes every open centre, oldest first, clears the history and returns groupComplete's
  // answer.
  virtual bool endGroup(const Variant& key) = 0;
  virtual std::size_t openCenters() const noexcept = 0;
  virtual std::size_t historySize() const noexcept = 0;
  // Centres opened since the logic was made: a row opened one when the count grew in its call.
  virtual std::int64_t centersOpened() const noexcept = 0;
};

// The centre handling that both logics share: the walk of the open centres for each row, the
// sampling of new centres and the group boundaries.
class grouping_with_centers : public grouping_logic {
 public:
  grouping_with_centers(const AggregationSettings& settings, AggregationHandler& handler);

  bool beginGroup(const Variant& key) final;
  void addRow(DataSource& row) final;
  bool endGroup(const Variant& key) final;
  std::size_t openCenters() const noexcept final { return centers_.size(); }
  std::int64_t centersOpened() const noexcept final { return opened_; }

 protected:
  struct center {
    DateTime time;
    Variant id;
  };

  // Puts the row into the history (the time is read already); throws "Entries are not sorted
  // by date" and changes nothing when the row is a second or more before the newest entry.
  virtual void recordRow(DataSource& row, const DateTime& time) = 0;
  // Reports a centre that has left the open list.
  virtual void completeCenter(const center& c) = 0;
  virtual void clearHistory() noexcept = 0;

  // Whether an entry at time lies inside the window of the centre at centreTime.
  bool inWindow(const DateTime& centreTime, const DateTime& time) const;
  // The earliest time that the window of a centre at centreTime still keeps in the history.
  DateTime trimLimit(const DateTime& centreTime) const;

  const AggregationSettings& settings_;
  AggregationHandler& handler_;
  const std::int32_t halfWindowSeconds_;

 private:
  void completeAll();

  EventSampler sampler_;
  std::deque<center> centers_;
  std::int64_t opened_ = 0;
};

// The plain engine: each centre reports how many rows of the group lie within its window.
class aggregating_logic final : public grouping_with_centers {
 public:
  using grouping_with_centers::grouping_with_centers;
  std::size_t historySize() const noexcept override { return history_.size(); }

 private:
  struct entry {
    DateTime time;
    std::int32_t count;
    // Rows of the group up to and including this entry, so that a window's count is the
    // difference of two totals instead of a walk over the window.
    std::int64_t total;
  };

  void recordRow(DataSource& row, const DateTime& time) override;
  void completeCenter(const center& c) override;
  void clearHistory() noexcept override { history_.clear(); }

  std::deque<entry> history_;
};

// The distinct engine: each centre reports the different values of the distinct column within
// its window (or their number, to a handler without centerCompleteEx).
class aggregating_distincts_logic final : public grouping_with_centers {
 public:
  using grouping_with_centers::grouping_with_centers;
  std::size_t historySize() const noexcept override { return history_.size(); }

 private:
  struct entry {
    DateTime time;
    Variant value;
    std::int32_t count;
  };

  void recordRow(DataSource& row, const DateTime& time) override;
  void completeCenter(const center& c) override;
  void clearHistory() noexcept override { history_.clear(); }

  std::deque<entry> history_;
  std::vector<const Variant*> windowValues_;  // completeCenter's, kept for its capacity
};

}  // namespace orvane
