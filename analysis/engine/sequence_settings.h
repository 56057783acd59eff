// How source rows form events: single rows, or sequences of rows that share the values of the
// grouping columns and follow each other closely enough in time (and, in grouping mode, in
// row numbers).
//
// Plain values; safe to copy between threads.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "analysis/base/date_time.h"
#include "platform/oleaut/safe_array.h"
#include "platform/oleaut/variant.h"

namespace orvane {

struct SequenceSettings {
  // Every sampled row is an event of one row; every other field is ignored.
  bool isTrivial = true;
  // A sequence is complete when it holds at least this many rows. A sequence receives a row
  // before its length is tested, so a value of 1 or less gives sequences of two rows.
  std::int32_t maxLength = 1;
  std::vector<std::wstring> groupingColumns;
  // The source delivers its rows ordered by the grouping columns and then by the time column.
  bool useDataSorting = false;
  // Column holding the time of a row; empty means no time rule.
  std::wstring timeColumnName;
  std::int32_t minimalSecondsBetweenEvents = 0;
  std::int32_t maximalSecondsBetweenEvents = 0;
  // Grouping mode: when > 0, a sequence takes a row only while the row's number exceeds the
  // number of the sequence's first row by at most this (rows of all groups counted).
  std::int32_t maximalRowSpread = 0;

  // True without a time column; otherwise true when the gap in whole seconds g from previous
  // to next satisfies minimalSecondsBetweenEvents <= g < maximalSecondsBetweenEvents.
  bool timeGapAllowed(const DateTime& previous, const DateTime& next) const;
  // True when maximalRowSpread <= 0 or |current - first| <= maximalRowSpread.
  bool rowSpreadAllowed(std::int64_t firstRow, std::int64_t currentRow) const noexcept;
};

// The grouping-column values of one row and the row's time (null without a time column).
struct GroupingState {
  std::vector<Variant> values;
  DateTime time;
};

// Orders grouping states by their values, position by position, with variant_compare; the
// time takes no part.
struct GroupingStateLess {
  bool operator()(const GroupingState& a, const GroupingState& b) const;
};

bool sameGroup(const GroupingState& a, const GroupingState& b);

}  // namespace orvane
