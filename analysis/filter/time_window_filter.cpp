/*
 * Builds the date filter of a period. It takes the ends from a fixed period's stored dates, or
 * from one clock reading for a relative period. It turns them into inclusive comparisons on the
 * named column: a single clause when a fixed period has only one end, otherwise an AND group of
 * two.
 */
#include "analysis/filter/time_window_filter.h"

namespace orvane {

namespace {

EventFilterClausePtr dateCondition(int code, const std::wstring& column, const DateTime& date) {
  return makeConditionClause(code, FilterCondition{true, 0, 0, column, date.toVariant()});
}

}  // namespace

EventFilterClausePtr createFilter(const TimePeriod& period, const std::wstring& columnName) {
  const std::int32_t variety = period.variety();
  if (columnName.empty()) return nullptr;
  // Any other variety, all data included, gives no filter.
  if (variety != TimePeriod::kFixedDates && variety != TimePeriod::kLastDays) return nullptr;

  DateTime start;
  DateTime finish;
  if (variety == TimePeriod::kFixedDates) {
    start = period.storedStartDate();
    finish = period.storedFinishDate();
    if (start.isNull() && finish.isNull()) return nullptr;
    if (finish.isNull()) return dateCondition(kFilterGreaterOrEqual, columnName, start);
    if (start.isNull()) return dateCondition(kFilterLessOrEqual, columnName, finish);
  } else {
    if (period.nDays() == 0) return nullptr;
    // One clock reading for both ends, so the window is exactly nDays long.
    finish = period.finishDate();
    start = finish;
    // With nDays 7 the start falls exactly seven days before the finish moment, at the same time
    // of day.
    start.add(-static_cast<double>(period.nDays()), kIntervalDays);
  }
  auto group = std::make_shared<EventFilterAndClause>();
  group->add(dateCondition(kFilterLessOrEqual, columnName, finish));
  group->add(dateCondition(kFilterGreaterOrEqual, columnName, start));
  return group;
}

}  // namespace orvane
