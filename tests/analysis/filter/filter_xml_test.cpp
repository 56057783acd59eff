/*
 * Tests that filter clause trees and event rules are written to XML elements and read back, with
 * column names bound again to indices through a binder. TestBinder resolves model names and,
 * optionally, raw names to positions. DumpVisitor flattens a loaded tree into indented text, so a
 * whole tree can be compared as one string. The FilterXml fixture owns a scratch folder and a
 * document rooted at MiningModel. reloaded() saves that document and reopens the file so round
 * trips go through real storage, and parse() loads hand-written XML.
 */
#include "analysis/filter/filter_xml.h"

#include <gtest/gtest.h>

#include <map>

#include "platform/oleaut/com_error.h"
#include "platform/oleaut/conversion.h"
#include "platform/oleaut/utf8.h"
#include "platform/xml/xml_element.h"
#include "tests/analysis/filter/clause_test_helpers.h"
#include "tests/platform/win32/scratch_folder.h"

namespace orvane {
namespace {

using namespace testing_clauses;

// Model columns a, b, c and, when given, raw columns user, host.
class TestBinder : public FilterColumnBinder {
 public:
  // withRaw decides what hasRawColumns reports; a binder built with false leaves raw conditions
  // unbound (idx-1) instead of rejecting them.
  explicit TestBinder(bool withRaw) : withRaw_(withRaw) {}
  std::int32_t modelColumnIndex(const std::wstring& name) const override { return find(model_, name); }
  bool hasRawColumns() const override { return withRaw_; }
  std::int32_t rawColumnIndex(const std::wstring& name) const override { return find(raw_, name); }

 private:
  // Linear search that returns the position of the first equal name, or -1 when the name is
  // absent. The loader sees -1 for an unknown column.
  static std::int32_t find(const std::vector<std::wstring>& names, const std::wstring& name) {
    for (std::size_t i = 0; i < names.size(); ++i)
      if (names[i] == name) return static_cast<std::int32_t>(i);
    return -1;
  }
  bool withRaw_;
  // The order fixes the indices the dumps expect: a is idx0, b is idx1, c is idx2, whatever index
  // the saved tree held.
  std::vector<std::wstring> model_{L"a", L"b", L"c"};
  // user is raw index 0 and host is raw index 1, as in the expected lines "raw off1 idx0 user" and
  // "raw off0 idx1 host".
  std::vector<std::wstring> raw_{L"user", L"host"};
};

// Everything a tree holds, one line per clause, to compare trees exactly.
class DumpVisitor : public EventFilterVisitor {
 public:
  // Writes one line per condition: indent, code, optional " not", raw or model, offset, bound
  // index, name, variant type number, then the argument as en-US text, or "-" when it is empty or
  // null.
  bool visitCondition(const FilterConditionRef& ref, bool negated) override {
    const FilterCondition& c = ref.condition;
    text += std::wstring(depth_, L' ') + L"cond op" + std::to_wstring(ref.code) + (negated ? L" not" : L"") +
            (c.isRawData ? L" raw" : L" model") + L" off" + std::to_wstring(c.offsetInSequence) + L" idx" +
            std::to_wstring(c.columnIndex) + L" " + c.columnName + L" vt" + std::to_wstring(c.argument.vt()) +
            L" " + (c.argument.isEmptyOrNull() ? L"-" : toText(c.argument, kLocaleEnglishUS)) + L"\n";
    return true;
  }
  // A closing call only unindents. An opening call writes the group line, then indents its
  // children one space deeper, which is how nesting shows in the expected strings.
  bool visitGrouping(int op, bool negated, bool opening) override {
    if (!opening) {
      --depth_;
      return true;
    }
    text += std::wstring(depth_, L' ') + L"group op" + std::to_wstring(op) + (negated ? L" not" : L"") + L"\n";
    ++depth_;
    return true;
  }
  std::wstring text;

 private:
  int depth_ = 0;
};

// A null clause prints "(empty)", the text tests expect when a load yields no filter at all.
std::wstring dump(const EventFilterClausePtr& f) {
  if (!f) return L"(empty)";
  DumpVisitor v;
  f->accept(v);
  return v.text;
}

// Builds a model-data condition (isRawData false) with an explicit index. Negation is set on the
// finished clause. Both negated and offset default to off and zero.
EventFilterClausePtr modelCond(int code, const std::wstring& name, std::int32_t index, Variant value,
                               bool negated = false, int offset = 0) {
  EventFilterClausePtr c = makeConditionClause(code, FilterCondition{false, offset, index, name, std::move(value)});
  c->setNegated(negated);
  return c;
}

struct FilterXml : ::testing::Test {
  // Members are initialised in declaration order, and folder comes before document, so the scratch
  // path exists before document is built from it. root is the new document's element.
  FilterXml() : document(folder.wide("f.xml"), true, false, L"MiningModel"), root(document.documentElement()) {}
  // Saves the document and reads it back from the file.
  XmlNode reloaded() {
    document.save();
    // Kept in loaded so the reopened document lives past this call. A later reloaded or parse
    // replaces it.
    loaded = std::make_unique<XmlDocument>(folder.wide("f.xml"), false, false, L"");
    return loaded->documentElement();
  }
  XmlNode parse(const char* xml) {
    // Uses p.xml, not f.xml, so the fixture's own document is not overwritten.
    folder.write("p.xml", xml);
    loaded = std::make_unique<XmlDocument>(folder.wide("p.xml"), false, false, L"");
    return loaded->documentElement();
  }
  testing::ScratchFolder folder;
  XmlDocument document;
  XmlNode root;
  std::unique_ptr<XmlDocument> loaded;
  TestBinder binder{true};
};

TEST_F(FilterXml, EveryClauseKindRoundTripsThroughAFileWithItsMeaning) {
  // Column indices in the tree are deliberately stale: reading binds them anew.
  const EventFilterClausePtr tree = group(kFilterOr, {
      modelCond(kFilterEqual, L"a", 9, Variant(std::int32_t{80})),
      modelCond(kFilterNotEqual, L"b", 9, Variant(L"tcp"), true),
      modelCond(kFilterLess, L"c", 9, Variant(0.1 + 0.2), false, 2),
      modelCond(kFilterLessOrEqual, L"a", 9, Variant::fromDate(43831.5)),
      modelCond(kFilterGreater, L"b", 9, Variant::null()),
      modelCond(kFilterGreaterOrEqual, L"c", 9, Variant::fromBool(true)),
      cond(kFilterLike, L"user", Variant(L"adm%_[x]"), true, 1),
      group(kFilterAnd, {modelCond(kFilterEqual, L"a", 0, Variant(std::int32_t{1}))}),
      group(kFilterNotOr, {cond(kFilterEqual, L"host", Variant(L"h"))}),
      group(kFilterNotAnd, {}, false),
  });
  // Every model condition carries the stale index 9 (or 0). The expected dump shows each one
  // rebound by name, for example b to idx1.
  saveEventFilterClause(root, tree);
  const EventFilterClausePtr back = loadEventFilterClause(childElement(reloaded(), L"EventFilterClause"), binder);
  // The type numbers are the standard VARIANT codes: 3 int32, 8 string, 5 double, 7 date, 1 null,
  // 11 bool. The empty negated-and group comes back as op2 with no children.
  EXPECT_EQ(dump(back),
            L"group op1\n"
            L" cond op0 model off0 idx0 a vt3 80\n"
            L" cond op1 not model off0 idx1 b vt8 tcp\n"
            L" cond op2 model off2 idx2 c vt5 0.3\n"
            L" cond op3 model off0 idx0 a vt7 1/1/2020 12:00:00 PM\n"
            L" cond op4 model off0 idx1 b vt1 -\n"
            L" cond op5 model off0 idx2 c vt11 True\n"
            L" cond op6 not raw off1 idx0 user vt8 adm%_[x]\n"
            L" group op0\n"
            L"  cond op0 model off0 idx0 a vt3 1\n"
            L" group op3\n"
            L"  cond op0 raw off0 idx1 host vt8 h\n"
            L" group op2\n");
  // The double argument is exact, not "0.3".
  const auto* g = dynamic_cast<const EventFilterGroupingBase*>(back.get());
  // child(2) is the third child, the Less condition on c. Its double must equal 0.1 + 0.2 exactly,
  // so the stored text keeps more digits than the en-US dump.
  EXPECT_EQ(dynamic_cast<const EventFilterConditionBase&>(*g->child(2)).condition().argument.r8(), 0.1 + 0.2);
}

TEST_F(FilterXml, NegatedGroupsAreWrittenAsTheirCounterparts) {
  // Each case pairs a grouping code and a negated flag with the attribute texts the writer must
  // produce and the dump the reader must give back.
  struct {
    int op;
    bool negated;
    const char* groupingOp;
    const char* isNegative;
    const wchar_t* readBack;
  } cases[] = {
      {kFilterAnd, false, "and", "False", L"group op0\n"},  {kFilterOr, false, "or", "False", L"group op1\n"},
      {kFilterNotAnd, false, "and", "True", L"group op2\n"}, {kFilterNotOr, false, "or", "True", L"group op3\n"},
      {kFilterAnd, true, "and", "True", L"group op2\n"},   {kFilterNotAnd, true, "and", "False", L"group op0\n"},
  };
  // The writer stores the base operator plus isNegative, combining the operator's own negation
  // with the negated flag. A negated NotAnd therefore becomes a plain "and", False, and reads back
  // as And with no "not".
  for (const auto& c : cases) {
    // op * 10 + negated labels each case in a failure message.
    SCOPED_TRACE(c.op * 10 + c.negated);
    // Clears earlier cases so that childElement finds only this case's element.
    removeAllChildren(root);
    saveEventFilterClause(root, group(c.op, {}, c.negated));
    const XmlNode e = childElement(root, L"EventFilterClause");
    EXPECT_STREQ(e.attribute("type").value(), "group");
    EXPECT_STREQ(e.attribute("groupingOp").value(), c.groupingOp);
    EXPECT_STREQ(e.attribute("isNegative").value(), c.isNegative);
    EXPECT_EQ(dump(loadEventFilterClause(e, binder)), c.readBack);
  }
}

TEST_F(FilterXml, ReadingFollowsTheStoredTextsLiberally) {
  // Hand-written texts: uppercase LIKE and AND, "0" and "-1" for booleans, a capitalised type, a
  // comparer the reader does not know, an unknown grouping operator, and a group holding a
  // comment, text and a foreign element.
  const XmlNode r = parse(
      "<R>"
      "<EventFilterClause type='condition' isRawData='False' offsetInSequence='0' columnName='a' variantComparer='LIKE'>"
      "<Argument vt='8'>x%</Argument></EventFilterClause>"
      "<EventFilterClause type='condition' isRawData='0' offsetInSequence='0' columnName='a' variantComparer='&lt;a'>"
      "<Argument vt='3'>1</Argument></EventFilterClause>"
      "<EventFilterClause type='condition' isRawData='False' offsetInSequence='0' columnName='a' variantComparer='?'>"
      "<Argument vt='3'>1</Argument></EventFilterClause>"
      "<EventFilterClause type='group' groupingOp='AND' isNegative='-1'/>"
      "<EventFilterClause type='group' groupingOp='xor' isNegative='False'/>"
      "<EventFilterClause type='Group' groupingOp='or' isNegative='0'><!-- note -->text"
      "<Other/><EventFilterClause type='condition' isRawData='True' offsetInSequence='0' columnName='nobody' "
      "variantComparer='='><Argument vt='1'/></EventFilterClause></EventFilterClause>"
      "</R>");
  // One expectation per child of R, in order. An unknown comparer reads as code 0, and the unknown
  // grouping operator yields no filter.
  const wchar_t* expected[] = {
      L"cond op6 model off0 idx0 a vt8 x%\n",
      L"cond op1 model off0 idx0 a vt3 1\n",
      L"cond op0 model off0 idx0 a vt3 1\n",
      L"group op2\n",
      L"(empty)",
      L"group op1\n cond op0 raw off0 idx-1 nobody vt1 -\n",  // no raw columns: left unbound
  };
  // Without raw columns, the raw condition in the last group is kept with index -1 rather than
  // failing.
  TestBinder modelOnly(false);
  const std::vector<XmlNode> clauses = [&] {
    std::vector<XmlNode> v;
    for (XmlNode n : r.children()) v.push_back(n);
    return v;
  }();
  // Guards the indexing of expected below against a parse that produced a different number of
  // children.
  ASSERT_EQ(clauses.size(), std::size(expected));
  for (std::size_t i = 0; i < clauses.size(); ++i)
    EXPECT_EQ(dump(loadEventFilterClause(clauses[i], modelOnly)), expected[i]) << i;
  // With raw columns, the unknown raw column empties the whole group.
  EXPECT_EQ(dump(loadEventFilterClause(clauses[5], binder)), L"(empty)");
}

TEST_F(FilterXml, UnknownModelColumnsGiveTheEmptyFilterAndBrokenElementsAreErrors) {
  saveEventFilterClause(root, group(kFilterAnd, {modelCond(kFilterEqual, L"a", 0, Variant(std::int32_t{1})),
                                                 modelCond(kFilterEqual, L"zz", 0, Variant(std::int32_t{1}))}));
  // Loads straight from the in-memory root without reloading. One condition on the unbound model
  // column zz empties the whole And, not just that child.
  EXPECT_EQ(dump(loadEventFilterClause(childElement(root, L"EventFilterClause"), binder)), L"(empty)");

  const XmlNode r = parse(
      "<R>"
      "<EventFilterClause type='group' groupingOp='and'/>"
      "<EventFilterClause type='condition' isRawData='False' offsetInSequence='0' columnName='a' variantComparer='='/>"
      "<EventFilterClause type='condition' isRawData='maybe' offsetInSequence='0' columnName='a' variantComparer='='>"
      "<Argument vt='3'>1</Argument></EventFilterClause>"
      "<EventFilterClause type='condition' isRawData='False' offsetInSequence='-1' columnName='a' variantComparer='='>"
      "<Argument vt='3'>1</Argument></EventFilterClause>"
      "<EventFilterClause isRawData='False'/>"
      "</R>");
  // Children in document order: a group without isNegative, a condition without Argument, a bad
  // boolean, a negative offset, and an element without type.
  std::vector<XmlNode> clauses;
  for (XmlNode n : r.children()) clauses.push_back(n);
  EXPECT_THROW(loadEventFilterClause(clauses[0], binder), attribute_missing);  // a group needs isNegative
  try {
    loadEventFilterClause(clauses[1], binder);
    FAIL() << "no exception";
  } catch (const ComError& e) {
    EXPECT_EQ(e.hr(), E_POINTER);  // no Argument
  }
  // isRawData="maybe" is neither a true nor a false text, so reading it fails with a ComError.
  EXPECT_THROW(loadEventFilterClause(clauses[2], binder), ComError);
  EXPECT_THROW(loadEventFilterClause(clauses[3], binder), NegativeSequenceOffset);
  EXPECT_THROW(loadEventFilterClause(clauses[4], binder), attribute_missing);
}

TEST_F(FilterXml, DeepNestingIsRefusedNotRecursedInto) {
  std::string xml = "<R>";
  // kMaxFilterXmlDepth + 2 nested groups, two levels past the limit. The loader must throw
  // runtime_error before it reaches the bottom.
  for (int i = 0; i < kMaxFilterXmlDepth + 2; ++i) xml += "<EventFilterClause type='group' groupingOp='and' isNegative='0'>";
  for (int i = 0; i < kMaxFilterXmlDepth + 2; ++i) xml += "</EventFilterClause>";
  xml += "</R>";
  EXPECT_THROW(loadEventFilterClause(parse(xml.c_str()).first_child(), binder), std::runtime_error);
}

TEST_F(FilterXml, AFilterThatCannotBeStoredLeavesTheElementAsItWas) {
  // The second argument is an SCODE variant, which the writer refuses with runtime_error after the
  // first condition could already have been written.
  EXPECT_THROW(saveEventFilterClause(root, group(kFilterAnd, {modelCond(kFilterEqual, L"a", 0, Variant(std::int32_t{1})),
                                                              modelCond(kFilterEqual, L"b", 0, Variant::fromScode(3))})),
               std::runtime_error);
  // The failed save must leave no partial EventFilterClause under root.
  EXPECT_FALSE(root.first_child());
  // A null clause is rejected with invalid_argument rather than written as an empty element.
  EXPECT_THROW(saveEventFilterClause(root, EventFilterClausePtr()), std::invalid_argument);
}

// Builds a rule by value. A null filter is allowed, which is how the "no filter" case below is
// made.
EventRule rule(const std::wstring& name, float membership, bool disabled, EventFilterClausePtr filter) {
  EventRule r;
  r.name = name;
  r.membership = membership;
  r.disabled = disabled;
  r.filter = std::move(filter);
  return r;
}

TEST_F(FilterXml, RulesRoundTripInOrderAndThoseWithoutFilterOrColumnsAreLeftOut) {
  EventRuleList rules;
  // Insert positions 0 to 3 keep the rules in the order listed.
  rules.insert(rule(L"zeta", 0.1f, false, modelCond(kFilterEqual, L"a", 0, Variant(std::int32_t{1}))), 0);
  rules.insert(rule(L"no filter", 0.5f, false, nullptr), 1);
  rules.insert(rule(L"alpha", 0.75f, true, modelCond(kFilterGreater, L"b", 0, Variant(2.5))), 2);
  rules.insert(rule(L"unknown", 0.2f, false, modelCond(kFilterEqual, L"zz", 0, Variant(std::int32_t{1}))), 3);
  XmlNode list = appendChildElement(root, L"TrainingRules");
  // A stale child that saveEventRules must remove, since saving replaces the list's content.
  appendChildElement(list, L"Stale");
  // The rule without a filter is not written, leaving three EventRule elements. "unknown" is
  // written because saving binds nothing.
  saveEventRules(list, rules);
  EXPECT_FALSE(childElement(list, L"Stale"));
  const XmlNode first = childElement(list, L"EventRule");
  // The float 0.1f is written with ten significant digits of its exact value, so the next line
  // reads it back as exactly 0.1f.
  EXPECT_STREQ(first.attribute("membership").value(), "0.1000000015");
  EXPECT_STREQ(first.attribute("disabled").value(), "False");

  EventRuleList back;
  // A rule already in the list; loading appends after it instead of replacing it.
  back.insert(rule(L"kept", 1.0f, false, modelCond(kFilterEqual, L"a", 0, Variant(std::int32_t{1}))), 0);
  // Three elements are read, but "unknown" is dropped because zz does not bind. The list grows by
  // two, to three with "kept".
  EXPECT_EQ(loadEventRules(childElement(reloaded(), L"TrainingRules"), binder, back), 3);  // elements, not rules
  ASSERT_EQ(back.size(), 3u);
  EXPECT_EQ(back.at(0).name, L"kept");
  EXPECT_EQ(back.at(1).name, L"zeta");
  EXPECT_EQ(back.at(1).membership, 0.1f);
  EXPECT_EQ(back.at(2).name, L"alpha");
  EXPECT_TRUE(back.at(2).disabled);
  // Greater is code 4, and the double argument 2.5 keeps type 5.
  EXPECT_EQ(dump(back.at(2).filter), L"cond op4 model off0 idx1 b vt5 2.5\n");

  // Saving an empty list clears every child, including earlier EventRule elements.
  saveEventRules(list, EventRuleList());
  EXPECT_FALSE(list.first_child());
}

TEST_F(FilterXml, NestedRulesAreReadAndABrokenRuleAddsNone) {
  // One valid rule nested inside Group and one sibling rule whose membership text is not a number.
  const XmlNode r = parse(
      "<R><Group><EventRule name='deep' membership='0.5' disabled='False'>"
      "<EventFilterClause type='condition' isRawData='False' offsetInSequence='0' columnName='a' variantComparer='='>"
      "<Argument vt='3'>1</Argument></EventFilterClause></EventRule></Group>"
      "<EventRule name='broken' membership='high' disabled='False'/></R>");
  EventRuleList rules;
  // Rules are found below nested elements, but the broken rule makes the whole load throw. The
  // next line shows that even "deep" is not added.
  EXPECT_THROW(loadEventRules(r, binder, rules), ComError);
  EXPECT_TRUE(rules.empty());
  // Loading only Group skips the broken sibling and adds the nested rule.
  EXPECT_EQ(loadEventRules(childElement(r, L"Group"), binder, rules), 1);
  EXPECT_EQ(rules.at(0).name, L"deep");
  EventRule untouched = rule(L"u", 0.0f, false, nullptr);
  try {
    // A rule with no EventFilterClause fails with E_POINTER, and the next check shows that the
    // target rule keeps its earlier name.
    loadEventRule(parse("<EventRule name='x' membership='1' disabled='0'/>"), binder, untouched);
    FAIL() << "no exception";
  } catch (const ComError& e) {
    EXPECT_EQ(e.hr(), E_POINTER);
  }
  EXPECT_EQ(untouched.name, L"u");
}

}  // namespace
}  // namespace orvane
