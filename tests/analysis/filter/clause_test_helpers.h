// Small builders of clause trees for tests.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "analysis/filter/event_filter_clause.h"

namespace orvane::testing_clauses {

// A condition on a raw column (offset as given, column index 0).
inline EventFilterClausePtr cond(int code, const std::wstring& name, Variant value,
                                 bool negated = false, int offset = 0) {
  EventFilterClausePtr c =
      makeConditionClause(code, FilterCondition{true, offset, 0, name, std::move(value)});
  c->setNegated(negated);
  return c;
}

inline EventFilterClausePtr group(int op, std::vector<EventFilterClausePtr> children,
                                  bool negated = false) {
  EventFilterClausePtr g = makeGroupingClause(op);
  for (auto& c : children) dynamic_cast<EventFilterGroupingBase&>(*g).add(c);
  g->setNegated(negated);
  return g;
}

}  // namespace orvane::testing_clauses
