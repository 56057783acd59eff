// The filter that restricts a source to a time window: both ends inclusive, dates compared
// as automation dates on the named column.
//
// Thread rules: none of its own; the filter it returns follows event_filter_clause.h.
#pragma once

#include <string>

#include "analysis/base/time_period.h"
#include "analysis/filter/event_filter_clause.h"

namespace orvane {

// The filter of a period on a date column:
// - the empty filter when the period is all data (variety 0), the column name is empty, a
//   fixed period has no dates, or a relative period has 0 days;
// - a fixed period with only a start: column >= start; with only a finish: column <= finish;
// - otherwise an AND group of column <= finish, then column >= start.
// A relative period reads the clock once, here, so the window is fixed from then on: finish is
// now (local time) and start is that same moment minus the days.
// Conditions are on raw data, offset 0, column index 0, with VT_DATE arguments, not negated.
EventFilterClausePtr createFilter(const TimePeriod& period, const std::wstring& columnName);

}  // namespace orvane
