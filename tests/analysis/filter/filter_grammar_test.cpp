#include <gtest/gtest.h>

#include <string>

#include "analysis/base/model_columns.h"
#include "analysis/base/text_utilities.h"
#include "analysis/filter/filter_grammar.h"
#include "platform/oleaut/locale.h"
#include "platform/oleaut/utf8.h"
#include "platform/oleaut/variant.h"

namespace orvane {
namespace {

// An unambiguous picture of a tree: groups as AND[...], OR[...], conditions as
// name(offset) op typed-value, "!" for a negated clause, "~" for a raw column.
std::wstring describeValue(const Variant& v) {
  switch (v.vt()) {
    case VT_I4: return L"i" + std::to_wstring(v.i4());
    case VT_R8: {
      std::wstring s = formatString(L"%f", v.r8());  // std::to_wstring's form, in every locale
      return L"d" + s.substr(0, s.find_last_not_of(L'0') + 1);
    }
    case VT_BSTR: return L"s<" + v.bstr() + L">";
    default: return L"vt" + std::to_wstring(v.vt());
  }
}

std::wstring describe(const EventFilterClausePtr& clause) {
  if (!clause) return L"<none>";
  std::wstring out = clause->negated() ? L"!" : L"";
  if (auto* group = dynamic_cast<const EventFilterGroupingBase*>(clause.get())) {
    static const wchar_t* names[] = {L"AND", L"OR", L"NAND", L"NOR"};
    const EventFilterClause* c = clause.get();
    const int op = dynamic_cast<const EventFilterAndClause*>(c)      ? 0
                   : dynamic_cast<const EventFilterOrClause*>(c)     ? 1
                   : dynamic_cast<const EventFilterNotAndClause*>(c) ? 2
                                                                     : 3;
    out += names[op];
    out += L"[";
    for (std::size_t i = 0; i < group->childCount(); ++i)
      out += (i ? L", " : L"") + describe(group->child(i));
    return out + L"]";
  }
  auto* condition = dynamic_cast<const EventFilterConditionBase*>(clause.get());
  static const wchar_t* ops[] = {L"=", L"<>", L"<", L"<=", L">", L">=", L" like "};
  const FilterCondition& c = condition->condition();
  out += (c.isRawData ? L"~" : L"") + c.columnName;
  if (c.offsetInSequence) out += L"(" + std::to_wstring(c.offsetInSequence) + L")";
  return out + ops[condition->code()] + describeValue(c.argument);
}

struct GrammarCase {
  const wchar_t* text;
  const wchar_t* tree;
};

TEST(FilterGrammar, TextsGiveTrees) {
  const GrammarCase cases[] = {
      {L"a=1", L"~a=i1"},
      {L"  a   =  1  ", L"~a=i1"},
      {L"\ta\r\n=\n1", L"~a=i1"},
      {L"[a] = 1", L"~a=i1"},
      {L"[ a ] = 1", L"~ a =i1"},
      {L"[a]]b] = 1", L"~a]b=i1"},
      {L"[]]]]] = 1", L"~]]=i1"},
      {L"[Source Port] >= 1024", L"~Source Port>=i1024"},
      {L"A = 1", L"~A=i1"},
      {L"x LIKE 'ab%'", L"~x like s<ab%>"},
      {L"x like'a b'", L"~x like s<a b>"},
      {L"x = '12'", L"~x=s<12>"},
      {L"x = 12", L"~x=i12"},
      {L"x = -3", L"~x=i-3"},
      {L"x = +3", L"~x=i3"},
      {L"x = 1.5", L"~x=d1.5"},
      {L"x = .5", L"~x=d0.5"},
      {L"x = 1e3", L"~x=i1000"},
      {L"x = 2147483647", L"~x=d2147483647."},
      {L"x = -2147483646", L"~x=i-2147483646"},
      {L"x = 'It''s'", L"~x=s<It's>"},
      {L"x = 'a''''b'''", L"~x=s<a''b'>"},
      {L"x = ''", L"~x=s<>"},
      {L"x = (1, 2)", L"~x=s<(1, 2)>"},
      {L"x <> 1", L"~x<>i1"},
      {L"x < 1", L"~x<i1"},
      {L"x <= 1", L"~x<=i1"},
      {L"x > 1", L"~x>i1"},
      {L"x >= 1", L"~x>=i1"},
      {L"port (1) = 5", L"~port(1)=i5"},
      {L"[port](1) = 5", L"~port(1)=i5"},
      {L"[port] ( 2 ) < 5", L"~port(2)<i5"},
      {L"src_ip2 = 1", L"~src_ip2=i1"},
      {L"-x = 1", L"~-x=i1"},
      {L"andy = 1", L"~andy=i1"},
      {L"not = 1", L"~not=i1"},
      {L"(a) = 1", L"~(a)=i1"},
      {L"a = 1 and b = 2", L"AND[~a=i1, ~b=i2]"},
      {L"a = 1 AND b = 2 and c=3", L"AND[~a=i1, ~b=i2, ~c=i3]"},
      {L"a = 1 or b = 2 or c = 3", L"OR[~a=i1, ~b=i2, ~c=i3]"},
      {L"a = 1 or b = 2 and c = 3", L"OR[~a=i1, AND[~b=i2, ~c=i3]]"},
      {L"a = 1 and b = 2 or c = 3", L"OR[AND[~a=i1, ~b=i2], ~c=i3]"},
      {L"a = 1 and (b = 2 and c = 3)", L"AND[~a=i1, AND[~b=i2, ~c=i3]]"},
      {L"not (a = 1 or b = 2)", L"!OR[~a=i1, ~b=i2]"},
      {L"not (a = 1 and b = 2)", L"!AND[~a=i1, ~b=i2]"},
      {L"NOT(a=1)", L"!~a=i1"},
      {L"((a = 1))", L"~a=i1"},
      {L"a=1 and not b=2", L"AND[~a=i1, !~b=i2]"},
      {L"not a=1 or b=2", L"OR[!~a=i1, ~b=i2]"},
      {L"a=1 and not not b=2", L"AND[~a=i1, ~b=i2]"},
      {L"not not not b=2", L"!~b=i2"},
      {L"not not (a=1 and b=2)", L"AND[~a=i1, ~b=i2]"},
      {L"not (not a=1)", L"~a=i1"},
      {L"(a=1 or b=2) and not (c like 'x%' or d<>'y')",
       L"AND[OR[~a=i1, ~b=i2], !OR[~c like s<x%>, ~d<>s<y>]]"},
      {L"[Source Port] >= 1024 and not (Protocol = 'udp' or Action like 'drop%')",
       L"AND[~Source Port>=i1024, !OR[~Protocol=s<udp>, ~Action like s<drop%>]]"},
  };
  for (const GrammarCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << "text: " << ::testing::PrintToString(std::wstring(c.text)));
    const FilterParseResult r = parseFilterText(c.text, nullptr);
    ASSERT_TRUE(r.ok) << "error at " << r.errorOffset;
    EXPECT_EQ(describe(r.filter), c.tree);
  }
}

struct BadCase {
  const wchar_t* text;
  std::size_t errorOffset;
};

TEST(FilterGrammar, BadTextsAreRejectedWithPosition) {
  const BadCase cases[] = {
      {L"", 0},
      {L"   ", 3},
      {L"a = 1 andb = 2", 6},
      {L"a = 1 xyz", 6},
      {L"a =", 3},
      {L"a = ", 4},
      {L"'a' = 1", 0},
      {L"1 = a", 0},
      {L"port(1) = 5", 6},
      {L"a = 1 and", 9},
      {L"a = 1)", 5},
      {L"a == 1", 3},
      {L"a = 'x", 6},
      {L"a = 'It's'", 8},
      {L"x = inf", 4},
      {L"x = nan", 4},
      {L"x = 0x10", 5},
      {L"x = 1,5", 5},
      {L"x(-1) = 2", 4},  // "x(-1" is a plain name; the position that follows is missing
      {L"[x](-1) = 2", 4},
      {L"[a]b] = 1", 3},
      {L"x in (1, 2)", 2},
      {L"a = 1 or x in 3", 11},
      {L"[x](4294967295) = 1", 4},
      {L"not", 3},
      {L"not not", 7},
  };
  for (const BadCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << "text: " << ::testing::PrintToString(std::wstring(c.text)));
    const FilterParseResult r = parseFilterText(c.text, nullptr);
    EXPECT_FALSE(r.ok);
    EXPECT_FALSE(r.filter);
    EXPECT_EQ(r.errorOffset, c.errorOffset);
  }
}

TEST(FilterGrammar, AbandonedAlternativesLeaveNoClause) {
  // Each of these first tries a parenthesised expression or a negation that fails late.
  const GrammarCase cases[] = {
      {L"(a) = 1", L"~(a)=i1"},
      // Plain names may begin with "(", so an unbalanced "(" becomes part of the name.
      {L"(a = 1", L"~(a=i1"},
      {L"( = 1", L"~(=i1"},
      {L"(a = 1 or b = 2", L"OR[~(a=i1, ~b=i2]"},
      {L"not = 1 and (b) = 2", L"AND[~not=i1, ~(b)=i2]"},
      {L"(a) = 1 or not (b) = 2", L"OR[~(a)=i1, !~(b)=i2]"},
      {L"not (b) = 2 and (c) = 3", L"AND[!~(b)=i2, ~(c)=i3]"},
  };
  for (const GrammarCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << "text: " << ::testing::PrintToString(std::wstring(c.text)));
    const FilterParseResult r = parseFilterText(c.text, nullptr);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(describe(r.filter), c.tree);
  }
}

TEST(FilterGrammar, ModelColumnsDecideRawData) {
  ModelColumns columns;
  ColumnDefinition src;
  src.name = L"SrcIP";
  columns.push_back(src);
  const FilterParseResult r = parseFilterText(L"srcip = 1 and other = 2", &columns);
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(describe(r.filter), L"AND[srcip=i1, ~other=i2]");
}

TEST(FilterGrammar, NumbersIgnoreTheUserLocale) {
  // A locale with ',' as decimal separator must not change how filter text reads.
  const Lcid before = userLocale();
  try {
    setUserLocale(1031);
  } catch (...) {
    GTEST_SKIP() << "no German locale data";
  }
  const FilterParseResult r = parseFilterText(L"x = 1.5", nullptr);
  setUserLocale(before);
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(describe(r.filter), L"~x=d1.5");
}

TEST(FilterGrammar, GrammarObjectsFollowTheCallingOrder) {
  const std::wstring text = L"a = 1 or b = 2";
  BnfStringInput input(text);
  FilterBuilder builder(nullptr);
  FilterGrammar grammar(builder);
  ASSERT_TRUE(grammar.parse(input));
  EXPECT_EQ(describe(builder.getResult()), L"OR[~a=i1, ~b=i2]");
}

TEST(FilterGrammar, DeepNestingIsRejectedNotOverflowed) {
  std::wstring deep(kMaxFilterNesting, L'(');
  deep += L"a=1" + std::wstring(kMaxFilterNesting, L')');
  const FilterParseResult ok = parseFilterText(deep, nullptr);
  ASSERT_TRUE(ok.ok);
  EXPECT_EQ(describe(ok.filter), L"~a=i1");

  const FilterParseResult tooDeep = parseFilterText(L"(" + deep + L")", nullptr);
  EXPECT_FALSE(tooDeep.ok);
  EXPECT_EQ(tooDeep.errorOffset, static_cast<std::size_t>(kMaxFilterNesting));

  std::wstring negations;
  for (int i = 0; i < 100000; ++i) negations += L"not ";
  EXPECT_FALSE(parseFilterText(negations + L"a=1", nullptr).ok);
  // Parentheses and "not" inside texts and bracketed names do not count.
  const std::wstring quoted = L"x = '" + std::wstring(1000, L'(') + L"' and [not " +
                              std::wstring(1000, L'(') + L"] = 1";
  EXPECT_TRUE(parseFilterText(quoted, nullptr).ok);
}

// Only real nesting counts against the limit: every "not" of a flat filter, or inside a name,
// once counted as one more level and refused filters that hardly nest.
TEST(FilterGrammar, NestingLimitCountsRealDepthOnly) {
  const auto repeated = [](const std::wstring& first, const std::wstring& rest, int n) {
    std::wstring text = first;
    for (int i = 1; i < n; ++i) text += rest;
    return text;
  };
  struct Case {
    std::wstring text;
    bool ok;
  };
  const Case cases[] = {
      {repeated(L"not a=1", L" and not a=1", 300), true},
      {repeated(L"(not a=1)", L" or (not (a=1))", 300), true},
      {repeated(L"a-not-b=1", L" and a-not-b=1", 300), true},
      {repeated(L"[not]=1", L" and [not]=1", 300), true},
      {std::wstring(255, L'(') + L"not a=1" + std::wstring(255, L')'), true},
      {repeated(L"not ", L"not ", kMaxFilterNesting) + L"a=1", true},
      {repeated(L"not ", L"not ", kMaxFilterNesting + 1) + L"a=1", false},
      {std::wstring(256, L'(') + L"not a=1" + std::wstring(256, L')'), false},
      {repeated(L"not (", L"not (", 129) + L"a=1" + std::wstring(129, L')'), false},
  };
  for (const Case& c : cases) {
    const FilterParseResult r = parseFilterText(c.text, nullptr);
    EXPECT_EQ(r.ok, c.ok) << toUtf8(c.text.substr(0, 60)) << "... error at " << r.errorOffset;
  }
  // A flat filter of negated conditions keeps every condition.
  const FilterParseResult flat = parseFilterText(cases[0].text, nullptr);
  ASSERT_TRUE(flat.ok);
  EXPECT_EQ(dynamic_cast<const EventFilterGroupingBase&>(*flat.filter).childCount(), 300u);
  // The refusal names the "not" that goes too deep.
  EXPECT_EQ(parseFilterText(cases[6].text, nullptr).errorOffset,
            static_cast<std::size_t>(4 * kMaxFilterNesting));
}

// Each run of "(" may open groups or begin a name, and every way was tried again for the text
// after it: a few hundred characters of unbalanced runs took minutes. A group that failed at a
// position is not tried there again, so such texts are read (or refused) at once, with the
// same results as before.
TEST(FilterGrammar, UnbalancedParenthesisRunsAreReadOnce) {
  // 40 runs of 6: the deepest reading (every run opening groups) stays within the nesting limit.
  std::wstring text;
  for (int run = 0; run < 40; ++run) text += std::wstring(6, L'(') + L"a-not-b=1 and x >2 and ";
  text += L"y=3";
  const FilterParseResult r = parseFilterText(text, nullptr);
  ASSERT_TRUE(r.ok) << "error at " << r.errorOffset;
  // Every run became the beginning of a name, the only reading that closes.
  const auto& top = dynamic_cast<const EventFilterGroupingBase&>(*r.filter);
  ASSERT_EQ(top.childCount(), 81u);
  EXPECT_EQ(describe(top.child(0)), L"~" + std::wstring(6, L'(') + L"a-not-b=i1");

  const FilterParseResult broken = parseFilterText(text + L" and", nullptr);
  EXPECT_FALSE(broken.ok);
  EXPECT_EQ(broken.errorOffset, text.size() + 4);
  // Runs that could nest deeper than the limit: refused at the "(" that would go too deep, and
  // nothing more is tried once that is known.
  std::wstring deep;
  for (int run = 0; run < 50; ++run) deep += std::wstring(6, L'(') + L"a-not-b=1 and ";
  deep += L"y=3";
  const FilterParseResult tooDeep = parseFilterText(deep, nullptr);
  EXPECT_FALSE(tooDeep.ok);
  EXPECT_EQ(tooDeep.errorOffset, 42u * 20u + 4u);  // the 257th "(" of the reading that opens all
  // Groups that do close are still groups.
  EXPECT_EQ(describe(parseFilterText(L"((a=1) and (b=2 or (c=3)))", nullptr).filter),
            L"AND[~a=i1, OR[~b=i2, ~c=i3]]");
  EXPECT_EQ(describe(parseFilterText(L"(a=1 or (b=2", nullptr).filter), L"OR[~(a=i1, ~(b=i2]");
}

TEST(FilterGrammar, LongFlatFiltersParse) {
  std::wstring text = L"c0 = 0";
  for (int i = 1; i < 5000; ++i) text += L" and c" + std::to_wstring(i) + L" = " + std::to_wstring(i);
  const FilterParseResult r = parseFilterText(text, nullptr);
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(dynamic_cast<const EventFilterGroupingBase&>(*r.filter).childCount(), 5000u);
}

}  // namespace
}  // namespace orvane
