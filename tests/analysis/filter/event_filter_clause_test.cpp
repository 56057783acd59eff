/*
 * Tests EventFilterClause conditions and groups evaluated against rows of named values, plus
 * construction checks, visitor walks and AND-combining. MapRow serves each row from a map, throws
 * on unknown names and counts its reads, so tests can see which children a group actually
 * evaluated. Comparison and group cases are tables run in loops, each comparison also negated to
 * show negation is an exact inversion. RecordingVisitor logs the order of group and condition
 * callbacks and can end the walk at a chosen call.
 */
#include "analysis/filter/event_filter_clause.h"

#include <gtest/gtest.h>

#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "analysis/base/named_data.h"
#include "platform/oleaut/com_error.h"
#include "tests/analysis/filter/clause_test_helpers.h"

namespace orvane {
namespace {

using testing_clauses::cond;
using testing_clauses::group;

// A row of named values; asking for a name it lacks throws, as a source does.
class MapRow : public AbstractNamedData {
 public:
  // The pairs are copied into the map; a duplicate name keeps its first value.
  MapRow(std::initializer_list<std::pair<const std::wstring, Variant>> values) : values_(values) {}
  // reads grows before the lookup, so a lookup that throws still counts as a read.
  Variant getValue(const std::wstring& name) const override {
    ++reads;
    const auto it = values_.find(name);
    if (it == values_.end()) throw std::runtime_error("Column is unknown");
    return it->second;
  }
  // Mutable because getValue is const; tests read it after evaluation.
  mutable int reads = 0;

 private:
  std::map<std::wstring, Variant> values_;
};

// Changes the clause in place and returns the same pointer, so it can wrap a cond call inside a
// brace list.
EventFilterClausePtr negate(EventFilterClausePtr clause) {
  clause->setNegated(true);
  return clause;
}

// An object value holding an empty pointer, used as a value the comparison cannot order as a
// number or text.
Variant objectValue() { return Variant::fromDispatch(ComPtr<Unknown>()); }

// value is what the row holds, argument is what the condition compares it with, and expected is
// the plain result; the negated clause must give the opposite.
struct CompareCase {
  const char* what;
  int code;
  Variant value;
  Variant argument;
  bool expected;
};

TEST(FilterCondition, ComparisonsOnNamedDataFollowTheValueOrdering) {
  const CompareCase cases[] = {
      {"equal integers", kFilterEqual, 5, 5, true},
      {"integer equals double of same value", kFilterEqual, 5, 5.0, true},
      {"different integers", kFilterEqual, 5, 6, false},
      {"text ignores case and outer blanks", kFilterEqual, L" Abc\t", L"aBC", true},
      {"inner blanks count", kFilterEqual, L"a bc", L"abc", false},
      {"not equal", kFilterNotEqual, 5, 6, true},
      {"not equal on equal texts", kFilterNotEqual, L"TCP", L"tcp", false},
      {"less", kFilterLess, 4, 5, true},
      {"less on equal", kFilterLess, 5, 5, false},
      {"less or equal on equal", kFilterLessOrEqual, 5, 5, true},
      {"less or equal on greater", kFilterLessOrEqual, 6, 5, false},
      {"greater", kFilterGreater, 6, 5.5, true},
      {"greater on equal", kFilterGreater, 5, 5, false},
      {"greater or equal on equal", kFilterGreaterOrEqual, 5, 5, true},
      {"greater or equal on less", kFilterGreaterOrEqual, 4, 5, false},
      {"texts order ignoring case", kFilterLess, L"apple", L"Banana", true},
      {"text above numbers", kFilterGreater, L"10", 99, true},
      {"dates by value", kFilterLess, Variant::fromDate(100.0), Variant::fromDate(100.5), true},
      // NULL arguments: NULL and EMPTY equal each other and sit below everything.
      {"NULL = NULL", kFilterEqual, Variant::null(), Variant::null(), true},
      {"EMPTY = NULL", kFilterEqual, Variant(), Variant::null(), true},
      {"0 = NULL", kFilterEqual, 0, Variant::null(), false},
      {"empty text = NULL", kFilterEqual, L"", Variant::null(), false},
      {"NULL <> NULL", kFilterNotEqual, Variant::null(), Variant::null(), false},
      {"value <> NULL", kFilterNotEqual, 7, Variant::null(), true},
      {"NULL < NULL", kFilterLess, Variant::null(), Variant::null(), false},
      {"value < NULL", kFilterLess, -7, Variant::null(), false},
      {"value > NULL", kFilterGreater, -7, Variant::null(), true},
      {"EMPTY > NULL", kFilterGreater, Variant(), Variant::null(), false},
      {"NULL value < number", kFilterLess, Variant::null(), -1000000, true},
      // Values the automation comparison cannot order are ordered by the value layer, never
      // taken as equal.
      {"object = number", kFilterEqual, objectValue(), 3, false},
      {"object <> number", kFilterNotEqual, objectValue(), 3, true},
      {"object > number", kFilterGreater, objectValue(), 3, true},
      {"object = text", kFilterEqual, objectValue(), L"x", false},
  };
  // A fresh row per case keeps values from earlier cases out of the lookup.
  for (const CompareCase& c : cases) {
    const MapRow row{{L"col", c.value}};
    EXPECT_EQ(cond(c.code, L"col", c.argument)->evaluateOnNamedData(row), c.expected)
        << c.what;
    EXPECT_EQ(negate(cond(c.code, L"col", c.argument))->evaluateOnNamedData(row), !c.expected)
        << c.what << " (negated)";
  }
}

TEST(FilterCondition, LikeOnNamedData) {
  const MapRow row{{L"action", L"Dropped"}, {L"port", 8080}, {L"nothing", Variant::null()},
                   {L"blank", Variant()}, {L"nulltext", Variant::nullText()}};
  EXPECT_TRUE(cond(kFilterLike, L"action", L"drop%")->evaluateOnNamedData(row));
  EXPECT_FALSE(cond(kFilterLike, L"action", L"%x%")->evaluateOnNamedData(row));
  // Numbers are matched by their text; a numeric argument is a pattern of its text.
  EXPECT_TRUE(cond(kFilterLike, L"port", L"80__")->evaluateOnNamedData(row));
  // The argument 8080 becomes the pattern "8080", which matches the port's text exactly.
  EXPECT_TRUE(cond(kFilterLike, L"port", 8080)->evaluateOnNamedData(row));
  // NULL never matches, so its negation does.
  EXPECT_FALSE(cond(kFilterLike, L"nothing", L"%")->evaluateOnNamedData(row));
  EXPECT_TRUE(negate(cond(kFilterLike, L"nothing", L"%"))->evaluateOnNamedData(row));
  // EMPTY and the null text read as the empty text.
  EXPECT_TRUE(cond(kFilterLike, L"blank", L"")->evaluateOnNamedData(row));
  // The null text reads as "", which "%" matches but "_%" does not, since that needs at least one
  // character.
  EXPECT_TRUE(cond(kFilterLike, L"nulltext", L"%")->evaluateOnNamedData(row));
  EXPECT_FALSE(cond(kFilterLike, L"nulltext", L"_%")->evaluateOnNamedData(row));
}

// A LIKE argument is turned into pattern text when the clause is built: 12.5 gives "12.5" and the
// null text gives "". A plain NULL throws at construction, not at evaluation.
TEST(FilterCondition, LikeArgumentBecomesItsPattern) {
  auto like = std::dynamic_pointer_cast<EventFilterLikeClause>(cond(kFilterLike, L"a", 12.5));
  ASSERT_TRUE(like);
  EXPECT_EQ(like->pattern().pattern(), L"12.5");
  EXPECT_EQ(std::dynamic_pointer_cast<EventFilterLikeClause>(
                cond(kFilterLike, L"a", Variant::nullText()))->pattern().pattern(),
            L"");
  EXPECT_THROW(cond(kFilterLike, L"a", Variant::null()), ComError);
}

// Named data has only the current row, so offset 1 makes a comparison false and its negation true.
TEST(FilterCondition, OffsetsOnNamedData) {
  const MapRow row{{L"a", 1}};
  // Only the current row exists: comparisons on a later event are false ...
  EXPECT_FALSE(cond(kFilterEqual, L"a", 1, false, 1)->evaluateOnNamedData(row));
  EXPECT_TRUE(negate(cond(kFilterEqual, L"a", 1, false, 1))->evaluateOnNamedData(row));
  // ... while LIKE reads the row whatever the offset.
  EXPECT_TRUE(cond(kFilterLike, L"a", L"1", false, 1)->evaluateOnNamedData(row));
}

// A negative offset is rejected for comparisons and LIKE alike; codes outside the known set throw
// invalid_argument, and a rejected null child leaves the group empty.
TEST(FilterCondition, BadConstructionIsRejected) {
  EXPECT_THROW(cond(kFilterEqual, L"a", 1, false, -1), NegativeSequenceOffset);
  EXPECT_THROW(cond(kFilterLike, L"a", L"x", false, -3), NegativeSequenceOffset);
  EXPECT_THROW(cond(7, L"a", 1), std::invalid_argument);  // "in" has no clause
  EXPECT_THROW(cond(-1, L"a", 1), std::invalid_argument);
  EXPECT_THROW(makeGroupingClause(4), std::invalid_argument);
  EventFilterAndClause group;
  EXPECT_THROW(group.add(nullptr), std::invalid_argument);
  EXPECT_EQ(group.childCount(), 0u);
}

// The row's own exception reaches the caller unchanged from both comparison and LIKE conditions.
TEST(FilterCondition, MissingColumnFailsAsTheRowFails) {
  const MapRow row{{L"a", 1}};
  EXPECT_THROW(cond(kFilterEqual, L"b", 1)->evaluateOnNamedData(row), std::runtime_error);
  EXPECT_THROW(cond(kFilterLike, L"b", L"%")->evaluateOnNamedData(row), std::runtime_error);
}

// Children: t = a condition that is true on the row, f = one that is false.
struct GroupCase {
  int op;
  // One letter per child: 't' builds a=1, true on the row, and 'f' builds a=2, false on it.
  const char* children;
  bool negated;
  bool expected;
};

// Empty groups give And true, Or false, NOT-AND false and NOT-OR true, and negation flips every
// result; for example And over "tf" is false, so negated it is true.
TEST(FilterGroup, OperatorsAndNegationOnNamedData) {
  const GroupCase cases[] = {
      {kFilterAnd, "", false, true},       {kFilterOr, "", false, false},
      {kFilterNotAnd, "", false, false},   {kFilterNotOr, "", false, true},
      {kFilterAnd, "tt", false, true},     {kFilterAnd, "tf", false, false},
      {kFilterOr, "ff", false, false},     {kFilterOr, "ft", false, true},
      {kFilterNotAnd, "tt", false, false}, {kFilterNotAnd, "tf", false, true},
      {kFilterNotOr, "ff", false, true},   {kFilterNotOr, "tf", false, false},
      {kFilterAnd, "tf", true, true},      {kFilterOr, "ff", true, true},
      {kFilterNotAnd, "tf", true, false},  {kFilterNotOr, "ff", true, false},
      {kFilterAnd, "", true, false},       {kFilterNotOr, "", true, false},
      {kFilterOr, "fft", false, true},     {kFilterAnd, "ttt", false, true},
  };
  const MapRow row{{L"a", 1}};
  for (const GroupCase& c : cases) {
    std::vector<EventFilterClausePtr> children;
    for (const char* p = c.children; *p; ++p) {
      children.push_back(cond(kFilterEqual, L"a", *p == 't' ? 1 : 2));
    }
    EventFilterClausePtr g = group(c.op, children);
    g->setNegated(c.negated);
    EXPECT_EQ(g->evaluateOnNamedData(row), c.expected)
        << "op " << c.op << " children " << c.children << " negated " << c.negated;
  }
}

// Read trace: each of the first four groups decides on its first child after one read, and the
// last group reads t and then the missing column, whose failed lookup is also counted.
TEST(FilterGroup, EvaluationStopsAtTheFirstDecidingChild) {
  const MapRow row{{L"a", 1}};
  // The second child names a column the row lacks: reaching it would throw.
  const auto t = [] { return cond(kFilterEqual, L"a", 1); };
  const auto f = [] { return cond(kFilterEqual, L"a", 2); };
  const auto missing = [] { return cond(kFilterEqual, L"missing", 1); };
  EXPECT_FALSE(group(kFilterAnd, {f(), missing()})->evaluateOnNamedData(row));
  EXPECT_TRUE(group(kFilterOr, {t(), missing()})->evaluateOnNamedData(row));
  EXPECT_TRUE(group(kFilterNotAnd, {f(), missing()})->evaluateOnNamedData(row));
  EXPECT_FALSE(group(kFilterNotOr, {t(), missing()})->evaluateOnNamedData(row));
  EXPECT_THROW(group(kFilterAnd, {t(), missing()})->evaluateOnNamedData(row), std::runtime_error);
  EXPECT_EQ(row.reads, 6);  // one read per deciding child, two for the last group
}

// "UDP " matches 'udp' because text equality ignores case and outer blanks, and "DROP" matches
// 'drop%', so the negated Or fails; port 80 fails the first child.
TEST(FilterGroup, NestedTreeOnNamedData) {
  // ([Source Port] >= 1024 AND NOT (Protocol = 'udp' OR Action LIKE 'drop%'))
  const EventFilterClausePtr filter =
      group(kFilterAnd, {cond(kFilterGreaterOrEqual, L"Source Port", 1024),
                         negate(group(kFilterOr, {cond(kFilterEqual, L"Protocol", L"udp"),
                                                  cond(kFilterLike, L"Action", L"drop%")}))});
  EXPECT_TRUE(filter->evaluateOnNamedData(
      MapRow{{L"Source Port", 2000}, {L"Protocol", L"tcp"}, {L"Action", L"accept"}}));
  EXPECT_FALSE(filter->evaluateOnNamedData(
      MapRow{{L"Source Port", 2000}, {L"Protocol", L"UDP "}, {L"Action", L"accept"}}));
  EXPECT_FALSE(filter->evaluateOnNamedData(
      MapRow{{L"Source Port", 2000}, {L"Protocol", L"tcp"}, {L"Action", L"DROP"}}));
  EXPECT_FALSE(filter->evaluateOnNamedData(
      MapRow{{L"Source Port", 80}, {L"Protocol", L"tcp"}, {L"Action", L"accept"}}));
}

// Records the walk; answers false at the call numbered stopAt (1-based), true otherwise.
class RecordingVisitor : public EventFilterVisitor {
 public:
  // The counter is 1 or more at each check, so the default stopAt of 0 never ends the walk.
  explicit RecordingVisitor(int stopAt = 0) : stopAt_(stopAt) {}
  bool visitCondition(const FilterConditionRef& c, bool negated) override {
    calls.push_back((negated ? L"!" : L"") + c.condition.columnName + L"#" +
                    std::to_wstring(c.code));
    // Conditions and grouping calls share one counter, so stopAt counts both kinds in walk order.
    return ++count_ != stopAt_;
  }
  bool visitGrouping(int op, bool negated, bool opening) override {
    calls.push_back(std::wstring(opening ? L"open" : L"close") + (negated ? L"!" : L"") +
                    std::to_wstring(op));
    return ++count_ != stopAt_;
  }
  std::vector<std::wstring> calls;

 private:
  int stopAt_;
  int count_ = 0;
};

// Groups are reported before and after their children; in the log "open!2" is the negated NOT-AND
// group and "!c#2" the negated Less condition.
TEST(FilterVisit, WalkVisitsGroupsAroundChildrenInOrder) {
  const EventFilterClausePtr filter = group(
      kFilterOr, {cond(kFilterEqual, L"a", 1),
                  negate(group(kFilterNotAnd, {cond(kFilterLike, L"b", L"x%"),
                                               negate(cond(kFilterLess, L"c", 3))}))});
  RecordingVisitor all;
  EXPECT_TRUE(filter->accept(all));
  EXPECT_EQ(all.calls, (std::vector<std::wstring>{L"open1", L"a#0", L"open!2", L"b#6", L"!c#2",
                                                   L"close!2", L"close1"}));

  // Stopping at the first condition inside a group: the open groups get no closing call.
  RecordingVisitor stopped(2);
  // The false answer at the second call ends the walk at once: no later condition and no closing
  // call follows, and accept returns false.
  EXPECT_FALSE(filter->accept(stopped));
  EXPECT_EQ(stopped.calls, (std::vector<std::wstring>{L"open1", L"a#0"}));
}

// The visitor receives the code and the whole FilterCondition record exactly as it was given to
// makeConditionClause.
TEST(FilterVisit, ConditionRefCarriesTheRecord) {
  struct Capture : EventFilterVisitor {
    bool visitCondition(const FilterConditionRef& c, bool) override {
      code = c.code;
      record = c.condition;
      return true;
    }
    bool visitGrouping(int, bool, bool) override { return true; }
    int code = -1;
    FilterCondition record;
  } capture;
  makeConditionClause(kFilterGreater, FilterCondition{false, 2, 7, L"x", 5})->accept(capture);
  EXPECT_EQ(capture.code, kFilterGreater);
  EXPECT_FALSE(capture.record.isRawData);
  EXPECT_EQ(capture.record.offsetInSequence, 2);
  EXPECT_EQ(capture.record.columnIndex, 7);
  EXPECT_EQ(capture.record.columnName, L"x");
  EXPECT_EQ(capture.record.argument, Variant(5));
}

// With one side null the other is returned as the same pointer, and with both null the result is
// null; otherwise a new unnegated And group holds a then b, and child(2) throws out_of_range.
TEST(FilterCombine, AndCombineJoinsOnlyWhenBothExist) {
  const EventFilterClausePtr a = cond(kFilterEqual, L"a", 1);
  const EventFilterClausePtr b = cond(kFilterEqual, L"b", 2);
  EXPECT_EQ(andCombineFilters(nullptr, nullptr), nullptr);
  EXPECT_EQ(andCombineFilters(a, nullptr), a);
  EXPECT_EQ(andCombineFilters(nullptr, b), b);
  const EventFilterClausePtr both = andCombineFilters(a, b);
  auto* g = dynamic_cast<EventFilterAndClause*>(both.get());
  ASSERT_NE(g, nullptr);
  ASSERT_EQ(g->childCount(), 2u);
  EXPECT_EQ(g->child(0), a);
  EXPECT_EQ(g->child(1), b);
  EXPECT_FALSE(both->negated());
  EXPECT_THROW(g->child(2), std::out_of_range);
}

// Conditions are not EventFilterGroupingBase, so the dynamic_cast to a reference in the group
// helpers works only on clauses from makeGroupingClause; every code from And to NotOr yields one.
TEST(FilterCombine, GroupingBaseIsReachedOnlyFromGroups) {
  EXPECT_EQ(dynamic_cast<EventFilterGroupingBase*>(cond(kFilterEqual, L"a", 1).get()),
            nullptr);
  for (int op = kFilterAnd; op <= kFilterNotOr; ++op) {
    EXPECT_NE(dynamic_cast<EventFilterGroupingBase*>(makeGroupingClause(op).get()), nullptr);
  }
}

}  // namespace
}  // namespace orvane
