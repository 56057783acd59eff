// The rows near the dense windows of each group of a row stream: one pass of the aggregation
// engine (aggregation_engine.h, the same counts) whose results are told once per group, and
// only for a group that has such rows, instead of once per centre.
//
// A centre is dense when its window counts at least the floor (rows for the plain engine,
// different values of the distinct column for the distinct one). As a group ends, the
// receiver is told the group's rows whose time lies within half the interval (integer
// seconds) of a dense centre's time, both rounded to the millisecond (window_time.h), the
// boundary included: their ids, their times in seconds and their values of the distinct
// column (EMPTY for the plain engine), in the order of the rows, each once. A group without
// such rows is not told at all.
//
// The rows are walked as a script that keeps the group's rows and the dense centres' times in
// the order the centres completed does: one pointer into the dense times moves forward past
// those more than half the interval before each row and is never moved back, so rows out of
// time order (the engine lets them through up to a second) are taken as that walk takes them.
// A row without a centre of its own (sampling) may lie near another's.
//
// Memory: the current group's rows (an id, a time and a value each) and its dense centres'
// times, until the group ends.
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

class DenseWindowsReceiver {
 public:
  virtual ~DenseWindowsReceiver() = default;
  // key as AggregationHandler::groupInitiated gives it; ids, seconds and values of the same
  // length, at least one.
  virtual void denseRows(const Variant& key, const std::vector<Variant>& ids, const std::vector<Variant>& seconds,
                         const std::vector<Variant>& values) = 0;
};

class DenseWindowsPass final : private AggregationHandler {
 public:
  // The receiver is borrowed and must outlive the pass. The settings as for the engine. Throws
  // what the engine's constructor throws.
  DenseWindowsPass(AggregationSettings settings, double floor, DenseWindowsReceiver& receiver);
  ~DenseWindowsPass() override;
  DenseWindowsPass(const DenseWindowsPass&) = delete;
  DenseWindowsPass& operator=(const DenseWindowsPass&) = delete;

  // The source's current row (neither moved nor closed).
  void processRow(DataSource& row);
  // Ends the last group (no call without a row before).
  void endOfData();

 private:
  struct Row {
    Variant id;
    std::int64_t ms;
    Variant value;
  };

  bool groupInitiated(const Variant& key) override;
  bool centerComplete(const Variant& id, std::int32_t count) override;
  bool groupComplete(const Variant& key) override;
  bool hasCenterCompleteEx() const override { return false; }
  bool centerCompleteEx(const Variant&, const Variant&) override { return true; }

  const std::wstring timeColumn_;
  const std::wstring primaryKeyColumn_;
  const std::optional<std::wstring> distinctColumn_;
  const std::int64_t halfWindowMs_;
  const double floor_;
  DenseWindowsReceiver& receiver_;
  AggregationEngine engine_;
  bool hadRow_ = false;

  // The current group.
  std::vector<Row> rows_;
  std::deque<std::size_t> open_;       // rows whose centres are open, oldest first
  std::vector<std::int64_t> denseMs_;  // dense centres' times, in the order they completed
};

}  // namespace orvane
