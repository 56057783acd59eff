/*
 * Checks how event-filter clause trees become the editable tree of CTreeSqlFilterGroup and
 * CTreeSqlFilter nodes and how that tree prints. editableText converts a clause into a fresh root
 * group and prints it, and the cases compare that text exactly, blanks included. Other tests build
 * trees by hand, check CEventFilterVisitorAsTree value texts, show that a failed conversion keeps
 * what it already added, and require printed text to parse back to the same column names or the
 * same text, also under a German user locale.
 */
#include <gtest/gtest.h>

#include "analysis/datasource/isa_log_source.h"
#include "analysis/filter/editable_filter_tree.h"
#include "analysis/filter/filter_column_names.h"
#include "analysis/filter/filter_grammar.h"
#include "platform/oleaut/com_error.h"
#include "tests/analysis/filter/clause_test_helpers.h"

namespace orvane {
namespace {

using testing_clauses::cond;
using testing_clauses::group;

// A new root per call keeps earlier conversions out of the text; the function also serves as the
// print step passed to expectReadsBack.
std::wstring editableText(const EventFilterClausePtr& filter) {
  CTreeSqlFilterGroup root;
  root.buildFromEventFilter(filter);
  return root.toText();
}

TEST(EditableFilterTree, ConvertedTreesPrint) {
  struct Case {
    const char* name;
    EventFilterClausePtr filter;
    const wchar_t* text;
  };
  // Each child prints with a leading blank, so a join word is followed by two blanks, as in "And
  // b=2", and a negated child gets Not before it. A negated NOT-OR cancels to a plain Or group,
  // while an unnegated NOT-AND becomes a negated And group.
  const Case cases[] = {
      {"NOT-AND becomes a negated And group",
       group(kFilterNotAnd, {cond(0, L"a", 1), cond(0, L"b", 2)}),
       L"Not ( a=1 And  b=2)"},
      {"negated NOT-OR becomes a plain Or group",
       group(kFilterNotOr, {cond(0, L"a", 1), cond(2, L"b", 2)}, true),
       L" ( a=1 Or  b<2)"},
      {"AND with a negated condition",
       group(kFilterAnd, {cond(0, L"a", 1), cond(2, L"b", 2, true)}),
       L" ( a=1 And Not b<2)"},
      {"bracketed name", cond(0, L"src ip", 1), L" [src ip]=1"},
      {"text, like and double", group(kFilterOr, {cond(6, L"x", L"ab%"),
                                                  cond(5, L"y", 2.5)}),
       L" ( x LIKE 'ab%' Or  y>=2.5)"},
      {"nested groups join by their parent's operator",
       group(kFilterOr, {cond(0, L"a", 1), group(kFilterAnd, {cond(0, L"b", 2),
                                                                    cond(0, L"c", 3)})}),
       L" ( a=1 Or  ( b=2 And  c=3))"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(editableText(c.filter), c.text);
  }
}

// The root's negated flag is set, yet its text shows no Not and no parentheses; the first child
// prints no join word, while the second prints its Or and its Not.
TEST(EditableFilterTree, RootLeafAndRootGroupPrintWithoutParentheses) {
  auto leaf = std::make_shared<CTreeSqlFilter>();
  leaf->columnName = L"a";
  leaf->valueText = L"1";
  EXPECT_EQ(leaf->toText(), L" a=1");
  CTreeSqlFilterGroup root;
  root.negated = true;
  root.addChild(leaf);
  auto second = std::make_shared<CTreeSqlFilter>();
  second->columnName = L"b";
  second->valueText = L"'x'";
  second->joinOperator = kTreeJoinOr;
  second->negated = true;
  root.addChild(second);
  EXPECT_EQ(root.toText(), L" a=1 Or Not b='x'");
  root.removeChild(leaf.get());
  EXPECT_EQ(root.children.size(), 1u);
  root.removeChild(leaf.get());  // no longer a child: nothing happens
  EXPECT_EQ(root.children.size(), 1u);
}

TEST(EditableFilterTree, ValueTexts) {
  // Quotes inside text are doubled, the null text prints as an empty quoted string, and a date
  // prints between # signs; a plain NULL has no value text and throws ComError.
  EXPECT_EQ(CEventFilterVisitorAsTree::valueText(Variant(L"O'Brien")), L"'O''Brien'");
  EXPECT_EQ(CEventFilterVisitorAsTree::valueText(Variant::nullText()), L"''");
  EXPECT_EQ(CEventFilterVisitorAsTree::valueText(Variant(-7)), L"-7");
  EXPECT_EQ(CEventFilterVisitorAsTree::valueText(Variant::fromDate(40178.0)), L"#12/31/2009#");
  EXPECT_THROW(CEventFilterVisitorAsTree::valueText(Variant::null()), ComError);
}

TEST(EditableFilterTree, NullValueThrowsAndKeepsWhatWasConverted) {
  // Conversion is not undone on failure: the And group and its first condition are already in the
  // tree when the NULL argument of the second condition throws.
  CTreeSqlFilterGroup root;
  auto filter = group(kFilterAnd, {cond(0, L"a", 1), cond(0, L"b", Variant::null())});
  EXPECT_THROW(root.buildFromEventFilter(filter), ComError);
  ASSERT_EQ(root.children.size(), 1u);
  auto* g = dynamic_cast<CTreeSqlFilterGroup*>(root.children[0].get());
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->children.size(), 1u);
}

// Every column name a log reader or a text file can give reads back from the tree's text: the
// standard W3C fields, the ISA fields, and names with dots, digits first, signs, blanks or
// letters beyond ASCII.
TEST(EditableFilterTree, EveryReaderColumnNameReadsBack) {
  std::vector<std::wstring> names = {
      L"date", L"time", L"s-sitename", L"s-computername", L"s-ip", L"cs-method", L"cs-uri-stem",
      L"cs-uri-query", L"s-port", L"cs-username", L"c-ip", L"cs-version", L"cs(User-Agent)",
      L"cs(Cookie)", L"cs(Referer)", L"cs-host", L"sc-status", L"sc-substatus", L"sc-win32-status",
      L"sc-bytes", L"cs-bytes", L"time-taken", L"x.y", L"2nd", L"#id", L"Gr\u00f6\u00dfe",
      L"src ip", L" padded ", L"not", L"or-x", L"a(1", L"x]", L"[a]", L"]]"};
  names.insert(names.end(), kIsaPlainFields.begin(), kIsaPlainFields.end());
  // Each name goes into a single leaf whose printed text must parse back to exactly that one
  // column name, so blanks, brackets, signs and keyword-like names must all survive the printer's
  // quoting.
  for (const std::wstring& name : names) {
    CTreeSqlFilterGroup root;
    auto leaf = std::make_shared<CTreeSqlFilter>();
    leaf->columnName = name;
    leaf->valueText = L"'v'";
    root.addChild(leaf);
    const std::wstring text = root.toText();
    const FilterParseResult parsed = parseFilterText(text, nullptr);
    ASSERT_TRUE(parsed.ok) << ::testing::PrintToString(text);
    EXPECT_EQ(filterColumnNames(parsed.filter), std::vector<std::wstring>{name}) << ::testing::PrintToString(text);
  }
}

// Under the German locale 1.5 still prints with a dot, so the text does not follow the user's
// decimal separator; expectReadsBack then parses it and reprints it under the restored locale.
TEST(EditableFilterTree, TextReadsBackInAnyLocale) {
  auto filter = group(kFilterNotOr, {cond(3, L"a b", 1.5), cond(0, L"c", L"x y")});
  std::wstring text;
  if (!testing_clauses::printUnderGermanLocale([&] { return editableText(filter); }, text))
    GTEST_SKIP() << "no German locale data";
  EXPECT_EQ(text, L"Not ( [a b]<=1.5 Or  c='x y')");
  testing_clauses::expectReadsBack(text, editableText);
}

}  // namespace
}  // namespace orvane
