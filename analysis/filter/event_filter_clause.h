// Event filters as clause trees.
//
// A tree has grouping clauses (AND, OR, NOT-AND, NOT-OR over an ordered list of children) and
// condition clauses (one column compared with a constant by one of seven operators). The same
// tree evaluates on the current row of a source seen as named values, and on a compiled event
// sequence, where a condition reads one event of the sequence and one model or raw column by
// index. Visitors walk trees to print them, write them as SQL or XML, or show them.
//
// Every clause has a negation flag that inverts its own result once (a negated AND is true
// when some child is false, exactly as a NOT-AND).
//
// Ownership and lifetime: clauses are held through EventFilterClausePtr (a shared pointer);
// the empty pointer means "no filter". A group holds its children. Builders create clauses,
// set the negation flag and add children, and only then share the tree; a shared tree is
// never changed again.
//
// Thread rules: building is single-threaded. A finished tree is only read; evaluation keeps
// no state in the tree, but the reference counts of a tree should be touched by one thread at
// a time, like every other model object.
#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "analysis/filter/like_pattern.h"
#include "platform/oleaut/safe_array.h"
#include "platform/oleaut/variant.h"

namespace orvane {

class AbstractNamedData;
class SequenceValues;
class EventFilterVisitor;
class EventFilterClause;

using EventFilterClausePtr = std::shared_ptr<EventFilterClause>;

// Operator codes of grouping clauses; the text, XML and SQL forms use the same numbers.
enum FilterGroupOperator : int {
  kFilterAnd = 0,     // every child true; an empty group is true
  kFilterOr = 1,      // some child true; an empty group is false
  kFilterNotAnd = 2,  // some child false; an empty group is false
  kFilterNotOr = 3,   // no child true; an empty group is true
};

// Operator codes of condition clauses; the text, XML and SQL forms use the same numbers.
enum FilterComparison : int {
  kFilterEqual = 0,           // "="
  kFilterNotEqual = 1,        // "<>"
  kFilterLess = 2,            // "<"
  kFilterLessOrEqual = 3,     // "<="
  kFilterGreater = 4,         // ">"
  kFilterGreaterOrEqual = 5,  // ">="
  kFilterLike = 6,            // "like": SQL LIKE pattern, see like_pattern.h
};

// What a condition compares.
struct FilterCondition {
  // True when the column is a raw (unmodelled) column of compiled events, false for a model
  // column. Only evaluation on compiled events looks at it.
  bool isRawData = true;
  // Zero-based position of the event within a compiled sequence; 0 for plain events. Never
  // negative (the condition constructor refuses a negative offset).
  std::int32_t offsetInSequence = 0;
  // Index among the model columns (isRawData false) or raw columns (isRawData true) of
  // compiled events; -1 when the condition is not bound to a model's columns.
  std::int32_t columnIndex = 0;
  // The column by name: used on named data and written by every visitor.
  std::wstring columnName;
  // The constant compared with; for "like" the pattern.
  Variant argument;
};

// What a visitor receives for a condition: its operator code and its record.
struct FilterConditionRef {
  int code;
  const FilterCondition& condition;
};

// Raised when a condition reads an event beyond the end of a compiled sequence.
class SequenceTooShort : public std::runtime_error {
 public:
  SequenceTooShort()
      : std::runtime_error(
            "Rule contains reference to a Sequence Element that can not be found in sequence") {}
};

// Raised when a condition reads a column index that the compiled events do not have.
class ColumnIndexTooBig : public std::runtime_error {
 public:
  ColumnIndexTooBig()
      : std::runtime_error("Rule contains reference to a Column that can not be found in sequence") {}
};

// Raised when a condition that was never bound to a model's columns (columnIndex -1) is
// evaluated on compiled events.
class RuleIsUnbound : public std::runtime_error {
 public:
  RuleIsUnbound()
      : std::runtime_error(
            "An attempt was made to apply a rule that was not bound to a real DataSource.") {}
};

// Raised by the condition constructors for a negative offsetInSequence: such a condition
// would read before the first event of a sequence.
class NegativeSequenceOffset : public std::runtime_error {
 public:
  NegativeSequenceOffset()
      : std::runtime_error(
            "Rule contains a negative reference to a Sequence Element; offsets start at 0") {}
};

class EventFilterClause {
 public:
  EventFilterClause() = default;
  EventFilterClause(const EventFilterClause&) = delete;
  EventFilterClause& operator=(const EventFilterClause&) = delete;
  virtual ~EventFilterClause() = default;

  // Result on a compiled event sequence. Throws SequenceTooShort, ColumnIndexTooBig or
  // RuleIsUnbound when a condition cannot read its value (see the condition clauses), and
  // whatever the accessor throws; the evaluation of the whole tree ends there.
  virtual bool evaluateOnSequence(const SequenceValues& event) const = 0;
  // Result on named values. A name that the row lacks fails as AbstractNamedData::getValue
  // fails; a "like" value that cannot become text throws ComError.
  virtual bool evaluateOnNamedData(const AbstractNamedData& row) const = 0;
  // Walks the clause (a group: opening call, children, closing call). Returns false when the
  // visitor stopped the walk; groups open at that moment get no closing call.
  virtual bool accept(EventFilterVisitor& visitor) const = 0;

  bool negated() const noexcept { return negated_; }
  // Builders only, before the tree is shared.
  void setNegated(bool negated) noexcept { negated_ = negated; }

 protected:
  bool applyNegation(bool result) const noexcept { return result != negated_; }

 private:
  bool negated_ = false;
};

// The child list of every grouping clause. Code that holds an EventFilterClausePtr and needs
// to add children reaches it with dynamic_cast (which yields null for a condition).
class EventFilterGroupingBase {
 public:
  // Appends a child. An empty pointer throws std::invalid_argument (a group with an empty
  // child could be neither walked nor evaluated).
  void add(EventFilterClausePtr child);
  std::size_t childCount() const noexcept { return children_.size(); }
  // The child at index i; std::out_of_range when there is none.
  EventFilterClausePtr child(std::size_t i) const { return children_.at(i); }

 protected:
  ~EventFilterGroupingBase() = default;
  const std::vector<EventFilterClausePtr>& children() const noexcept { return children_; }

 private:
  std::vector<EventFilterClausePtr> children_;
};

// A grouping clause of one operator (FilterGroupOperator). Children are evaluated in order and
// the evaluation stops as soon as the result is known.
template <int Op>
class EventFilterGroupingClause final : public EventFilterClause, public EventFilterGroupingBase {
  static_assert(Op >= kFilterAnd && Op <= kFilterNotOr, "unknown grouping operator");

 public:
  static constexpr int kOperator = Op;

  bool evaluateOnSequence(const SequenceValues& event) const override;
  bool evaluateOnNamedData(const AbstractNamedData& row) const override;
  bool accept(EventFilterVisitor& visitor) const override;
};

using EventFilterAndClause = EventFilterGroupingClause<kFilterAnd>;
using EventFilterOrClause = EventFilterGroupingClause<kFilterOr>;
using EventFilterNotAndClause = EventFilterGroupingClause<kFilterNotAnd>;
using EventFilterNotOrClause = EventFilterGroupingClause<kFilterNotOr>;

// What every condition clause shares: its record, how it reads its value, and its walk.
class EventFilterConditionBase : public EventFilterClause {
 public:
  // A negative condition.offsetInSequence throws NegativeSequenceOffset.
  explicit EventFilterConditionBase(FilterCondition condition);

  virtual int code() const noexcept = 0;
  const FilterCondition& condition() const noexcept { return condition_; }
  bool accept(EventFilterVisitor& visitor) const override;

 protected:
  // The condition's value on a sequence, checked in this order: offset beyond the sequence
  // (SequenceTooShort), columnIndex negative (RuleIsUnbound), columnIndex beyond the raw or
  // model columns (ColumnIndexTooBig); then SequenceValues::rawValue or ::value.
  Variant fetch(const SequenceValues& event) const;

 private:
  FilterCondition condition_;
};

// A comparison condition of one operator (FilterComparison):
// - codes 0-5 compare the value v with the argument a by variant_compare, the value layer's
//   total ordering (texts trimmed and compared ignoring case; NULL and EMPTY equal each other
//   and below everything): "=" neither is less, "<>" one is less, "<" v<a, "<=" not a<v,
//   ">" a<v, ">=" not v<a. On a sequence the result is false (before negation) when the
//   offset lies beyond the sequence; on named data it is false for any offset but 0.
// - code 6 ("like") reads its value on a sequence whatever the offset (so a too short sequence
//   throws SequenceTooShort) and on named data by name whatever the offset; a NULL value is
//   false; any other value is converted to text (ComError when that fails) and matched whole.
template <int Code>
class EventFilterConditionClause final : public EventFilterConditionBase {
  static_assert(Code >= kFilterEqual && Code <= kFilterGreaterOrEqual, "unknown comparison");

 public:
  static constexpr int kCode = Code;

  explicit EventFilterConditionClause(FilterCondition condition)
      : EventFilterConditionBase(std::move(condition)) {}
  EventFilterConditionClause(bool isRawData, std::int32_t offsetInSequence,
                             std::int32_t columnIndex, std::wstring columnName, Variant argument)
      : EventFilterConditionBase(FilterCondition{isRawData, offsetInSequence, columnIndex,
                                                 std::move(columnName), std::move(argument)}) {}

  int code() const noexcept override { return Code; }
  bool evaluateOnSequence(const SequenceValues& event) const override;
  bool evaluateOnNamedData(const AbstractNamedData& row) const override;
};

template <>
class EventFilterConditionClause<kFilterLike> final : public EventFilterConditionBase {
 public:
  static constexpr int kCode = kFilterLike;

  // Compiles the pattern from the argument: a text as it is (the null text as ""), any other
  // type through the automation conversion to text; a NULL argument throws ComError and no
  // clause is made.
  explicit EventFilterConditionClause(FilterCondition condition);
  EventFilterConditionClause(bool isRawData, std::int32_t offsetInSequence,
                             std::int32_t columnIndex, std::wstring columnName, Variant argument)
      : EventFilterConditionClause(FilterCondition{isRawData, offsetInSequence, columnIndex,
                                                   std::move(columnName), std::move(argument)}) {}

  int code() const noexcept override { return kFilterLike; }
  const LikePattern& pattern() const noexcept { return pattern_; }
  bool evaluateOnSequence(const SequenceValues& event) const override;
  bool evaluateOnNamedData(const AbstractNamedData& row) const override;

 private:
  bool matchesValue(const Variant& value) const;

  LikePattern pattern_;
};

using EventFilterEqualClause = EventFilterConditionClause<kFilterEqual>;
using EventFilterNotEqualClause = EventFilterConditionClause<kFilterNotEqual>;
using EventFilterLessClause = EventFilterConditionClause<kFilterLess>;
using EventFilterLessOrEqualClause = EventFilterConditionClause<kFilterLessOrEqual>;
using EventFilterGreaterClause = EventFilterConditionClause<kFilterGreater>;
using EventFilterGreaterOrEqualClause = EventFilterConditionClause<kFilterGreaterOrEqual>;
using EventFilterLikeClause = EventFilterConditionClause<kFilterLike>;

extern template class EventFilterGroupingClause<kFilterAnd>;
extern template class EventFilterGroupingClause<kFilterOr>;
extern template class EventFilterGroupingClause<kFilterNotAnd>;
extern template class EventFilterGroupingClause<kFilterNotOr>;
extern template class EventFilterConditionClause<kFilterEqual>;
extern template class EventFilterConditionClause<kFilterNotEqual>;
extern template class EventFilterConditionClause<kFilterLess>;
extern template class EventFilterConditionClause<kFilterLessOrEqual>;
extern template class EventFilterConditionClause<kFilterGreater>;
extern template class EventFilterConditionClause<kFilterGreaterOrEqual>;

// Makes a grouping clause for a FilterGroupOperator code; std::invalid_argument for others.
EventFilterClausePtr makeGroupingClause(int op);
// Makes a condition clause for a FilterComparison code; std::invalid_argument for other codes
// (such as 7, "in", which has no clause). Throws NegativeSequenceOffset for a negative offset;
// for "like", ComError when the argument cannot be converted to text (NULL).
EventFilterClausePtr makeConditionClause(int code, FilterCondition condition);

// Visitor of a clause tree. Each call returns true to continue the walk, false to stop it.
class EventFilterVisitor {
 public:
  virtual ~EventFilterVisitor() = default;
  virtual bool visitCondition(const FilterConditionRef& condition, bool negated) = 0;
  // op is the group's FilterGroupOperator; opening is true before the children, false after.
  virtual bool visitGrouping(int op, bool negated, bool opening) = 0;
};

// Joins two filters with AND: b empty gives a, a empty gives b (both empty give the empty
// filter), otherwise a new AND group with a then b as its children. Nothing is flattened.
EventFilterClausePtr andCombineFilters(const EventFilterClausePtr& a, const EventFilterClausePtr& b);

}  // namespace orvane
