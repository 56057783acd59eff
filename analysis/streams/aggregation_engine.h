// The aggregation engine: splits a stream of rows into groups of consecutive rows with equal
// values in the grouping columns (a GROUP BY over rows already sorted by them) and, inside a
// group, opens a centre at each sampled row: a time window of half the interval on either side
// of the row. When a later row leaves a centre's window, or the group ends, the centre is
// completed and reported: the number of the group's rows inside the window (plain engine), or
// the different values of one column inside it (distinct engine).
//
// Rows of a group must arrive in time order; a row one second or more earlier than the newest
// one fails with std::runtime_error "Entries are not sorted by date" and leaves the history and
// the open centres as they were.
//
// Memory: the history holds at most one entry per second of the group in the plain engine (a
// row less than a second from the newest entry is merged into its count) and one per second
// and distinct value in the distinct engine; it is trimmed whenever a centre completes, so it
// spans about one interval around the oldest open centre. Open centres are the sampled rows of
// the last interval. Nothing else grows with the stream.
//
// Thread rules: one thread at a time; handler calls are made synchronously on the calling
// thread. A handler must not call back into the engine that is calling it.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "analysis/datasource/data_source.h"
#include "platform/oleaut/variant.h"

namespace orvane {

// Receives the results of an aggregation. Each answer is a truth value: for groupInitiated and
// groupComplete it decides whether the row is taken (see AggregationEngine::processRow), for
// the centre reports it is ignored. An exception thrown by a handler method propagates out of
// processRow/endOfData.
class AggregationHandler {
 public:
  virtual ~AggregationHandler() = default;
  // key: VT_ARRAY | VT_VARIANT, one dimension from 0, the group's values of the grouping
  // columns in their order (an array of no elements without grouping columns).
  virtual bool groupInitiated(const Variant& key) = 0;
  // id: the primary-key value of the centre's row (EMPTY when no primary key is named).
  virtual bool centerComplete(const Variant& id, std::int32_t count) = 0;
  virtual bool groupComplete(const Variant& key) = 0;
  // Whether centerCompleteEx exists; without it the distinct engine reports the number of
  // different values through centerComplete.
  virtual bool hasCenterCompleteEx() const = 0;
  // values: VT_ARRAY | VT_VARIANT, the different values of the window in variant_compare order.
  virtual bool centerCompleteEx(const Variant& id, const Variant& values) = 0;
};

struct AggregationSettings {
  std::vector<std::wstring> groupingColumns;
  std::wstring timeColumn;
  // Empty: centres carry an EMPTY id.
  std::wstring primaryKeyColumn;
  // Set (even to ""): the distinct engine counts the different values of this column.
  std::optional<std::wstring> distinctColumn;
  // Whole seconds, at least 2; a centre's window is intervalSeconds / 2 (integer division)
  // seconds on either side of its row.
  std::int32_t intervalSeconds = 60;
  // Fractions between 0 and 1, compared with draws of EventSampler (seed 1 for both): 1 and 0
  // make every row a centre.
  float samplingFraction = 1.0f;
  float holdoutFraction = 0.0f;
};

class grouping_logic;

// Splits rows into groups by the grouping columns and drives the logic of the group.
//
// Groups: before the first row there is no group. The first row begins one; a row whose
// grouping values all equal the current key (variant_compare: texts ignore case) continues it;
// a row with other values ends the current group and begins the next. Without grouping columns
// every row has the same (empty) key, so the whole stream is one group.
class sql_groupby_grouper {
 public:
  sql_groupby_grouper(std::vector<std::wstring> groupingColumns, grouping_logic& logic);

  // Offers the source's current row. Returns false when the handler refused it (groupComplete
  // of the old group or groupInitiated of the new one answered false); the row is then not
  // added. Errors of the source, of date conversion and of the handler propagate.
  bool process(DataSource& row);
  // Ends the current group (centres completed, groupComplete called; with no group yet the key
  // is an empty array) and returns groupComplete's answer. The key is kept: a later row with the
  // same values continues the group without another groupInitiated.
  bool endOfData();

  const std::vector<Variant>& key() const noexcept { return key_; }

 private:
  bool sameKey(const std::vector<Variant>& values) const;

  std::vector<std::wstring> groupingColumns_;
  grouping_logic& logic_;
  bool hasGroup_ = false;
  std::vector<Variant> key_;
};

// The engine behind AggregationCalculator: a grouper bound to the plain or the distinct logic.
class AggregationEngine {
 public:
  // The handler is borrowed and must outlive the engine. Throws std::invalid_argument when
  // intervalSeconds is below 2.
  AggregationEngine(AggregationSettings settings, AggregationHandler& handler);
  ~AggregationEngine();
  AggregationEngine(const AggregationEngine&) = delete;
  AggregationEngine& operator=(const AggregationEngine&) = delete;

  // The source's current row (the engine neither moves nor closes it): true when taken, false
  // when the handler refused it (see sql_groupby_grouper::process).
  bool processRow(DataSource& row);
  // End of data: true when groupComplete answered true.
  bool endOfData();

  bool isDistinct() const noexcept;
  // Centres opened and not yet completed, and entries of the history (for tests and
  // benchmarks: both must stay bounded by the interval, not by the stream).
  std::size_t openCenters() const noexcept;
  std::size_t historySize() const noexcept;
  // Centres opened since the engine was built: whether a row opened one (sampling) is whether
  // this grew in its processRow.
  std::int64_t centersOpened() const noexcept;

 private:
  // The logic keeps a reference to these settings.
  const AggregationSettings settings_;
  std::unique_ptr<grouping_logic> logic_;
  sql_groupby_grouper grouper_;
};

// A VT_ARRAY | VT_VARIANT value of one dimension from 0 holding the values in order.
Variant variantArrayOf(const std::vector<Variant>& values);

}  // namespace orvane
