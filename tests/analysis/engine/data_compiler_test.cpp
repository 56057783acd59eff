#include "analysis/engine/data_compiler.h"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

#include "analysis/base/notificator.h"
#include "analysis/datasource/data_source.h"
#include "analysis/datasource/stl_based_data_source.h"
#include "analysis/engine/coordinate_samples.h"
#include "analysis/engine/event_comparer.h"
#include "platform/oleaut/com_error.h"
#include "platform/oleaut/text_case.h"
#include "tests/support/rows_in_order_source.h"

namespace orvane {
namespace {

// Rows in the order given (duplicates kept), counting the values read per column.
using VectorSource = orvane::testing::RowsInOrderSource;

ColumnDefinition def(const wchar_t* name, std::int32_t type) {
  ColumnDefinition d;
  d.name = name;
  d.type = type;
  d.kindFactor = defaultKindFactor(type);
  return d;
}

Variant i4(int v) { return Variant(std::int32_t{v}); }

// Rows of (group, n): the value n of each row of an event, to read sequences back.
std::vector<std::vector<float>> sequencesOf(const CompiledEventList& events, int column) {
  std::vector<std::vector<float>> out;
  for (const CompiledEvent& e : events) {
    std::vector<float> rows;
    for (int r = 0; r < e.rowCount(); ++r) rows.push_back(e.values(r)[column]);
    out.push_back(rows);
  }
  return out;
}

struct CompilerFixture {
  ModelColumns columns;
  std::unique_ptr<ModelStatistics> stats;
  CompilerFixture() { columns.push_back(def(L"n", MiningDataType::kContinuousInteger)); }
  void ready() { stats = std::make_unique<ModelStatistics>(columns); }
};

SequenceSettings grouped(int maxLength, std::vector<std::wstring> groups = {L"g"}) {
  SequenceSettings s;
  s.isTrivial = false;
  s.maxLength = maxLength;
  s.groupingColumns = std::move(groups);
  return s;
}

TEST(DataCompiler, GroupedSequencesOfTheFourRowExample) {
  CompilerFixture f;
  f.ready();
  VectorSource source({L"g", L"n"}, {{i4(1), i4(1)}, {i4(1), i4(2)}, {i4(1), i4(3)}, {i4(1), i4(4)}});
  DataCompiler compiler(f.columns, *f.stats, EventSampler(), grouped(3), nullptr);
  CompiledEventList events;
  const CompilationCounts counts = compiler(source, -1, events, true);
  EXPECT_EQ(counts.eventCount, 4);
  EXPECT_EQ(counts.longestSequence, 3);
  const std::vector<std::vector<float>> expected = {{1, 2, 3}, {2, 3, 4}, {3, 4}, {4}};
  EXPECT_EQ(sequencesOf(events, 0), expected);
  EXPECT_TRUE(source.closed);
  EXPECT_EQ(f.stats->longestSequence, 3);
  // Each row counted once in the statistics however many sequences took it.
  EXPECT_EQ((*f.stats)[0].N, 4);
  EXPECT_DOUBLE_EQ((*f.stats)[0].sum, 10.0);
}

TEST(DataCompiler, SequencesOfMaxLengthOneHoldTwoRows) {
  CompilerFixture f;
  f.ready();
  VectorSource source({L"g", L"n"}, {{i4(1), i4(1)}, {i4(1), i4(2)}, {i4(1), i4(3)}});
  DataCompiler compiler(f.columns, *f.stats, EventSampler(), grouped(1), nullptr);
  CompiledEventList events;
  compiler(source, -1, events, true);
  const std::vector<std::vector<float>> expected = {{1, 2}, {2, 3}, {3}};
  EXPECT_EQ(sequencesOf(events, 0), expected);
}

TEST(DataCompiler, GroupsKeepTheirOwnSequencesAndNoGroupColumnsMeansOneGroup) {
  CompilerFixture f;
  f.ready();
  VectorSource source({L"g", L"n"}, {{Variant(L"a"), i4(1)}, {Variant(L"b"), i4(2)},
                                     {Variant(L"A "), i4(3)}, {Variant(L"b"), i4(4)}});
  DataCompiler compiler(f.columns, *f.stats, EventSampler(), grouped(2), nullptr);
  CompiledEventList events;
  compiler(source, -1, events, true);
  // "A " is the group "a" (values compare ignoring case and blanks).
  const std::vector<std::vector<float>> expected = {{1, 3}, {2, 4}, {3}, {4}};
  EXPECT_EQ(sequencesOf(events, 0), expected);

  CompilerFixture g;
  g.ready();
  VectorSource one({L"g", L"n"}, {{Variant(L"a"), i4(1)}, {Variant(L"b"), i4(2)}});
  DataCompiler noGroups(g.columns, *g.stats, EventSampler(), grouped(2, {}), nullptr);
  CompiledEventList all;
  noGroups(one, -1, all, true);
  const std::vector<std::vector<float>> together = {{1, 2}, {2}};
  EXPECT_EQ(sequencesOf(all, 0), together);
}

TEST(DataCompiler, TimeRuleClosesAtTheMaximalGap) {
  CompilerFixture f;
  f.ready();
  const double t0 = 40000.0;
  const double second = 1.0 / 86400.0;
  VectorSource source({L"g", L"n", L"t"},
                      {{i4(1), i4(1), Variant::fromDate(t0)},
                       {i4(1), i4(2), Variant::fromDate(t0 + 59 * second)},   // 59 s: extends
                       {i4(1), i4(3), Variant::fromDate(t0 + 119 * second)}}); // 60 s: closes
  SequenceSettings settings = grouped(5);
  settings.timeColumnName = L"t";
  settings.minimalSecondsBetweenEvents = 0;
  settings.maximalSecondsBetweenEvents = 60;
  DataCompiler compiler(f.columns, *f.stats, EventSampler(), settings, nullptr);
  CompiledEventList events;
  compiler(source, -1, events, true);
  const std::vector<std::vector<float>> expected = {{1, 2}, {2}, {3}};
  EXPECT_EQ(sequencesOf(events, 0), expected);
}

TEST(DataCompiler, RowSpreadLimitsHowFarASequenceReaches) {
  CompilerFixture f;
  f.ready();
  VectorSource source({L"g", L"n"}, {{i4(1), i4(1)}, {i4(2), i4(2)}, {i4(2), i4(3)},
                                     {i4(1), i4(4)}});
  SequenceSettings settings = grouped(5);
  settings.maximalRowSpread = 2;  // row 3 is 3 rows after row 0
  DataCompiler compiler(f.columns, *f.stats, EventSampler(), settings, nullptr);
  CompiledEventList events;
  compiler(source, -1, events, true);
  const std::vector<std::vector<float>> expected = {{1}, {2, 3}, {3}, {4}};
  EXPECT_EQ(sequencesOf(events, 0), expected);
}

TEST(DataCompiler, SortedSequencesCloseWhenTheGroupChanges) {
  CompilerFixture f;
  f.ready();
  VectorSource source({L"g", L"n"}, {{i4(1), i4(1)}, {i4(1), i4(2)}, {i4(2), i4(3)},
                                     {i4(2), i4(4)}, {i4(2), i4(5)}});
  SequenceSettings settings = grouped(2);
  settings.useDataSorting = true;
  DataCompiler compiler(f.columns, *f.stats, EventSampler(), settings, nullptr);
  CompiledEventList events;
  const CompilationCounts counts = compiler(source, -1, events, true);
  const std::vector<std::vector<float>> expected = {{1, 2}, {2}, {3, 4}, {4, 5}, {5}};
  EXPECT_EQ(sequencesOf(events, 0), expected);
  EXPECT_EQ(counts.eventCount, 5);
  EXPECT_EQ(counts.longestSequence, 2);
}

TEST(DataCompiler, SortedModeStopsAfterMaxEventsClosedAndLeavesTheSourceThere) {
  CompilerFixture f;
  f.ready();
  VectorSource source({L"g", L"n"}, {{i4(1), i4(1)}, {i4(2), i4(2)}, {i4(3), i4(3)},
                                     {i4(4), i4(4)}});
  SequenceSettings settings = grouped(3);
  settings.useDataSorting = true;
  DataCompiler compiler(f.columns, *f.stats, EventSampler(), settings, nullptr);
  compiler.closesSource = false;
  CompiledEventList events;
  compiler(source, 2, events, false);
  EXPECT_EQ(events.size(), 2u);
  EXPECT_FALSE(source.atEof());  // stopped on the row of the third group
  EXPECT_EQ(compiler.rowNumber(), 2);
}

TEST(DataCompiler, UnsampledRowOfUnknownGroupIsNotRead) {
  CompilerFixture f;
  f.ready();
  VectorSource source({L"g", L"n"}, {{i4(1), i4(1)}, {i4(2), i4(2)}});
  DataCompiler compiler(f.columns, *f.stats, EventSampler(0.0f, 1, 0.0f, 1), grouped(3), nullptr);
  CompiledEventList events;
  compiler(source, -1, events, true);
  EXPECT_TRUE(events.empty());
  EXPECT_EQ(source.reads(1), 0);  // the model column was never read
  EXPECT_EQ(compiler.rowNumber(), 2);
}

TEST(DataCompiler, TheGroupBeyondTheLimitDropsTheOldestGroup) {
  CompilerFixture f;
  f.ready();
  std::vector<std::vector<Variant>> rows;
  for (int g = 0; g <= static_cast<int>(DataCompiler::kMaxGroups); ++g) rows.push_back({i4(g), i4(g)});
  rows.push_back({i4(0), i4(-1)});  // group 0 was dropped: its sequence gets no second row
  // (and making group 0 again drops group 1, the oldest now)
  rows.push_back({i4(2), i4(-2)});  // group 2 is still alive
  VectorSource source({L"g", L"n"}, rows);
  DataCompiler compiler(f.columns, *f.stats, EventSampler(), grouped(3), nullptr);
  CompiledEventList events;
  compiler(source, -1, events, true);
  EXPECT_EQ(events[0].rowCount(), 1);
  EXPECT_EQ(events[1].rowCount(), 1);
  ASSERT_EQ(events[2].rowCount(), 2);
  EXPECT_FLOAT_EQ(events[2].values(1)[0], -2.0f);
}

TEST(EventSampler, DrawsFollowTheGeneratorAndFixedSeedGivesProportions) {
  std::uint32_t state = 1;
  const int expected[] = {41, 18467, 6334, 26500};
  for (int e : expected) EXPECT_FLOAT_EQ(EventSampler::draw(state), e / 32767.0f);

  struct Case {
    float sampling;
    float holdout;
    double expectedShare;
  };
  const Case cases[] = {{1.0f, 0.0f, 1.0}, {0.3f, 0.0f, 0.3}, {0.5f, 0.2f, 0.4},
                        {1.0f, 0.25f, 0.75}};
  for (const Case& c : cases) {
    EventSampler sampler(c.sampling, 1, c.holdout, 1);
    int accepted = 0;
    const int n = 100000;
    for (int i = 0; i < n; ++i) accepted += sampler.accept() ? 1 : 0;
    EXPECT_NEAR(accepted / double(n), c.expectedShare, 0.01) << c.sampling << " " << c.holdout;
    // The same seeds choose the same rows.
    EventSampler again(c.sampling, 1, c.holdout, 1);
    int repeat = 0;
    for (int i = 0; i < n; ++i) repeat += again.accept() ? 1 : 0;
    EXPECT_EQ(repeat, accepted);
  }
  // Sampling fraction 0 keeps only rows whose draw is exactly 0.
  EventSampler none(0.0f, 1, 0.0f, 1);
  std::uint32_t mirror = 1;
  for (int i = 0; i < 70000; ++i) {
    EXPECT_EQ(none.accept(), EventSampler::draw(mirror) == 0.0f);
  }
  EXPECT_TRUE(EventSampler().accept());
}

TEST(DataCompiler, SingleRowsGatherStatisticsAndCompileValues) {
  ModelColumns columns;
  columns.push_back(def(L"proto", MiningDataType::kDiscreteText));
  columns.push_back(def(L"bytes", MiningDataType::kContinuousFloat));
  columns.push_back(def(L"only", MiningDataType::kDiscreteInteger));
  ModelStatistics stats(columns);
  VectorSource source({L"proto", L"bytes", L"only", L"extra"},
                      {{Variant(L"a"), Variant(1.0), i4(7), Variant(L"x")},
                       {Variant(L"a"), Variant::null(), i4(7), Variant(L"y")},
                       {Variant(L"b"), Variant(L"5"), i4(7), Variant(L"x")}});
  DataCompiler compiler(columns, stats, EventSampler(), SequenceSettings(), nullptr);
  FieldDescriptors fields;
  compiler.setSourceColumns(source.fieldDescriptors(fields));
  ASSERT_EQ(compiler.sourceColumns().size(), 1);
  CompiledEventList events;
  const CompilationCounts counts = compiler(source, -1, events, true);
  ASSERT_EQ(counts.eventCount, 3);
  EXPECT_EQ(counts.longestSequence, 1);

  // A continuous NULL becomes 0, stays out of the sums but counts in N.
  EXPECT_FLOAT_EQ(events[1].values(0)[1], 0.0f);
  EXPECT_EQ(stats[1].N, 3);
  EXPECT_DOUBLE_EQ(stats[1].sum, 6.0);
  EXPECT_DOUBLE_EQ(stats[1].sumOfSquares, 26.0);

  // Discrete: a has p = 2/3; scale 0.2 / (2 * 3) with D = 3 columns x 1.
  const float scale = 0.2f / (2.0f * 3.0f);
  EXPECT_FLOAT_EQ(stats[0].weightDivNStates2, scale);
  const float pa = 2.0f / 3.0f;
  EXPECT_FLOAT_EQ(events[0].compiledValues(0)[0], scale / (pa * (1 - pa)));
  // Continuous compiled value is the value itself.
  EXPECT_FLOAT_EQ(events[2].compiledValues(0)[1], 5.0f);
  // A column with a single value (p = 1) gets the fixed large weight.
  EXPECT_FLOAT_EQ(events[0].compiledValues(0)[2], DataCompiler::kCertainValueWeight);
  // Raw column coded through its dictionary.
  EXPECT_DOUBLE_EQ(events[2].rawValues(0)[0], 0.0);
  EXPECT_DOUBLE_EQ(events[1].rawValues(0)[0], 1.0);

  // Classification with the trained statistics: an unseen value gets the next index, the
  // count -1 and the probability of the last entry.
  ModelStatistics working(stats);
  VectorSource later({L"proto", L"bytes", L"only", L"extra"},
                     {{Variant(L"c"), Variant(2.0), i4(7), Variant(L"z")}});
  DataCompiler classifier(columns, working, EventSampler(), SequenceSettings(), nullptr);
  classifier.setSourceColumns(later.fieldDescriptors(fields));
  CompiledEventList batch;
  classifier(later, -1, batch, false);
  EXPECT_FLOAT_EQ(batch[0].values(0)[0], 2.0f);
  EXPECT_EQ(working[0].dictionary.entryAt(2).count, -1);
  EXPECT_FLOAT_EQ(working[0].probabilities[2], 1.0f / 3);
  EXPECT_EQ(working[1].N, 3);  // classification gathers nothing
  EXPECT_FLOAT_EQ(batch[0].compiledValues(0)[0],
                  scale / ((1.0f / 3) * (1 - 1.0f / 3)));
}

TEST(DataCompiler, MaxEventsLimitsSingleRows) {
  CompilerFixture f;
  f.ready();
  VectorSource source({L"n"}, {{i4(1)}, {i4(2)}, {i4(3)}});
  DataCompiler compiler(f.columns, *f.stats, EventSampler(), SequenceSettings(), nullptr);
  compiler.closesSource = false;
  CompiledEventList events;
  EXPECT_EQ(compiler(source, 2, events, false).eventCount, 2);
  EXPECT_FALSE(source.atEof());
  EXPECT_EQ(compiler(source, 2, events, false).eventCount, 1);
  EXPECT_EQ(events.size(), 3u);
}

TEST(DataCompiler, BadValueOfAContinuousColumnIsAConversionError) {
  CompilerFixture f;
  f.ready();
  VectorSource source({L"n"}, {{Variant(L"many")}});
  DataCompiler compiler(f.columns, *f.stats, EventSampler(), SequenceSettings(), nullptr);
  CompiledEventList events;
  EXPECT_THROW(compiler(source, -1, events, true), ComError);
}

TEST(DataCompiler, ContinuousValueOutsideTheFloatRangeIsAConversionError) {
  // As floats these are infinite or NaN, which would make every kernel value NaN.
  for (double bad : {1e300, -1e39, std::nan("")}) {
    CompilerFixture f;
    f.ready();
    VectorSource source({L"n"}, {{Variant(1.0)}, {Variant(bad)}});
    DataCompiler compiler(f.columns, *f.stats, EventSampler(), SequenceSettings(), nullptr);
    CompiledEventList events;
    try {
      compiler(source, -1, events, true);
      ADD_FAILURE() << bad << " was accepted";
    } catch (const ComError& e) {
      EXPECT_EQ(e.hr(), DISP_E_OVERFLOW) << bad;
      EXPECT_EQ(e.source(), kConversionErrorSource);
      EXPECT_NE(e.description().find(L"to type Float failed."), std::wstring::npos);
    }
  }
  // The largest float itself is a value like any other.
  CompilerFixture f;
  f.ready();
  VectorSource source({L"n"}, {{Variant(3.4e38)}});
  DataCompiler compiler(f.columns, *f.stats, EventSampler(), SequenceSettings(), nullptr);
  CompiledEventList events;
  EXPECT_EQ(compiler(source, -1, events, true).eventCount, 1);
}

// Stops after a given number of questions, to reach each loop.
class StopAfter : public INotificator {
 public:
  explicit StopAfter(int n) : left_(n) {}
  bool isAborted() const override { return left_-- <= 0; }

 private:
  mutable int left_;
};

TEST(DataCompiler, StopRequestGivesZeroCountsInEveryPhase) {
  for (int questions = 0; questions < 40; ++questions) {
    CompilerFixture f;
    f.ready();
    VectorSource source({L"g", L"n"}, {{i4(1), i4(1)}, {i4(1), i4(2)}, {i4(1), i4(3)}});
    StopAfter stop(questions);
    DataCompiler compiler(f.columns, *f.stats, EventSampler(), grouped(2), &stop);
    CompiledEventList events;
    const CompilationCounts counts = compiler(source, -1, events, true);
    if (counts.eventCount != 0) {
      // Only once every question was answered "go on" does a call produce events.
      EXPECT_EQ(counts.eventCount, 3) << questions;
      EXPECT_EQ(counts.longestSequence, 2) << questions;
    } else {
      EXPECT_EQ(counts.longestSequence, 0);
    }
  }
}

TEST(DataCompiler, BatchesCarryOpenSequencesAndCompactDictionaries) {
  ModelColumns columns;
  columns.push_back(def(L"v", MiningDataType::kDiscreteText));
  ModelStatistics trained(columns);
  trained[0].dictionary.add(Variant(L"known"));
  trained[0].probabilities = {1.0f, 0.5f};
  ModelStatistics working(trained);

  // Group 1 rows: new1, new2, new3; group 2: known. maxLength 2, one closed sequence per batch.
  VectorSource source({L"g", L"v"},
                      {{i4(1), Variant(L"new1")}, {i4(2), Variant(L"known")},
                       {i4(1), Variant(L"new2")}, {i4(2), Variant(L"known")},
                       {i4(1), Variant(L"new3")}});
  DataCompiler compiler(columns, working, EventSampler(), grouped(2), nullptr);
  compiler.closesSource = false;

  CompiledEventList batch1;
  compiler(source, 1, batch1, false);
  // Row 2 (new2) closed group 1's first sequence: [new1 new2] is done; [new2] is open and
  // carried; group 2's open [known] started in this call and is carried too.
  ASSERT_EQ(batch1.size(), 1u);
  EXPECT_EQ(batch1[0].rowCount(), 2);
  EXPECT_FALSE(source.atEof());

  EXPECT_TRUE(compiler.compactDictionaries(working, trained));
  // new1 is used by no carried event and is forgotten; new2 now follows the trained values.
  ASSERT_EQ(working[0].dictionary.size(), 2);
  EXPECT_TRUE(working[0].dictionary.valueAt(1) == Variant(L"new2"));
  EXPECT_EQ(working[0].probabilities.size(), 3u);

  CompiledEventList batch2;
  compiler(source, -1, batch2, false);
  EXPECT_TRUE(source.atEof());
  // The carried sequences continue as the first events: [new2 new3] and [known known]; then
  // the sequences this batch started.
  ASSERT_EQ(batch2.size(), 4u);
  std::vector<std::wstring> firsts;
  for (const CompiledEvent& e : batch2) {
    std::wstring text;
    for (int r = 0; r < e.rowCount(); ++r) {
      text += working[0].dictionary.valueAt(static_cast<std::int32_t>(e.values(r)[0])).bstr() + L" ";
    }
    firsts.push_back(text);
  }
  const std::vector<std::wstring> expected = {L"new2 new3 ", L"known known ", L"known ",
                                              L"new3 "};
  EXPECT_EQ(firsts, expected);

  // No carried sequences left: compaction restores the trained dictionary.
  EXPECT_TRUE(compiler.compactDictionaries(working, trained));
  EXPECT_EQ(working[0].dictionary.size(), 1);
}

// The training road from an in-memory source: events, statistics of all three column kinds,
// and compiled values for each.
TEST(DataCompiler, TrainsFromAnInMemorySource) {
  ModelColumns columns;
  ColumnDefinition url = def(L"url", MiningDataType::kDiscreteText);
  url.useSmartStrings = true;
  url.stringDelimiters = L"/";
  url.stringAlgorithmWeights[0] = url.stringAlgorithmWeights[1] = 0.5f;
  url.stringAlgorithmCoeffs[0] = 1.0f;
  columns.push_back(url);
  columns.push_back(def(L"proto", MiningDataType::kDiscreteText));
  columns.push_back(def(L"bytes", MiningDataType::kContinuousFloat));
  ModelStatistics stats(columns);

  const FieldDescriptors fields{{L"url", FieldType::forText()},
                                {L"proto", FieldType::forText()},
                                {L"bytes", FieldType::forDouble()},
                                {L"port", FieldType::forLong()}};
  VariantRowSet rows;
  rows.insert({Variant(L"/a/b"), Variant(L"tcp"), Variant(100.0), i4(80)});
  rows.insert({Variant(L"/a/c"), Variant(L"tcp"), Variant(200.0), i4(443)});
  rows.insert({Variant(L"/x"), Variant(L"udp"), Variant(300.0), i4(53)});
  rows.insert({Variant(L"/a/b"), Variant(L"udp"), Variant(400.0), i4(53)});
  STLBasedDataSource source(std::move(rows), fields);

  DataCompiler compiler(columns, stats, EventSampler(), SequenceSettings(), nullptr);
  FieldDescriptors descriptors;
  compiler.setSourceColumns(source.fieldDescriptors(descriptors));
  CompiledEventList events;
  const CompilationCounts counts = compiler(source, -1, events, true);
  ASSERT_EQ(counts.eventCount, 4);
  EXPECT_TRUE(source.atEof());  // closed at the end

  // String column: three distinct values, a complete symmetric matrix, the scale w / D.
  ASSERT_EQ(stats[0].dictionary.size(), 3);
  StringMatrix* matrix = stats[0].stringStatistics.matrix();
  ASSERT_NE(matrix, nullptr);
  EXPECT_TRUE(matrix->complete());
  EXPECT_EQ(matrix->width(), 3);
  EXPECT_FLOAT_EQ(stats[0].stringStatistics.weighDivNColumns, 0.2f / 3);
  // Discrete column: tcp and udp half each.
  EXPECT_FLOAT_EQ(stats[1].probabilities[0], 0.5f);
  EXPECT_FLOAT_EQ(stats[1].probabilities[1], 0.5f);
  // Continuous column: 100..400, sigma = sqrt(12500).
  EXPECT_NEAR(stats[2].sigma, std::sqrt(12500.0), 1e-3);
  EXPECT_NEAR(stats[2].weightDivSigma, 0.5 / (std::sqrt(12500.0) * 3), 1e-7);

  for (const CompiledEvent& e : events) {
    // String values are compiled as their index, plain discrete ones as a weight.
    EXPECT_FLOAT_EQ(e.compiledValues(0)[0], e.values(0)[0]);
    EXPECT_FLOAT_EQ(e.compiledValues(0)[1], (0.2f / (2 * 3)) / 0.25f);
    EXPECT_FLOAT_EQ(e.compiledValues(0)[2], e.values(0)[2]);
    // The port is no model column: it travels as a raw number.
    EXPECT_GT(e.rawValues(0)[0], 0.0);
  }
}

TEST(RunRecords, CoordinateSamplesAndDefaultComparer) {
  CoordinateSamples samples(false);
  EXPECT_FALSE(samples.keepCoordinates);
  EXPECT_FALSE(samples.keepImpacts);
  const DefaultEventComparerImpl comparer;
  const EventComparerImpl& base = comparer;
  EXPECT_TRUE(base(0.1f, 0.2f));
  EXPECT_FALSE(base(0.2f, 0.1f));
  EXPECT_FALSE(base(0.2f, 0.2f));
  EXPECT_TRUE(base(0.9f, std::nanf("")));
  EXPECT_FALSE(base(std::nanf(""), 0.9f));
}

}  // namespace
}  // namespace orvane
