#include <gtest/gtest.h>

#include <random>

#include "analysis/base/variant_compare.h"
#include "analysis/filter/filter_as_text_visitor.h"
#include "analysis/filter/filter_grammar.h"

namespace orvane {
namespace {

// A tree in a form where equivalent trees are equal: groups are AND or OR with one negation
// flag (a NOT-AND is a negated AND), and a one-child group is its child with the negations
// combined (the text form drops such groups).
struct Normal {
  bool isGroup = false;
  bool negated = false;
  int op = 0;  // group: 0 AND, 1 OR; condition: comparison code
  std::wstring name;
  int offset = 0;
  Variant value;
  std::vector<Normal> children;
};

Normal normalise(const EventFilterClausePtr& clause) {
  Normal n;
  n.negated = clause->negated();
  if (auto* group = dynamic_cast<const EventFilterGroupingBase*>(clause.get())) {
    const EventFilterClause* c = clause.get();
    const bool notAnd = dynamic_cast<const EventFilterNotAndClause*>(c) != nullptr;
    const bool notOr = dynamic_cast<const EventFilterNotOrClause*>(c) != nullptr;
    n.isGroup = true;
    n.op = (notOr || dynamic_cast<const EventFilterOrClause*>(c)) ? 1 : 0;
    n.negated = n.negated != (notAnd || notOr);
    for (std::size_t i = 0; i < group->childCount(); ++i)
      n.children.push_back(normalise(group->child(i)));
    if (n.children.size() == 1) {
      Normal only = n.children.front();
      only.negated = only.negated != n.negated;
      return only;
    }
    return n;
  }
  auto* condition = dynamic_cast<const EventFilterConditionBase*>(clause.get());
  n.op = condition->code();
  n.name = condition->condition().columnName;
  n.offset = condition->condition().offsetInSequence;
  n.value = condition->condition().argument;
  return n;
}

::testing::AssertionResult equivalent(const Normal& a, const Normal& b) {
  if (a.isGroup != b.isGroup || a.negated != b.negated || a.op != b.op)
    return ::testing::AssertionFailure() << "kind, negation or operator differ";
  if (!a.isGroup) {
    if (a.name != b.name || a.offset != b.offset)
      return ::testing::AssertionFailure() << "column differs";
    if (!variantEquivalent(a.value, b.value) || (a.value.vt() == VT_BSTR) != (b.value.vt() == VT_BSTR))
      return ::testing::AssertionFailure() << "value differs";
    return ::testing::AssertionSuccess();
  }
  if (a.children.size() != b.children.size())
    return ::testing::AssertionFailure() << "child counts differ";
  for (std::size_t i = 0; i < a.children.size(); ++i) {
    auto r = equivalent(a.children[i], b.children[i]);
    if (!r) return r;
  }
  return ::testing::AssertionSuccess();
}

template <class T>
const T& pick(std::mt19937& rng, const std::vector<T>& items) {
  return items[std::uniform_int_distribution<std::size_t>(0, items.size() - 1)(rng)];
}

// Trees within what the text form can hold: any names, texts with any apostrophes, numbers
// printed exactly, no empty groups.
EventFilterClausePtr randomTree(std::mt19937& rng, int depth) {
  std::uniform_int_distribution<int> coin(0, 9);
  EventFilterClausePtr clause;
  if (depth > 0 && coin(rng) < 5) {
    clause = makeGroupingClause(coin(rng) % 4);
    const int n = std::uniform_int_distribution<int>(1, 3)(rng);
    for (int i = 0; i < n; ++i)
      dynamic_cast<EventFilterGroupingBase&>(*clause).add(randomTree(rng, depth - 1));
  } else {
    static const std::vector<std::wstring> names = {
        L"a", L"Src_IP2", L"_x", L"not", L"and", L"or", L"like", L"in", L"Source Port",
        L" padded name ", L"[odd name", L"x(y", L"(a", L"a)", L"(", L"not-a", L"not_b",
        L"or-x", L"a-not-b", L"1a", L"a\tb", L"\u00e9t\u00e9", L"a]b", L"]"};
    static const std::vector<Variant> values = {
        Variant(0), Variant(-7), Variant(2147483647), Variant(-2147483647), Variant(2.5),
        Variant(-0.125), Variant(1e20), Variant(2222222222222222.0), Variant(0.1 + 0.2),
        Variant(-1.7976931348623157e308), Variant(2.2250738585072014e-308), Variant(L""), Variant(L"udp"), Variant(L"It''s"), Variant(L"O'Brien"), Variant(L"'"),
        Variant(L" spaced %_ "), Variant(L"\u00e9t\u00e9"), Variant(L"(1, 2)")};
    const std::wstring name = pick(rng, names);
    // The printer brackets a name with an offset, so any name may carry one.
    const int offset = coin(rng) < 2 ? coin(rng) : 0;
    clause = makeConditionClause(coin(rng) % 7,
                                 FilterCondition{true, offset, 0, name, pick(rng, values)});
  }
  clause->setNegated(coin(rng) < 3);
  return clause;
}

TEST(FilterRoundTrip, ParsingPrintedTreesGivesEquivalentTrees) {
  std::mt19937 rng(7);
  for (int i = 0; i < 500; ++i) {
    const EventFilterClausePtr tree = randomTree(rng, 3);
    const std::wstring text = filterToText(tree);
    SCOPED_TRACE(::testing::Message() << "text: " << ::testing::PrintToString(text));
    const FilterParseResult r = parseFilterText(text, nullptr);
    ASSERT_TRUE(r.ok) << "error at " << r.errorOffset;
    EXPECT_TRUE(equivalent(normalise(tree), normalise(r.filter)));
  }
}

// Texts the grammar reads, printed and read again, give the same tree; among them names that
// begin with a parenthesis, which printed bare once turned "(a=1or b=2" into a text that does
// not parse and "a=1 and (b=2" into another filter.
TEST(FilterRoundTrip, ParsedTextsPrintAsTextsOfTheSameTree) {
  for (const wchar_t* text :
       {L"(a=1or b=2", L"a=1 and (b=2", L"(a=1 or (b=2", L"x)=1 and (y=2 or z=3)",
        L"not-a=1", L"not_a=1 or b=2", L"a >2222222222222222", L"a<0.30000000000000004",
        L"[a b](3)=1 and [(c](2) like 'x%'", L"and=1 or or=2 and not=3"}) {
    SCOPED_TRACE(::testing::Message() << "text: " << ::testing::PrintToString(std::wstring(text)));
    const FilterParseResult first = parseFilterText(text, nullptr);
    ASSERT_TRUE(first.ok) << "error at " << first.errorOffset;
    const std::wstring printed = filterToText(first.filter);
    const FilterParseResult again = parseFilterText(printed, nullptr);
    ASSERT_TRUE(again.ok) << "printed " << ::testing::PrintToString(printed) << ", error at "
                          << again.errorOffset;
    EXPECT_TRUE(equivalent(normalise(first.filter), normalise(again.filter)))
        << "printed " << ::testing::PrintToString(printed);
    EXPECT_EQ(filterToText(again.filter), printed);
  }
}

TEST(FilterRoundTrip, NegatedNotAndGroupReadsBackWithItsMeaning) {
  EventFilterClausePtr notAnd = makeGroupingClause(kFilterNotAnd);
  dynamic_cast<EventFilterGroupingBase&>(*notAnd).add(
      makeConditionClause(0, FilterCondition{true, 0, 0, L"a", Variant(1)}));
  dynamic_cast<EventFilterGroupingBase&>(*notAnd).add(
      makeConditionClause(0, FilterCondition{true, 0, 0, L"b", Variant(2)}));
  notAnd->setNegated(true);
  const FilterParseResult r = parseFilterText(filterToText(notAnd), nullptr);
  ASSERT_TRUE(r.ok);
  EXPECT_FALSE(r.filter->negated());
  EXPECT_TRUE(dynamic_cast<const EventFilterAndClause*>(r.filter.get()));
}

}  // namespace
}  // namespace orvane
