// FilterAsTextVisitor: writes a clause tree as one line of filter text, such as
//   ([Source Port]>=1024 AND NOT (Protocol='udp' OR Action LIKE 'drop%'))
// Conditions are column, operator and value without spaces (" IS ", " IS NOT " and " LIKE "
// keep theirs); groups are parenthesised and joined by " AND " or " OR "; negation is a
// "NOT " prefix. NOT-AND and NOT-OR groups print as NOT (...). A negated NOT-AND or NOT-OR
// group prints as the plain AND or OR group, because the two negations cancel: "NOT NOT (...)"
// would read back as a single negation, the opposite filter.
//
// A name is written bare only when the grammar reads it back as that same name
// (readsBackAsPlainName); every other name is bracketed ("]" inside doubled), so parsing the
// printed text gives the tree again. A condition on a later event of a sequence is written
// name(offset), with the name bracketed so that the offset cannot be read as part of it. Texts
// are written between apostrophes (an apostrophe inside doubled), dates between "#" signs (user
// locale), doubles in the shortest form that reads back as the same double and other numbers
// exactly, with '.' as the decimal separator whatever the user locale (the form the filter
// grammar reads), NULL as NULL, other values by the automation conversion to text.
//
// The formatting steps are virtual so that a writer of another dialect (SQL WHERE clauses) can
// change how conditions, names and values are written and keep the walk: negation, grouping,
// parentheses and the joining words.
//
// Use: construct, pass to accept() of the root clause, read resultText(). One visitor per
// walk; a caller without a filter does not walk and uses the empty text. A value that cannot
// be converted to text throws ComError out of accept(); the partial text is then meaningless.
// Thread rules: one walk on one thread.
#pragma once

#include <string>
#include <vector>

#include "analysis/filter/event_filter_clause.h"

namespace orvane {

class FilterAsTextVisitor : public EventFilterVisitor {
 public:
  FilterAsTextVisitor() = default;
  ~FilterAsTextVisitor() override = default;

  bool visitCondition(const FilterConditionRef& condition, bool negated) override;
  bool visitGrouping(int op, bool negated, bool opening) override;

  // The text of the whole tree once the walk is complete; empty before.
  const std::wstring& resultText() const noexcept { return resultText_; }

 protected:
  // Name, "(offset)" when the offset is positive, operator and value, without separators.
  virtual std::wstring formatCondition(const FilterConditionRef& condition);
  // "=", "<>", "<", "<=", ">", ">=", " LIKE "; " IS " and " IS NOT " for codes 0 and 1 with a
  // NULL argument; empty for unknown codes.
  virtual std::wstring operatorText(int code, const Variant& argument);
  // filterColumnNameText of the name.
  virtual std::wstring columnNameText(const std::wstring& name);
  // NULL, or filterValueText of the value.
  virtual std::wstring valueText(const Variant& argument);
  // Adds the text of a finished clause to the innermost open group, or makes it the result.
  virtual void appendText(const std::wstring& text);
  // What stands between the parentheses of a group without children (op is its
  // FilterGroupOperator): nothing here, so such a group prints as () or NOT ().
  virtual std::wstring emptyGroupText(int op);

 private:
  struct OpenGroup {
    int op;
    std::wstring text;
  };

  std::wstring resultText_;
  std::vector<OpenGroup> openGroups_;
};

// True when the filter grammar reads the name, written bare, back as the same name: a plain
// name of letters, '_' and '-' then letters, digits and '_', not starting with the word "not",
// "and" or "or". Names with blanks, parentheses, other characters or a leading digit are not.
bool readsBackAsPlainName(const std::wstring& name);

// The name as filter text: bare when readsBackAsPlainName, else between "[" and "]" with every
// "]" inside doubled.
std::wstring filterColumnNameText(const std::wstring& name);

// A value as filter text: 'text' (apostrophes inside doubled), #date# (user locale),
// doubles in their shortest exact form and other numbers exactly, with '.' and no grouping
// whatever the user locale, anything else by the automation conversion to text; ComError for
// a value without a text form (NULL among them).
std::wstring filterValueText(const Variant& value);

// The text of a filter; the empty text for the empty filter.
std::wstring filterToText(const EventFilterClausePtr& filter);

}  // namespace orvane
