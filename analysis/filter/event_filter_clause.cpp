/*
 * Evaluates filter clause trees against event sequences or named-data rows, and creates and
 * combines clauses. Group clauses fold their children with short-circuit according to their
 * operator code, then apply their own negation. Condition clauses fetch the value at their row
 * offset and column and compare it with the argument under variant_compare's ordering. LIKE
 * conditions instead test a pattern compiled once at construction. accept walks a visitor over the
 * tree, and each template used elsewhere is instantiated explicitly here.
 */
#include "analysis/filter/event_filter_clause.h"

#include "analysis/base/named_data.h"
#include "analysis/base/variant_compare.h"
#include "analysis/base/variant_utilities.h"
#include "analysis/filter/sequence_values.h"

namespace orvane {

namespace {

// The result of a comparison code under the value layer's total ordering. Because that
// ordering is total, two values are "=" only when they really are equivalent.
template <int Code>
bool compareValues(const Variant& v, const Variant& a) {
  // Every code is built from the one strict ordering. Example for <=: v=3, a=5 gives less(a, v)
  // false, so the result is true.
  const variant_compare less;
  if constexpr (Code == kFilterEqual) {
    return !less(v, a) && !less(a, v);
  } else if constexpr (Code == kFilterNotEqual) {
    return less(v, a) || less(a, v);
  } else if constexpr (Code == kFilterLess) {
    return less(v, a);
  } else if constexpr (Code == kFilterLessOrEqual) {
    return !less(a, v);
  } else if constexpr (Code == kFilterGreater) {
    return less(a, v);
  } else {
    // The last branch computes >= and serves kFilterGreaterOrEqual, the remaining code this
    // template is instantiated with.
    return !less(v, a);
  }
}

}  // namespace

// ---- groups ----

void EventFilterGroupingBase::add(EventFilterClausePtr child) {
  // Rejecting null children lets evaluation dereference every child without checks.
  if (!child) throw std::invalid_argument("A filter group cannot hold an empty clause");
  children_.push_back(std::move(child));
}

namespace {

// Runs the group operator over the children with short-circuit in child order; evaluate(c)
// gives one child's result.
template <int Op, class Evaluate>
bool evaluateGroup(const std::vector<EventFilterClausePtr>& children, Evaluate evaluate) {
  // AND and NOT-OR run while the running value is true, OR and NOT-AND while it is false;
  // NOT-AND and NOT-OR take the inverse of each child.
  constexpr bool kStart = (Op == kFilterAnd || Op == kFilterNotOr);
  // Trace AND over (true, false, true): running starts true, becomes false at the second child,
  // and the loop stops with false. Trace NOT-OR over (false, true): start true, invert true; the
  // first child gives true, the second gives false, so the result is false, which is not(false or
  // true). An empty group returns kStart: true for AND and NOT-OR, false for OR and NOT-AND.
  constexpr bool kInvert = (Op == kFilterNotAnd || Op == kFilterNotOr);
  bool running = kStart;
  for (const EventFilterClausePtr& child : children) {
    if (running != kStart) break;
    running = evaluate(*child) != kInvert;
  }
  return running;
}

}  // namespace

template <int Op>
bool EventFilterGroupingClause<Op>::evaluateOnSequence(const SequenceValues& event) const {
  // The group's own negation applies after the fold.
  return applyNegation(evaluateGroup<Op>(
      children(), [&event](const EventFilterClause& c) { return c.evaluateOnSequence(event); }));
}

template <int Op>
bool EventFilterGroupingClause<Op>::evaluateOnNamedData(const AbstractNamedData& row) const {
  return applyNegation(evaluateGroup<Op>(
      children(), [&row](const EventFilterClause& c) { return c.evaluateOnNamedData(row); }));
}

template <int Op>
bool EventFilterGroupingClause<Op>::accept(EventFilterVisitor& visitor) const {
  // The closing visit comes only when no child stopped the walk; a stopped walk returns false.
  bool go = visitor.visitGrouping(Op, negated(), true);
  for (std::size_t i = 0; go && i < children().size(); ++i) go = children()[i]->accept(visitor);
  if (!go) return false;
  return visitor.visitGrouping(Op, negated(), false);
}

// The members are defined in this file, so each operator used elsewhere needs an instantiation
// here.
template class EventFilterGroupingClause<kFilterAnd>;
template class EventFilterGroupingClause<kFilterOr>;
template class EventFilterGroupingClause<kFilterNotAnd>;
template class EventFilterGroupingClause<kFilterNotOr>;

// ---- conditions ----

EventFilterConditionBase::EventFilterConditionBase(FilterCondition condition)
    : condition_(std::move(condition)) {
  // A negative offset is rejected at construction, before any evaluation.
  if (condition_.offsetInSequence < 0) throw NegativeSequenceOffset();
}

bool EventFilterConditionBase::accept(EventFilterVisitor& visitor) const {
  return visitor.visitCondition(FilterConditionRef{code(), condition_}, negated());
}

Variant EventFilterConditionBase::fetch(const SequenceValues& event) const {
  const FilterCondition& c = condition_;
  // Checks run in order: offset inside the event, then a bound column, then a column index within
  // the raw or the computed column count, whichever the condition reads.
  if (c.offsetInSequence < 0 || c.offsetInSequence >= event.rowCount()) throw SequenceTooShort();
  if (c.columnIndex < 0) throw RuleIsUnbound();
  if (c.isRawData) {
    if (c.columnIndex >= event.rawColumnCount()) throw ColumnIndexTooBig();
    return event.rawValue(c.offsetInSequence, c.columnIndex);
  }
  if (c.columnIndex >= event.columnCount()) throw ColumnIndexTooBig();
  return event.value(c.offsetInSequence, c.columnIndex);
}

template <int Code>
bool EventFilterConditionClause<Code>::evaluateOnSequence(const SequenceValues& event) const {
  bool result = false;
  // An event too short for the offset gives false before negation, where fetch would throw.
  // Example: offset 2 on a two-row event gives false, and a negated clause then gives true.
  if (condition().offsetInSequence < event.rowCount())
    result = compareValues<Code>(fetch(event), condition().argument);
  return applyNegation(result);
}

template <int Code>
bool EventFilterConditionClause<Code>::evaluateOnNamedData(const AbstractNamedData& row) const {
  bool result = false;
  // A named-data row stands for offset 0 only; conditions on other offsets give false before
  // negation.
  if (condition().offsetInSequence == 0)
    result = compareValues<Code>(row.getValue(condition().columnName), condition().argument);
  return applyNegation(result);
}

template class EventFilterConditionClause<kFilterEqual>;
template class EventFilterConditionClause<kFilterNotEqual>;
template class EventFilterConditionClause<kFilterLess>;
template class EventFilterConditionClause<kFilterLessOrEqual>;
template class EventFilterConditionClause<kFilterGreater>;
template class EventFilterConditionClause<kFilterGreaterOrEqual>;

EventFilterConditionClause<kFilterLike>::EventFilterConditionClause(FilterCondition condition)
    : EventFilterConditionBase(std::move(condition)) {
  // The argument is converted to text and compiled once, so each evaluation only matches.
  pattern_.compile(variantToWString(this->condition().argument));
}

bool EventFilterConditionClause<kFilterLike>::matchesValue(const Variant& value) const {
  // A null value never matches, so a negated LIKE is true on null.
  if (value.deref().isNull()) return false;
  return pattern_.matches(variantToWString(value));
}

bool EventFilterConditionClause<kFilterLike>::evaluateOnSequence(
    const SequenceValues& event) const {
  // Unlike the comparison clauses, a sequence too short for the offset is not turned into false
  // here: fetch throws SequenceTooShort.
  return applyNegation(matchesValue(fetch(event)));
}

bool EventFilterConditionClause<kFilterLike>::evaluateOnNamedData(
    const AbstractNamedData& row) const {
  return applyNegation(matchesValue(row.getValue(condition().columnName)));
}

// ---- factories and joining ----

EventFilterClausePtr makeGroupingClause(int op) {
  switch (op) {
    case kFilterAnd: return std::make_shared<EventFilterAndClause>();
    case kFilterOr: return std::make_shared<EventFilterOrClause>();
    case kFilterNotAnd: return std::make_shared<EventFilterNotAndClause>();
    case kFilterNotOr: return std::make_shared<EventFilterNotOrClause>();
  }
  // Any code outside the four group operators throws, with the code in the message.
  throw std::invalid_argument("Unknown filter group operator code " + std::to_string(op));
}

EventFilterClausePtr makeConditionClause(int code, FilterCondition condition) {
  switch (code) {
    case kFilterEqual: return std::make_shared<EventFilterEqualClause>(std::move(condition));
    case kFilterNotEqual:
      return std::make_shared<EventFilterNotEqualClause>(std::move(condition));
    case kFilterLess: return std::make_shared<EventFilterLessClause>(std::move(condition));
    case kFilterLessOrEqual:
      return std::make_shared<EventFilterLessOrEqualClause>(std::move(condition));
    case kFilterGreater: return std::make_shared<EventFilterGreaterClause>(std::move(condition));
    case kFilterGreaterOrEqual:
      return std::make_shared<EventFilterGreaterOrEqualClause>(std::move(condition));
    case kFilterLike: return std::make_shared<EventFilterLikeClause>(std::move(condition));
  }
  throw std::invalid_argument("Unknown filter comparison operator code " + std::to_string(code));
}

EventFilterClausePtr andCombineFilters(const EventFilterClausePtr& a,
                                       const EventFilterClausePtr& b) {
  // A null clause means no filter. The other clause is returned as it is, shared and not copied,
  // and two nulls give null.
  if (!b) return a;
  if (!a) return b;
  // Both clauses become children of a new AND group; they are shared, not copied.
  auto group = std::make_shared<EventFilterAndClause>();
  group->add(a);
  group->add(b);
  return group;
}

}  // namespace orvane
