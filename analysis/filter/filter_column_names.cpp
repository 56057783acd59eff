/*
 * Walks a filter tree with a visitor that records each condition's column name unless equalNoCase
 * matches a name already recorded. Groupings add nothing, and every visit returns true so the walk
 * goes on to the end of the tree.
 */
#include "analysis/filter/filter_column_names.h"

#include <algorithm>

#include "platform/oleaut/text_case.h"

namespace orvane {

namespace {

class ColumnNameCollector final : public EventFilterVisitor {
 public:
  bool visitCondition(const FilterConditionRef& condition, bool) override {
    const std::wstring& name = condition.condition.columnName;
    if (std::none_of(names.begin(), names.end(),
                     [&](const std::wstring& known) { return equalNoCase(known, name); }))
      names.push_back(name);
    return true;
  }
  bool visitGrouping(int, bool, bool) override { return true; }

  std::vector<std::wstring> names;
};

}  // namespace

std::vector<std::wstring> filterColumnNames(const EventFilterClausePtr& filter) {
  ColumnNameCollector collector;
  if (filter) filter->accept(collector);
  return std::move(collector.names);
}

}  // namespace orvane
