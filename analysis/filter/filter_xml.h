// Filters and rules in XML: the "EventFilterClause" and "EventRule" elements of model documents
// and family files.
//
//   condition   <EventFilterClause type="condition" isNegative isRawData offsetInSequence
//                columnName variantComparer><Argument vt="..">value</Argument></...>
//   group       <EventFilterClause type="group" isNegative groupingOp="and|or"> children </...>
//               NOT-AND and NOT-OR are "and"/"or" with isNegative inverted, so a negated AND
//               reads back as NOT-AND and a negated NOT-AND as AND (the same meaning)
//   rule        <EventRule name membership disabled> one EventFilterClause </EventRule>
//
// Reading binds every condition to a column index through a FilterColumnBinder; a filter that
// names a column the binder does not know reads as the empty filter (and drops its rule).
//
// Argument order: the element first, then what is written or the binder, then what is filled.
// One thread at a time, as the document.
#pragma once

#include <cstdint>
#include <string>

#include "analysis/filter/event_filter_clause.h"
#include "analysis/filter/event_rule.h"
#include "platform/xml/xml_document.h"

namespace orvane {

// Resolves the column names of conditions while a filter is read.
class FilterColumnBinder {
 public:
  virtual ~FilterColumnBinder() = default;
  // Index of the model column of that name (case-insensitive); -1 when the model has none.
  virtual std::int32_t modelColumnIndex(const std::wstring& name) const = 0;
  // False when no raw column set was given: raw conditions then stay unbound (index -1).
  virtual bool hasRawColumns() const = 0;
  // Index of the raw column of that name; -1 when the set has none.
  virtual std::int32_t rawColumnIndex(const std::wstring& name) const = 0;
};

// Deepest nesting of groups read back; a deeper file is refused (std::runtime_error) rather
// than read by unbounded recursion.
constexpr int kMaxFilterXmlDepth = 256;

// Appends the clause tree under element as one "EventFilterClause" element. An empty filter
// throws std::invalid_argument (callers write nothing for no filter). A condition whose
// argument cannot be stored (checkStorableVariant) or text XML cannot hold throws
// std::runtime_error and nothing is appended.
void saveEventFilterClause(XmlNode element, const EventFilterClausePtr& filter);

// The filter of an "EventFilterClause" element, bound through binder; empty when a condition
// names a column the binder lacks (raw conditions only when it has raw columns), or a group's
// operator starts with neither "a" nor "o". A missing required attribute throws
// attribute_missing; text that does not convert, and a condition without its "Argument"
// (E_POINTER), throw ComError; a negative offset NegativeSequenceOffset; too deep nesting
// std::runtime_error.
EventFilterClausePtr loadEventFilterClause(const XmlNode& element, const FilterColumnBinder& binder);

// Writes the rule's attributes onto element and appends its filter (which must not be empty).
void saveEventRule(XmlNode element, const EventRule& rule);
// Replaces every child of element by one "EventRule" per rule that has a filter, in list
// order. On failure element is left as it was.
void saveEventRules(XmlNode element, const EventRuleList& rules);

// Reads one "EventRule" element ("name", "membership", "disabled" and its first
// "EventFilterClause" child are required); true and rule replaced when its filter binds, false
// and rule unchanged when it reads as empty. Failures as loadEventFilterClause.
bool loadEventRule(const XmlNode& element, const FilterColumnBinder& binder, EventRule& rule);
// Appends every rule that loads from the "EventRule" elements below element (any depth,
// document order) and returns how many such elements there are (not how many loaded). When
// one fails nothing is appended.
std::int32_t loadEventRules(const XmlNode& element, const FilterColumnBinder& binder, EventRuleList& rules);

}  // namespace orvane
