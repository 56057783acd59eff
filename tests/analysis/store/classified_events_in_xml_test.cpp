/*
 * Tests that ClassifiedEventsInXML turns one classified compiled event into a ClassifiedEvent
 * element under a Target node. That element carries the membership, a Sequence of per-row elements
 * whose Column children hold model and raw values, and a TopmostImpacts element whose Variety
 * follows the verdict. The fixture builds a two-row event with four model columns and two raw
 * columns. Its add() helper runs a fresh sink on each call and returns what it appended, so
 * repeated calls in one test stack elements under the same target.
 */
#include "analysis/store/classified_events_in_xml.h"

#include <gtest/gtest.h>

#include <cmath>

#include "analysis/engine/event_accessor.h"
#include "analysis/engine/precedent_set.h"
#include "analysis/filter/event_rule.h"
#include "tests/analysis/store/model_document_fixtures.h"

namespace orvane {
namespace {

using namespace store_testing;

struct ClassifiedEventsXml : ::testing::Test {
  ClassifiedEventsXml()
      : document(L"/nonexistent/e.xml", true, false, L"MiningModel"),
        target(appendChildElement(document.documentElement(), L"Target")),
        columns(realisticColumns()),
        statistics(realisticStatistics(columns)),
        raw(std::vector<std::wstring>{L"count", L"user"}, std::vector<FieldType>{FieldType(3, 4, 10, 0, true),
                                                                                FieldType(202, 50, 0, 0, true)}),
        event(4, 2) {
    // Both rows share this row object; the second row is the first one with its first model value
    // set to 0 and its raw count set to 7.
    EventRow row(4, 2);
    row.values = {1.0f, 2.0f, 3.0f, 512.5f};
    // The user value is stored in encoded form, so the sink must decode it back to alice when it
    // writes the cell.
    row.rawValues = {std::nan(""), raw.encodeValue(1, Variant(L"alice"))};  // count is NULL
    const float compiled[4] = {0.5f, 0.25f, 0.125f, 0.1f};
    event.appendRow(row, compiled);
    row.values[0] = 0.0f;
    row.rawValues[0] = 7.0;
    event.appendRow(row, compiled);
  }
  // A new sink starts its count at zero, so the expectation checks that one add counts exactly
  // once; the target's last child is the element this call appended.
  XmlNode add(const TopmostResult* verdict, const RawColumnSet* rawColumns) {
    ClassifiedEventsInXML sink(target, names);
    sink.add(EventAccessor(event, statistics, rawColumns), 0.25f, verdict, EventCoordinates{1, 2, 3, 4, 5, 6}, nullptr);
    EXPECT_EQ(sink.count, 1);
    return target.last_child();
  }

  XmlDocument document;
  XmlNode target;
  ModelColumns columns;
  ModelStatistics statistics;
  RawColumnSet raw;
  CompiledEvent event;
  const StandardTopmostNames names{L"Basis Event", L"Typical Event", L"Reclassified Event", L"Rule", L"Impossible"};
};

TEST_F(ClassifiedEventsXml, EveryRowHoldsItsModelAndRawColumns) {
  const XmlNode e = add(nullptr, &raw);
  EXPECT_STREQ(e.name(), "ClassifiedEvent");
  EXPECT_STREQ(e.attribute("membership").value(), "0.25");
  const std::vector<XmlNode> rows = descendantElements(e.child("Sequence"), L"SequenceElement");
  ASSERT_EQ(rows.size(), 2u);
  // indexInSequence is the row's zero-based position, so the second row reads 1.
  EXPECT_STREQ(rows[1].attribute("indexInSequence").value(), "1");
  const std::vector<XmlNode> cells = descendantElements(rows[0], L"Column");
  // Six cells: the four model columns followed by the two raw columns in RawColumnSet order.
  ASSERT_EQ(cells.size(), 6u);
  EXPECT_STREQ(cells[0].attribute("ModelColumn").value(), "True");
  EXPECT_STREQ(cells[0].attribute("Name").value(), "src");
  EXPECT_STREQ(cells[0].attribute("Value").value(), "10.0.0.2");
  // The model value 1.0 is written as ValueIndex 1 and decoded through the statistics to its text.
  EXPECT_STREQ(cells[0].attribute("ValueIndex").value(), "1");
  EXPECT_STREQ(cells[0].attribute("CompiledValue").value(), "0.5");
  EXPECT_STREQ(cells[2].attribute("Value").value(), "");  // the dictionary's NULL
  EXPECT_STREQ(cells[3].attribute("Value").value(), "512.5");
  EXPECT_STREQ(cells[4].attribute("ModelColumn").value(), "False");
  EXPECT_STREQ(cells[4].attribute("Name").value(), "count");
  EXPECT_STREQ(cells[4].attribute("Value").value(), "");  // NULL
  // Raw columns carry no compiled value, so the attribute is absent rather than empty.
  EXPECT_FALSE(cells[4].attribute("CompiledValue"));
  EXPECT_STREQ(cells[5].attribute("Value").value(), "alice");
  // The second row's raw count 7.0 appears as ValueIndex 7.
  EXPECT_STREQ(descendantElements(rows[1], L"Column")[4].attribute("ValueIndex").value(), "7");
  // Without a verdict, no Variety attribute is written.
  EXPECT_FALSE(e.child("TopmostImpacts").attribute("Variety"));
}

TEST_F(ClassifiedEventsXml, TheVerdictNamesItsKind) {
  Precedent precedent(4, 0.5f, false, 0.0);
  EventRule rule;
  rule.name = L"R";
  TopmostResult byPrecedent;
  byPrecedent.precedent = &precedent;
  TopmostResult byRule;
  byRule.rule = &rule;
  TopmostResult explained;
  explained.entries = {TopmostEntry{&columns[3], 1, 0.75f}, TopmostEntry{&columns[0], 0, 0.25f}};
  struct {
    const TopmostResult* verdict;
    const char* variety;
  } cases[] = {{&typicalEventVerdict, "Typical Event"}, {&basisEventVerdict, "Basis Event"},
               {&standardEventVerdict, "Basis Event"}, {&byPrecedent, "Reclassified Event"},
               {&byRule, "RuleR"}, {&explained, nullptr}};
  for (const auto& c : cases) {
    const XmlNode impacts = add(c.verdict, nullptr).child("TopmostImpacts");
    if (c.variety) {
      EXPECT_STREQ(impacts.attribute("Variety").value(), c.variety);
    } else {
      EXPECT_FALSE(impacts.attribute("Variety"));
    }
  }
  // The explained case comes last in the table, so the target's last child holds its two entries,
  // written in the order given.
  const std::vector<XmlNode> entries = descendantElements(target.last_child().child("TopmostImpacts"), L"Column");
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_STREQ(entries[0].attribute("Column").value(), "bytes");
  EXPECT_STREQ(entries[0].attribute("indexInSequence").value(), "1");
  EXPECT_STREQ(entries[0].attribute("Impact").value(), "0.75");
}

TEST_F(ClassifiedEventsXml, AnEventThatCannotBeDecodedIsCountedButLeavesNoElement) {
  // Row 0's second model value becomes 99, which the statistics cannot map to a value.
  event.values(0)[1] = 99.0f;  // no such dictionary index
  ClassifiedEventsInXML sink(target, names);
  EXPECT_THROW(sink.add(EventAccessor(event, statistics, nullptr), 0.5f, nullptr, EventCoordinates{}, nullptr),
               std::out_of_range);
  // The count rises before decoding fails, yet no partial element remains, so the target stays
  // empty.
  EXPECT_EQ(sink.count, 1);
  EXPECT_FALSE(target.first_child());
}

}  // namespace
}  // namespace orvane
