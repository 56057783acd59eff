// Small builders of clause trees for tests.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "analysis/filter/event_filter_clause.h"
#include "analysis/filter/filter_grammar.h"
#include "platform/oleaut/locale.h"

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

// Runs print under a user locale with ',' as decimal separator (German) and restores the
// locale; false, with text unchanged, when that locale's data is missing.
inline bool printUnderGermanLocale(const std::function<std::wstring()>& print,
                                   std::wstring& text) {
  const Lcid before = userLocale();
  try {
    setUserLocale(1031);
  } catch (...) {
    return false;
  }
  try {
    text = print();
  } catch (...) {
    setUserLocale(before);
    throw;
  }
  setUserLocale(before);
  return true;
}

// The text is a filter, and that filter prints (by print) as the same text again.
inline void expectReadsBack(const std::wstring& text,
                            const std::function<std::wstring(const EventFilterClausePtr&)>& print) {
  const FilterParseResult parsed = parseFilterText(text, nullptr);
  ASSERT_TRUE(parsed.ok) << "error at " << parsed.errorOffset;
  EXPECT_EQ(print(parsed.filter), text);
}

}  // namespace orvane::testing_clauses
