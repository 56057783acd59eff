/*
 * Tests FilterAsTextVisitor and filterToText, which print a filter clause tree as text in the
 * filter grammar. Names the grammar would not read back bare are bracketed, apostrophes in texts
 * are doubled, and numbers print in the shortest exact form with '.' in any locale. Equality and
 * inequality with NULL become IS NULL and IS NOT NULL. NOT-AND and NOT-OR groups print as NOT
 * (...), and setting their negation flag cancels that NOT. Subclasses may override columnNameText
 * and valueText to change only names and values. A round trip through parseFilterText checks that
 * printed text keeps its meaning.
 */
#include "analysis/filter/filter_as_text_visitor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "analysis/base/named_data.h"
#include "analysis/filter/filter_grammar.h"
#include "platform/oleaut/com_error.h"
#include "platform/oleaut/utf8.h"
#include "tests/analysis/filter/clause_test_helpers.h"

namespace orvane {
namespace {

using testing_clauses::cond;
using testing_clauses::group;

// Sets the flag on the clause in place and returns that same clause, so negated clauses can be
// written inline in the case tables.
EventFilterClausePtr neg(EventFilterClausePtr clause) {
  clause->setNegated(true);
  return clause;
}

// One input tree paired with the exact text expected from printing it.
struct PrintCase {
  EventFilterClausePtr tree;
  std::wstring text;
};

TEST(FilterAsText, PrintsEachClauseKind) {
  // Only = and <> turn a NULL argument into IS NULL or IS NOT NULL; other operators print NULL as
  // a plain value, as in a<NULL. A sequence offset prints as (n) after a name that is always
  // bracketed, and an empty group prints as ().
  const PrintCase cases[] = {
      {cond(kFilterEqual, L"a", 1), L"a=1"},
      {cond(kFilterNotEqual, L"a", 1), L"a<>1"},
      {cond(kFilterLess, L"a", 1), L"a<1"},
      {cond(kFilterLessOrEqual, L"a", 1), L"a<=1"},
      {cond(kFilterGreater, L"a", 1.5), L"a>1.5"},
      {cond(kFilterGreaterOrEqual, L"Source Port", 1024), L"[Source Port]>=1024"},
      {neg(cond(kFilterEqual, L"Protocol", L"udp")), L"NOT Protocol='udp'"},
      {cond(kFilterLike, L"Action", L"drop%"), L"Action LIKE 'drop%'"},
      {cond(kFilterEqual, L"a", L""), L"a=''"},
      {cond(kFilterEqual, L"a", L"It's"), L"a='It''s'"},
      {cond(kFilterEqual, L"a", L"''"), L"a=''''''"},
      {cond(kFilterEqual, L"a", Variant::null()), L"a IS NULL"},
      {cond(kFilterNotEqual, L"a", Variant::null()), L"a IS NOT NULL"},
      {cond(kFilterLess, L"a", Variant::null()), L"a<NULL"},
      // Every name the grammar would not read back bare is bracketed.
      {cond(kFilterEqual, L"a\tb", 1), L"[a\tb]=1"},
      {cond(kFilterEqual, L"(a", 1), L"[(a]=1"},
      {cond(kFilterEqual, L"b)", 1), L"[b)]=1"},
      {cond(kFilterEqual, L"not-a", 1), L"[not-a]=1"},
      {cond(kFilterEqual, L"Or_x", 1), L"[Or_x]=1"},
      {cond(kFilterEqual, L"1st", 1), L"[1st]=1"},
      {cond(kFilterEqual, L"a]b", 1), L"[a]]b]=1"},
      {cond(kFilterEqual, L"a-not-b", 1), L"a-not-b=1"},
      {cond(kFilterEqual, L"Order", 1), L"Order=1"},
      {cond(kFilterEqual, L"_x-y2", 1), L"_x-y2=1"},
      // Doubles in the shortest form that reads back exactly.
      {cond(kFilterGreater, L"a", 2222222222222222.0), L"a>2222222222222222"},
      {cond(kFilterGreater, L"a", 0.1 + 0.2), L"a>0.30000000000000004"},
      {cond(kFilterLess, L"a", 1e-300), L"a<1e-300"},
      {cond(kFilterLess, L"x", 5, false, 2), L"[x](2)<5"},
      {cond(kFilterLess, L"Source Port", 5, false, 1), L"[Source Port](1)<5"},
      {neg(cond(kFilterLike, L"x", L"a_", false, 3)), L"NOT [x](3) LIKE 'a_'"},
      {group(kFilterAnd, {cond(kFilterEqual, L"a", 1), cond(kFilterEqual, L"b", 2)}),
       L"(a=1 AND b=2)"},
      {group(kFilterOr, {cond(kFilterEqual, L"a", 1),
                       group(kFilterAnd, {cond(kFilterEqual, L"b", 2), cond(kFilterEqual, L"c", 3)})}),
       L"(a=1 OR (b=2 AND c=3))"},
      {neg(group(kFilterOr, {cond(kFilterEqual, L"a", 1), cond(kFilterEqual, L"b", 2)})),
       L"NOT (a=1 OR b=2)"},
      {group(kFilterNotOr, {cond(kFilterEqual, L"a", 1), cond(kFilterEqual, L"b", 2)}),
       L"NOT (a=1 OR b=2)"},
      {group(kFilterNotAnd, {cond(kFilterEqual, L"a", 1), cond(kFilterEqual, L"b", 2)}),
       L"NOT (a=1 AND b=2)"},
      // The group's own negation and its flag cancel: the plain group means the same.
      {neg(group(kFilterNotAnd, {cond(kFilterEqual, L"a", 1), cond(kFilterEqual, L"b", 2)})),
       L"(a=1 AND b=2)"},
      {neg(group(kFilterNotOr, {cond(kFilterEqual, L"a", 1)})), L"(a=1)"},
      {group(kFilterAnd, {}), L"()"},
      {group(kFilterNotOr, {}), L"NOT ()"},
      {group(kFilterAnd, {group(kFilterOr, {}), cond(kFilterEqual, L"a", 1)}), L"(() AND a=1)"},
  };
  // Each case is printed twice, once through a visitor directly and once through filterToText, and
  // both must give the same text; accept must also report success.
  for (const PrintCase& c : cases) {
    FilterAsTextVisitor visitor;
    EXPECT_TRUE(c.tree->accept(visitor));
    // Streaming the expected text in UTF-8 makes a failing case readable in the test output.
    EXPECT_EQ(visitor.resultText(), c.text) << toUtf8(c.text);
    EXPECT_EQ(filterToText(c.tree), c.text) << toUtf8(c.text);
  }
}

// The expected text is fixed, so this test assumes the process runs with the en-US user locale.
TEST(FilterAsText, DatesPrintBetweenHashSigns) {
  // 2000-01-01 12:00 in the default en-US user locale.
  EXPECT_EQ(filterToText(cond(kFilterGreaterOrEqual, L"time", Variant::fromDate(36526.5))),
            L"time>=#1/1/2000 12:00:00 PM#");
}

// The grammar reads numbers with '.' only, so a user locale with ',' must not change how
// numbers print (dates still follow the user locale: they do not read back anyway).
TEST(FilterAsText, NumbersPrintInTheGrammarsFormInAnyLocale) {
  // Under a German locale these values would usually format as 1,5 and 1.234.567,25, so they show
  // that the grammar's '.' form is used instead.
  const EventFilterClausePtr tree =
      group(kFilterOr, {cond(kFilterGreater, L"a", 1.5), cond(kFilterLess, L"b", 1234567.25),
                      cond(kFilterEqual, L"c", -2500000)});
  std::wstring text;
  // The helper returns false when the locale cannot be set, and the test is then skipped rather
  // than failed.
  if (!testing_clauses::printUnderGermanLocale([&] { return filterToText(tree); }, text))
    GTEST_SKIP() << "no German locale data";
  EXPECT_EQ(text, L"(a>1.5 OR b<1234567.25 OR c=-2500000)");
  testing_clauses::expectReadsBack(text, filterToText);
}

// A null tree is accepted and gives empty text rather than an error.
TEST(FilterAsText, NoFilterIsTheEmptyText) { EXPECT_EQ(filterToText(nullptr), L""); }

TEST(FilterAsText, ValueWithoutTextEndsTheWalkWithComError) {
  // A dispatch value holding a null pointer has no text form, so the walk ends with a thrown
  // ComError instead of a false return from accept.
  const EventFilterClausePtr tree =
      group(kFilterAnd, {cond(kFilterEqual, L"a", Variant::fromDispatch(ComPtr<Unknown>()))});
  FilterAsTextVisitor visitor;
  EXPECT_THROW(tree->accept(visitor), ComError);
}

// A dialect writer replaces how names and values look and keeps the structure.
class QuotingVisitor : public FilterAsTextVisitor {
 protected:
  // Names are wrapped in double quotes with no escaping of quotes inside them.
  std::wstring columnNameText(const std::wstring& name) override { return L"\"" + name + L"\""; }
  // Every non-null value becomes a "?" placeholder, while null stays NULL so the IS NULL form
  // still applies.
  std::wstring valueText(const Variant& argument) override {
    return argument.isNull() ? L"NULL" : L"?";
  }
};

TEST(FilterAsText, SubclassChangesNamesAndValuesOnly) {
  const EventFilterClausePtr tree = group(
      kFilterOr, {cond(kFilterEqual, L"a b", Variant::null()),
                  neg(group(kFilterAnd, {cond(kFilterLike, L"c", L"x%"), cond(kFilterLess, L"d", 1)}))});
  QuotingVisitor visitor;
  tree->accept(visitor);
  // Grouping, NOT and operators come out exactly as in the default printer; only names and values
  // differ.
  EXPECT_EQ(visitor.resultText(), L"(\"a b\" IS NULL OR NOT (\"c\" LIKE ? AND \"d\"<?))");
}

// Named data for evaluation: the name "a" gives a_, and every other name gives b_.
class Row : public AbstractNamedData {
 public:
  Row(int a, int b) : a_(a), b_(b) {}
  Variant getValue(const std::wstring& name) const override { return Variant(name == L"a" ? a_ : b_); }

 private:
  int a_, b_;
};

// Printed text read back by the filter grammar gives a filter with the same results, also for
// the negated NOT-AND and NOT-OR groups whose "NOT NOT (...)" would read back inverted.
TEST(FilterAsText, PrintedTextReadsBackWithTheSameMeaning) {
  // Builds the group (a=1, b=2) with the given operator and negation flag.
  const auto ab = [](int op, bool negated) {
    EventFilterClausePtr g = group(op, {cond(kFilterEqual, L"a", 1), cond(kFilterEqual, L"b", 2)});
    g->setNegated(negated);
    return g;
  };
  // All four group kinds, each plain and negated, plus one nested mix of negated conditions and
  // groups.
  const EventFilterClausePtr trees[] = {
      ab(kFilterAnd, false),    ab(kFilterAnd, true),    ab(kFilterOr, false),
      ab(kFilterOr, true),      ab(kFilterNotAnd, false), ab(kFilterNotAnd, true),
      ab(kFilterNotOr, false),  ab(kFilterNotOr, true),
      group(kFilterOr, {neg(cond(kFilterLess, L"a", 1, false, 1)), neg(ab(kFilterNotOr, true))}),
  };
  for (const EventFilterClausePtr& tree : trees) {
    const std::wstring text = filterToText(tree);
    const FilterParseResult parsed = parseFilterText(text, nullptr);
    ASSERT_TRUE(parsed.ok) << toUtf8(text);
    // Printing the parsed tree must give the same text again, so printing is a fixed point after
    // one round trip.
    EXPECT_EQ(filterToText(parsed.filter), text);
    // With a in {0,1} and b in {1,2}, each condition is both true and false across the four rows,
    // so every group is checked over its whole truth table.
    for (int a = 0; a <= 1; ++a) {
      for (int b = 1; b <= 2; ++b) {
        EXPECT_EQ(parsed.filter->evaluateOnNamedData(Row(a, b)),
                  tree->evaluateOnNamedData(Row(a, b)))
            << toUtf8(text) << " a=" << a << " b=" << b;
      }
    }
  }
}

}  // namespace
}  // namespace orvane
