#include "analysis/engine/sequence_settings.h"

#include "analysis/base/variant_compare.h"
#include "analysis/datasource/data_source.h"

namespace orvane {

bool SequenceSettings::timeGapAllowed(const DateTime& previous, const DateTime& next) const {
  if (timeColumnName.empty()) return true;
  const std::int32_t gap = DateDiff(kIntervalSeconds, previous, next);
  return minimalSecondsBetweenEvents <= gap && gap < maximalSecondsBetweenEvents;
}

bool SequenceSettings::rowSpreadAllowed(std::int64_t firstRow,
                                        std::int64_t currentRow) const noexcept {
  if (maximalRowSpread <= 0) return true;
  const std::int64_t spread = currentRow >= firstRow ? currentRow - firstRow : firstRow - currentRow;
  return spread <= maximalRowSpread;
}

void GroupingState::fetch(DataSource& source, const std::vector<std::wstring>& names) {
  std::vector<Variant> fetched;
  fetched.reserve(names.size());
  for (const std::wstring& name : names) fetched.push_back(source.getValue(name));
  values.swap(fetched);
}

bool GroupingStateLess::operator()(const GroupingState& a, const GroupingState& b) const {
  return vector_comparer()(a.values, b.values);
}

bool sameGroup(const GroupingState& a, const GroupingState& b) {
  const vector_comparer less;
  return !less(a.values, b.values) && !less(b.values, a.values);
}

}  // namespace orvane
