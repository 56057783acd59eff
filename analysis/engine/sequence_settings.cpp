/*
 * Decides whether a row may join a sequence, by time gap and row distance, and compares rows by
 * their grouping values.
 */
#include "analysis/engine/sequence_settings.h"

#include "analysis/base/variant_compare.h"

namespace orvane {

bool SequenceSettings::timeGapAllowed(const DateTime& previous, const DateTime& next) const {
  if (timeColumnName.empty()) return true;
  // Half-open range: with bounds 0 and 60, a gap of 59 seconds passes and 60 does not.
  const std::int32_t gap = DateDiff(kIntervalSeconds, previous, next);
  return minimalSecondsBetweenEvents <= gap && gap < maximalSecondsBetweenEvents;
}

bool SequenceSettings::rowSpreadAllowed(std::int64_t firstRow,
                                        std::int64_t currentRow) const noexcept {
  if (maximalRowSpread <= 0) return true;
  // Distance ignores direction: first row 10 and current row 7 give a spread of 3.
  const std::int64_t spread = currentRow >= firstRow ? currentRow - firstRow : firstRow - currentRow;
  return spread <= maximalRowSpread;
}

bool GroupingStateLess::operator()(const GroupingState& a, const GroupingState& b) const {
  return vector_comparer()(a.values, b.values);
}

bool sameGroup(const GroupingState& a, const GroupingState& b) {
  const vector_comparer less;
  // Equal in a group means neither value vector orders before the other.
  return !less(a.values, b.values) && !less(b.values, a.values);
}

}  // namespace orvane
