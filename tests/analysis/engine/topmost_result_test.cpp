/*
 * Tests the TopmostResult value type and its companions. Shares are turned into whole percentages
 * that sum exactly, and entries are written as summary text or looked up by column name and row.
 * The marker verdicts are recognised by address alone. Also checked are the TopmostSettings
 * constructor and the counting done by the base ClassifiedEventCollection.
 */
#include "analysis/engine/topmost_result.h"

#include <gtest/gtest.h>

#include <vector>

#include "analysis/base/model_columns.h"
#include "analysis/engine/classified_event_collection.h"
#include "analysis/engine/compiled_event.h"
#include "analysis/engine/event_accessor.h"
#include "analysis/engine/model_statistics.h"
#include "analysis/engine/precedent_set.h"

namespace orvane {
namespace {

ColumnDefinition named(const wchar_t* name) {
  ColumnDefinition d;
  d.name = name;
  return d;
}

const ColumnDefinition kSrc = named(L"src");
const ColumnDefinition kPort = named(L"port");
const ColumnDefinition kProto = named(L"proto");
const ColumnDefinition kUser = named(L"user");

// Entry i gets column i mod 4 and row i. The fifth entry would reuse the first column name with
// row 4.
TopmostResult withShares(const std::vector<float>& shares) {
  const ColumnDefinition* columns[] = {&kSrc, &kPort, &kProto, &kUser};
  TopmostResult r;
  for (std::size_t i = 0; i < shares.size(); ++i)
    r.entries.push_back({columns[i % 4], static_cast<std::int32_t>(i), shares[i]});
  return r;
}

std::vector<float> sharesOf(const TopmostResult& r) {
  std::vector<float> out;
  for (const auto& e : r.entries) out.push_back(e.share);
  return out;
}

TEST(TopmostResult, ToPercentagesRoundsAndGivesTheDifferenceToTheFirstSmallest) {
  struct Case {
    std::vector<float> shares;
    std::vector<float> expected;
  };
  const float third = 1.0f / 3.0f;
  // 0.125, 0.125, 0.75 gives 12.5, 12.5, 75. Each 12.5 rounds to 13, for a total of 101, and the
  // first smallest gives back one, giving 12, 13, 75. Thirds round to 33 each, for a total of 99,
  // and the first smallest takes the missing one, giving 34, 33, 33.
  const Case cases[] = {
      {{0.5f, 0.25f, 0.25f}, {50, 25, 25}},
      {{0.333f, 0.333f, 0.334f}, {34, 33, 33}},
      {{third, third, third}, {34, 33, 33}},
      {{0.125f, 0.125f, 0.75f}, {12, 13, 75}},
      {{1.0f}, {100}},
      {{}, {}},
  };
  for (const Case& c : cases) {
    TopmostResult r = withShares(c.shares);
    r.toPercentages(100);
    EXPECT_EQ(sharesOf(r), c.expected) << "first share " << (c.shares.empty() ? 0 : c.shares[0]);
  }
}

// A result decided by a precedent keeps its shares as fractions.
TEST(TopmostResult, ToPercentagesLeavesPrecedentAndRuleDecisionsAlone) {
  Precedent precedent(1, 0.5f, false, 0.0);
  TopmostResult r = withShares({0.5f, 0.25f});
  r.precedent = &precedent;
  r.toPercentages(100);
  EXPECT_EQ(sharesOf(r), (std::vector<float>{0.5f, 0.25f}));
}

TEST(TopmostResult, SummaryTextWritesColumnsRowsAndPercentages) {
  TopmostResult r = withShares({0.62f, 0.38f});
  // Without the flag the row is written one-based after a dot: row 0 appears as ".1". With the
  // flag only the column name is written. The separator is inserted verbatim.
  EXPECT_EQ(r.summaryText(3, false, L","), L"src.1(62%),port.2(38%)");
  EXPECT_EQ(r.summaryText(3, true, L", "), L"src(62%), port(38%)");
  // The shares themselves are not changed by writing the summary.
  EXPECT_EQ(sharesOf(r), (std::vector<float>{0.62f, 0.38f}));
}

TEST(TopmostResult, SummaryTextOfTooManyEntriesUsesTheFirstWithoutAdjustingTheSum) {
  TopmostResult r = withShares({0.331f, 0.331f, 0.331f, 0.007f});
  // Only the first three entries are written, and their rounded values are not corrected to total
  // 100.
  EXPECT_EQ(r.summaryText(3, true, L","), L"src(33%),port(33%),proto(33%)");
}

TEST(TopmostResult, SummaryTextSkipsZeroPercentAndIsEmptyForMarkersAndEmptyResults) {
  // 0.2% rounds to 0 and its entry is dropped, while 99.8% is written as 100%.
  EXPECT_EQ(withShares({0.998f, 0.002f}).summaryText(3, true, L","), L"src(100%)");
  EXPECT_EQ(TopmostResult().summaryText(3, false, L","), L"");
  EXPECT_EQ(typicalEventVerdict.summaryText(3, false, L","), L"");
}

TEST(TopmostResult, FindMatchesNameIgnoringCaseAndOnlyInTheSameRow) {
  const TopmostResult r = withShares({0.5f, 0.3f, 0.2f});  // src row 0, port row 1, proto row 2
  // The name matches regardless of case, but the row must match too. port is at row 1, so looking
  // it up in row 0 returns end().
  EXPECT_EQ(r.find(L"PORT", 1), r.entries.begin() + 1);
  EXPECT_EQ(r.find(L"port", 0), r.entries.end());
  EXPECT_EQ(r.find(L"missing", 0), r.entries.end());
}

TEST(TopmostResult, MarkersAreKnownByAddressOnly) {
  const TopmostResult copy = typicalEventVerdict;
  EXPECT_EQ(verdictMarker(&typicalEventVerdict), &typicalEventVerdict);
  EXPECT_EQ(verdictMarker(&standardEventVerdict), &standardEventVerdict);
  EXPECT_EQ(verdictMarker(&basisEventVerdict), &basisEventVerdict);
  // A copy has the same contents as the marker but is not recognised, because recognition is by
  // address.
  EXPECT_EQ(verdictMarker(&copy), nullptr);
  EXPECT_NE(&typicalEventVerdict, &standardEventVerdict);
}

TEST(TopmostSettings, ConstructorAlwaysSubstitutesIntoBasis) {
  const TopmostSettings s(1, 0.5f, 0.99f);
  EXPECT_EQ(s.withReasons, 1);
  EXPECT_FLOAT_EQ(s.typicalThreshold, 0.5f);
  EXPECT_FLOAT_EQ(s.candidateFactor, 0.99f);
  EXPECT_TRUE(s.substituteIntoBasis);
}

TEST(ClassifiedEventCollection, BaseCountsEventsAndKeepsItsNames) {
  StandardTopmostNames names;
  names.typicalEvent = L"Typical Event";
  ClassifiedEventCollection sink(names);
  ModelColumns columns;
  ModelStatistics statistics(columns);
  CompiledEvent event;
  const EventAccessor accessor(event, statistics, nullptr);
  // A marker verdict and a null verdict both count as added events.
  sink.add(accessor, 0.5f, &typicalEventVerdict, 0, 0, 0, 0, 0, 0, nullptr);
  sink.add(accessor, -1.0f, nullptr, 0, 0, 0, 0, 0, 0, nullptr);
  EXPECT_EQ(sink.count, 2);
  EXPECT_EQ(sink.names.typicalEvent, L"Typical Event");
}

}  // namespace
}  // namespace orvane
