// Filters evaluated on compiled event sequences.
#include <gtest/gtest.h>

#include <vector>

#include "analysis/base/named_data.h"
#include "analysis/filter/event_filter_clause.h"
#include "tests/analysis/filter/compiled_sequence_fixture.h"

namespace orvane {
namespace {

// Mixes the gtest base with the two-event fixture; eval builds a new accessor over the fixture's
// event for each filter.
class FilterOnSequence : public ::testing::Test, public CompiledSequenceFixture {
 protected:
  bool eval(const EventFilterClausePtr& filter) const {
    return filter->evaluateOnSequence(accessor());
  }
  static EventFilterClausePtr negate(EventFilterClausePtr c) {
    c->setNegated(true);
    return c;
  }
  static EventFilterClausePtr group(int op, std::vector<EventFilterClausePtr> children,
                                    bool negated = false) {
    EventFilterClausePtr g = makeGroupingClause(op);
    for (auto& c : children) dynamic_cast<EventFilterGroupingBase&>(*g).add(c);
    g->setNegated(negated);
    return g;
  }
};

// proto is held as a dictionary index, yet "TCP" still equals tcp, so text comparison ignoring
// case applies to model values too. Offset 1 reads the second event, with udp and 2000.
TEST_F(FilterOnSequence, ConditionsReadTheirEventAndColumn) {
  EXPECT_TRUE(eval(modelCondition(kFilterEqual, 0, L"TCP")));
  EXPECT_FALSE(eval(modelCondition(kFilterEqual, 0, L"udp")));
  EXPECT_TRUE(eval(modelCondition(kFilterEqual, 0, L"udp", 1)));
  EXPECT_TRUE(eval(modelCondition(kFilterLess, 1, 1000)));
  EXPECT_TRUE(eval(modelCondition(kFilterGreaterOrEqual, 1, 2000, 1)));
  EXPECT_TRUE(eval(modelCondition(kFilterNotEqual, 1, 2000)));
  EXPECT_TRUE(eval(modelCondition(kFilterLessOrEqual, 1, 100.0)));
  EXPECT_FALSE(eval(modelCondition(kFilterGreater, 1, 100)));
  EXPECT_TRUE(eval(rawCondition(kFilterLike, L"Action", L"DR%")));
  EXPECT_TRUE(eval(rawCondition(kFilterLike, L"Action", L"acc_pt", 1)));
  EXPECT_TRUE(eval(rawCondition(kFilterEqual, L"Port", 80)));
  // The second event's Port is NULL, so Port = 80 is false there and its negation is true.
  EXPECT_TRUE(eval(negate(rawCondition(kFilterEqual, L"Port", 80, 1))));
}

// Only the second event has a NULL Port: it equals a NULL argument and is less than 0, while LIKE
// never matches it.
TEST_F(FilterOnSequence, NullRawValues) {
  EXPECT_TRUE(eval(rawCondition(kFilterEqual, L"Port", Variant::null(), 1)));
  EXPECT_FALSE(eval(rawCondition(kFilterEqual, L"Port", Variant::null(), 0)));
  EXPECT_TRUE(eval(rawCondition(kFilterLess, L"Port", 0, 1)));  // NULL sits below everything
  EXPECT_FALSE(eval(rawCondition(kFilterLike, L"Port", L"%", 1)));
  EXPECT_TRUE(eval(negate(rawCondition(kFilterLike, L"Port", L"%", 1))));
}

// Offset 2 lies past both events; even NotEqual is false there, so only negation turns the result
// true.
TEST_F(FilterOnSequence, OffsetBeyondTheSequence) {
  // Comparisons are simply false there (true when negated) ...
  EXPECT_FALSE(eval(modelCondition(kFilterEqual, 0, L"tcp", 2)));
  EXPECT_TRUE(eval(negate(modelCondition(kFilterEqual, 0, L"tcp", 2))));
  EXPECT_FALSE(eval(modelCondition(kFilterNotEqual, 0, L"tcp", 2)));
  // ... while LIKE must read the event.
  EXPECT_THROW(eval(rawCondition(kFilterLike, L"Action", L"%", 2)), SequenceTooShort);
}

// Index -1 on a raw column means unbound, and index 2 is past both the two raw and the two model
// columns; the LIKE case has offset 5 and index -1 and still reports the short sequence.
TEST_F(FilterOnSequence, UnreadableColumnsRaiseTheirErrors) {
  const auto unbound = makeConditionClause(kFilterEqual, FilterCondition{true, 0, -1, L"x", 1});
  EXPECT_THROW(eval(unbound), RuleIsUnbound);
  EXPECT_THROW(eval(makeConditionClause(kFilterEqual, FilterCondition{true, 0, 2, L"x", 1})),
               ColumnIndexTooBig);
  EXPECT_THROW(eval(makeConditionClause(kFilterEqual, FilterCondition{false, 0, 2, L"x", 1})),
               ColumnIndexTooBig);
  // The sequence length is checked before the binding.
  EXPECT_THROW(eval(makeConditionClause(kFilterLike, FilterCondition{true, 5, -1, L"x", L"%"})),
               SequenceTooShort);
  EXPECT_STREQ(RuleIsUnbound().what(),
               "An attempt was made to apply a rule that was not bound to a real DataSource.");
}

// Groups combine as they do on named data: a negated And over t and f is true. An Or whose first
// child is true never reads the unbound one, while an And must, and then throws.
TEST_F(FilterOnSequence, GroupsCombineAndStopEarly) {
  const auto t = [] { return modelCondition(kFilterEqual, 0, L"tcp"); };
  const auto f = [] { return modelCondition(kFilterEqual, 0, L"udp"); };
  const auto unbound = [] {
    return makeConditionClause(kFilterEqual, FilterCondition{true, 0, -1, L"x", 1});
  };
  EXPECT_TRUE(eval(group(kFilterAnd, {t(), t()})));
  EXPECT_FALSE(eval(group(kFilterAnd, {t(), f()})));
  EXPECT_TRUE(eval(group(kFilterAnd, {t(), f()}, true)));
  EXPECT_TRUE(eval(group(kFilterOr, {f(), t()})));
  EXPECT_TRUE(eval(group(kFilterOr, {f(), f()}, true)));
  EXPECT_TRUE(eval(group(kFilterNotAnd, {t(), f()})));
  EXPECT_FALSE(eval(group(kFilterNotAnd, {t(), t()})));
  EXPECT_TRUE(eval(group(kFilterNotOr, {f(), f()})));
  EXPECT_FALSE(eval(group(kFilterNotOr, {f(), t()})));
  // An unreadable condition that is never reached does no harm; one that is reached ends
  // the evaluation of the whole tree.
  EXPECT_TRUE(eval(group(kFilterOr, {t(), unbound()})));
  EXPECT_THROW(eval(group(kFilterAnd, {t(), unbound()})), RuleIsUnbound);
}

// On named data a condition looks its column up by name, so the -1 index that fails on a sequence
// is never used.
TEST_F(FilterOnSequence, UnboundConditionStillWorksOnNamedData) {
  struct Row : AbstractNamedData {
    Variant getValue(const std::wstring&) const override { return Variant(1); }
  } row;
  EXPECT_TRUE(makeConditionClause(kFilterEqual, FilterCondition{true, 0, -1, L"x", 1})
                  ->evaluateOnNamedData(row));
}

}  // namespace
}  // namespace orvane
