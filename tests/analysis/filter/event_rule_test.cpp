/*
 * Tests EventRuleList, an ordered list of EventRule entries that each carry a name, a membership
 * value, a disabled flag and a filter clause. findMatchingRule walks the list by position and
 * returns the first enabled rule whose filter matches the fixture's accessor, or nullptr. Rules
 * are placed with insert at an explicit index, and an index past the end throws. Copies keep the
 * order and stay independent of their source.
 */
#include "analysis/filter/event_rule.h"

#include <gtest/gtest.h>

#include "tests/analysis/filter/compiled_sequence_fixture.h"

namespace orvane {
namespace {

class EventRuleListTest : public ::testing::Test, public CompiledSequenceFixture {
 protected:
  // The matches flag only picks the compared text for column 0, "tcp" or "udp", and the tests rely
  // on the fixture's accessor satisfying the "tcp" condition alone.
  static EventRule rule(const wchar_t* name, bool matches, float membership,
                        bool disabled = false) {
    EventRule r;
    r.name = name;
    r.membership = membership;
    r.disabled = disabled;
    r.filter = modelCondition(kFilterEqual, 0, matches ? L"tcp" : L"udp");
    return r;
  }
  const EventRule* match(const EventRuleList& list) const {
    return list.findMatchingRule(accessor());
  }
};

TEST_F(EventRuleListTest, EmptyListMatchesNothing) {
  const EventRuleList list;
  EXPECT_FALSE(list.hasEnabledRule());
  EXPECT_EQ(match(list), nullptr);
  EXPECT_TRUE(list.empty());
}

TEST_F(EventRuleListTest, FirstEnabledMatchInListOrderWins) {
  EventRuleList list;
  // Positions decide the order, not the names: inserting at 1 shifts z-late from index 1 to index
  // 2.
  list.insert(rule(L"b-miss", false, 0.1f), 0);
  list.insert(rule(L"z-late", true, 0.9f), 1);
  list.insert(rule(L"a-early", true, 0.5f), 1);  // placed before z-late, whatever the names
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list.at(0).name, L"b-miss");
  EXPECT_EQ(list.at(1).name, L"a-early");
  EXPECT_EQ(list.at(2).name, L"z-late");
  // b-miss fails its filter, so a-early at index 1 wins even though z-late has the higher
  // membership.
  const EventRule* found = match(list);
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found->name, L"a-early");
  EXPECT_FLOAT_EQ(found->membership, 0.5f);
}

TEST_F(EventRuleListTest, DisabledRulesArePassedOver) {
  EventRuleList list;
  list.insert(rule(L"off", true, 0.2f, true), 0);
  EXPECT_FALSE(list.hasEnabledRule());
  EXPECT_EQ(match(list), nullptr);
  list.insert(rule(L"on", true, 0.7f), 1);
  EXPECT_TRUE(list.hasEnabledRule());
  ASSERT_NE(match(list), nullptr);
  EXPECT_EQ(match(list)->name, L"on");
}

TEST_F(EventRuleListTest, SameNamesAreKeptAndRulesWithoutFilterNeverMatch) {
  EventRuleList list;
  EventRule noFilter = rule(L"same", true, 0.3f);
  // A rule with a null filter is skipped rather than treated as always matching, so the second
  // "same" rule (0.6) is found.
  noFilter.filter = nullptr;
  list.insert(noFilter, 0);
  list.insert(rule(L"same", true, 0.6f), 1);
  ASSERT_EQ(list.size(), 2u);
  ASSERT_NE(match(list), nullptr);
  EXPECT_FLOAT_EQ(match(list)->membership, 0.6f);
}

TEST_F(EventRuleListTest, EvaluationErrorsEndTheSearch) {
  EventRuleList list;
  EventRule unbound = rule(L"unbound", true, 0.1f);
  // The condition cannot be bound, so the exception escapes findMatchingRule before "good" is
  // reached; an error is not treated as a miss.
  unbound.filter = makeConditionClause(kFilterEqual, FilterCondition{true, 0, -1, L"x", 1});
  list.insert(unbound, 0);
  list.insert(rule(L"good", true, 0.9f), 1);
  EXPECT_THROW(match(list), RuleIsUnbound);
}

TEST_F(EventRuleListTest, InsertBeyondTheEndIsRefused) {
  EventRuleList list;
  // An index must be at most size(), so 1 is refused on an empty list and nothing is added.
  EXPECT_THROW(list.insert(rule(L"x", true, 0.1f), 1), std::out_of_range);
  EXPECT_TRUE(list.empty());
  EXPECT_THROW(list.at(0), std::out_of_range);
}

TEST_F(EventRuleListTest, CopiesAreIndependentAndKeepTheOrder) {
  EventRuleList list;
  list.insert(rule(L"z", false, 0.1f), 0);
  list.insert(rule(L"a", true, 0.2f), 1);
  EventRuleList copy(list);
  // Resetting the source after the copy shows that the copy owns its rules.
  list = EventRuleList();
  ASSERT_EQ(copy.size(), 2u);
  EXPECT_EQ(copy.at(0).name, L"z");
  EXPECT_EQ(copy.at(1).name, L"a");
  ASSERT_NE(match(copy), nullptr);
  EXPECT_EQ(match(copy)->name, L"a");
  EventRuleList assigned;
  assigned = copy;
  copy = EventRuleList();
  EXPECT_EQ(assigned.at(1).name, L"a");
}

TEST(EventRule, SwapExchangesEveryMember) {
  EventRule a;
  a.name = L"a";
  a.membership = 0.25f;
  a.disabled = true;
  a.filter = makeGroupingClause(kFilterAnd);
  EventRule b;
  b.name = L"b";
  // The pointer is kept to check that the same filter object moved to b; b started with no filter,
  // so a ends with nullptr.
  const EventFilterClausePtr filterA = a.filter;
  a.swap(b);
  EXPECT_EQ(a.name, L"b");
  EXPECT_EQ(a.filter, nullptr);
  EXPECT_FALSE(a.disabled);
  EXPECT_EQ(b.name, L"a");
  EXPECT_FLOAT_EQ(b.membership, 0.25f);
  EXPECT_TRUE(b.disabled);
  EXPECT_EQ(b.filter, filterA);
}

}  // namespace
}  // namespace orvane
