/*
 * Tests the per-event storage of the analysis engine and the helpers it uses. A CompiledEvent
 * holds rows of model values, compiled values and raw doubles, with the rows laid out one after
 * another. A CompiledEventList owns many events and keeps each one at a fixed address as the list
 * grows. It can select, recycle and replace its events. The checks use small hand-built events,
 * with the expected numbers traced in the comments. The smaller helpers covered are power degrees
 * by code, case-insensitive column lookup, default kind factors and the limit on dictionary
 * indices stored as floats.
 */
#include "analysis/engine/compiled_event.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>

#include "analysis/base/model_columns.h"

namespace orvane {
namespace {

// The row's value width and raw width come from the list sizes. An empty raw list gives raw width
// 0, which appendRow pads with zeros when the event has raw columns.
EventRow makeRow(std::initializer_list<float> values, std::initializer_list<double> raw = {}) {
  EventRow row(static_cast<std::int32_t>(values.size()), static_cast<std::int32_t>(raw.size()));
  std::copy(values.begin(), values.end(), row.values.begin());
  std::copy(raw.begin(), raw.end(), row.rawValues.begin());
  return row;
}

// Each listed code maps x to its power: 3 squared is 9, the square root of 9 is 3, and 4 to the
// one-and-a-half is 4 x 2 = 8. Code 7 is none of the listed codes and must leave x unchanged.
TEST(PowerDegree, EachCodeGivesItsPower) {
  struct Case {
    std::int32_t code;
    float x;
    float expected;
  };
  const Case cases[] = {
      {StandardPowerDegrees::kNone, 3.0f, 3.0f},   {StandardPowerDegrees::kSquare, 3.0f, 9.0f},
      {StandardPowerDegrees::kCube, 3.0f, 27.0f},  {StandardPowerDegrees::kFourth, 3.0f, 81.0f},
      {StandardPowerDegrees::kSquareRoot, 9.0f, 3.0f},
      {StandardPowerDegrees::kOneAndHalf, 4.0f, 8.0f},
      {7, 3.0f, 3.0f},  // unknown code: unchanged
  };
  for (const Case& c : cases) {
    EXPECT_FLOAT_EQ(applyPowerDegree(c.x, c.code), c.expected) << "code " << c.code;
  }
}

TEST(ModelColumns, LooksNamesUpIgnoringCase) {
  ModelColumns columns;
  ColumnDefinition proto;
  proto.name = L"SrcIP";
  proto.type = MiningDataType::kDiscreteText;
  columns.push_back(proto);
  ColumnDefinition bytes;
  bytes.name = L"Bytes";
  bytes.type = MiningDataType::kContinuousInteger;
  columns.push_back(bytes);

  // Lookup ignores case but not length: srcip matches SrcIP, while srcip2 matches nothing.
  EXPECT_TRUE(columns.hasColumn(L"srcip"));
  EXPECT_FALSE(columns.hasColumn(L"srcip2"));
  EXPECT_EQ(columns.columnIndex(L"BYTES"), 1);
  EXPECT_TRUE(columns[0].isDiscrete());
  EXPECT_FALSE(columns[1].isDiscrete());
  // An unknown name throws std::runtime_error with this exact message instead of returning an
  // index. FAIL is reached only if nothing is thrown.
  try {
    columns.columnIndex(L"DstIP");
    FAIL() << "no exception";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "Unknown column name");
  }
}

TEST(ModelColumns, DefaultKindFactorDependsOnDiscreteBit) {
  // Types carrying the discrete bit get 0.2. Every other type gets 0.5, including type 0.
  EXPECT_FLOAT_EQ(defaultKindFactor(MiningDataType::kDiscreteText), 0.2f);
  EXPECT_FLOAT_EQ(defaultKindFactor(MiningDataType::kContinuousFloat), 0.5f);
  EXPECT_FLOAT_EQ(defaultKindFactor(0), 0.5f);
}

TEST(CompiledEvent, AppendRowLaysRowsOutOneAfterTheOther) {
  CompiledEvent event(2, 1);
  const float compiled[] = {0.5f, 0.25f};
  // The first row gets its compiled values copied from the array. The second row passes null.
  event.appendRow(makeRow({1.0f, 2.0f}, {10.0}), compiled);
  event.appendRow(makeRow({3.0f, 4.0f}, {20.0}), nullptr);

  ASSERT_EQ(event.rowCount(), 2);
  EXPECT_FLOAT_EQ(event.values(1)[0], 3.0f);
  EXPECT_FLOAT_EQ(event.values(1)[1], 4.0f);
  EXPECT_FLOAT_EQ(event.compiledValues(0)[1], 0.25f);
  // A null compiled pointer leaves zeros for that row.
  EXPECT_FLOAT_EQ(event.compiledValues(1)[0], 0.0f);
  EXPECT_FLOAT_EQ(event.compiledValues(1)[1], 0.0f);
  EXPECT_DOUBLE_EQ(event.rawValues(1)[0], 20.0);
  // Rows are contiguous: row 1 starts right after row 0.
  EXPECT_EQ(event.values(1), event.values(0) + 2);
}

TEST(CompiledEvent, AppendRowOfOtherWidthIsRejectedAndChangesNothing) {
  CompiledEvent event(2, 0);
  // A one-value row is refused by a two-wide event with std::invalid_argument before anything is
  // stored, so the row count stays 0.
  EXPECT_THROW(event.appendRow(makeRow({1.0f}), nullptr), std::invalid_argument);
  EXPECT_EQ(event.rowCount(), 0);
  // A row without raw values keeps the raw array aligned with zeros.
  CompiledEvent withRaw(1, 2);
  withRaw.appendRow(makeRow({1.0f}), nullptr);
  withRaw.appendRow(makeRow({2.0f}, {7.0, 8.0}), nullptr);
  // Row 0 was appended without raw values, so both of its raw slots hold 0.0. Row 1 carries 7 and
  // 8.
  EXPECT_DOUBLE_EQ(withRaw.rawValues(0)[1], 0.0);
  EXPECT_DOUBLE_EQ(withRaw.rawValues(1)[0], 7.0);
}

TEST(CompiledEvent, ResizeGivesZeroRowsAndSixFieldConstructorCopies) {
  const float values[] = {1, 2, 3, 4};
  const float compiled[] = {5, 6, 7, 8};
  const double raw[] = {9, 10};
  // Arguments are row count, value width and raw width, followed by arrays filled row after row.
  // Row 1 therefore has compiled values 7, 8 and raw value 10.
  CompiledEvent event(2, 2, 1, values, compiled, raw);
  EXPECT_FLOAT_EQ(event.compiledValues(1)[1], 8.0f);
  EXPECT_DOUBLE_EQ(event.rawValues(1)[0], 10.0);
  // Resizing to 3 zeroes every row, including the two that held data, as the loop checks for each
  // row.
  event.resize(3);
  EXPECT_EQ(event.rowCount(), 3);
  for (int r = 0; r < 3; ++r) {
    EXPECT_FLOAT_EQ(event.values(r)[0], 0.0f);
    EXPECT_DOUBLE_EQ(event.rawValues(r)[0], 0.0);
  }
}

TEST(CompiledEvent, CompareUsesRowCountThenValuesOnly) {
  CompiledEvent a(2, 0);
  CompiledEvent b(2, 0);
  const float ca[] = {100.0f, 100.0f};
  a.appendRow(makeRow({1.0f, 2.0f}), ca);
  b.appendRow(makeRow({1.0f, 2.0f}), nullptr);
  EXPECT_EQ(a.compare(b), 0);  // compiled values take no part

  CompiledEvent longer = a;
  longer.appendRow(makeRow({0.0f, 0.0f}), nullptr);
  // Row count decides first: the shorter event orders before the longer one, whatever its values.
  EXPECT_LT(a.compare(longer), 0);
  EXPECT_GT(longer.compare(a), 0);

  CompiledEvent c(2, 0);
  c.appendRow(makeRow({1.0f, 3.0f}), nullptr);
  // With equal row counts the first differing value decides (2 < 3), and the result is exactly -1
  // or 1.
  EXPECT_EQ(a.compare(c), -1);
  EXPECT_EQ(c.compare(a), 1);

  // NaN is ordered after numbers and equal to itself, so the ordering stays total.
  CompiledEvent n1(2, 0);
  CompiledEvent n2(2, 0);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  n1.appendRow(makeRow({1.0f, nan}), nullptr);
  n2.appendRow(makeRow({1.0f, nan}), nullptr);
  EXPECT_EQ(n1.compare(n2), 0);
  // a's second value 2 is a number and n1's is NaN, so a orders first.
  EXPECT_EQ(a.compare(n1), -1);
  EXPECT_EQ(n1.compare(a), 1);
}

TEST(CompiledEvent, CopyValueReportsDifference) {
  CompiledEvent a(2, 0);
  CompiledEvent b(2, 0);
  const float cb[] = {0.0f, 9.0f};
  a.appendRow(makeRow({1.0f, 2.0f}), nullptr);
  b.appendRow(makeRow({1.0f, 5.0f}), cb);
  // copyValue(row, column, source) copies one value and reports whether it differed. Column 0
  // holds 1 in both events, so it returns false. Column 1 turns 2 into 5 and brings the compiled 9
  // along.
  EXPECT_FALSE(a.copyValue(0, 0, b));
  EXPECT_TRUE(a.copyValue(0, 1, b));
  EXPECT_FLOAT_EQ(a.values(0)[1], 5.0f);
  EXPECT_FLOAT_EQ(a.compiledValues(0)[1], 9.0f);
}

TEST(CompiledEventList, AddedEventsStayInPlace) {
  CompiledEventList list;
  CompiledEvent& first = list.addEvent(1, 0);
  // A thousand further additions must not move the first event. The row appended through the old
  // reference is then seen at list[0].
  for (int i = 0; i < 1000; ++i) list.addEvent(1, 0);
  first.appendRow(makeRow({42.0f}), nullptr);
  EXPECT_EQ(&list[0], &first);
  EXPECT_EQ(list[0].rowCount(), 1);

  // appendEvents returns a pair of iterators over the 3 new events, giving 1 + 1000 + 3 = 1004 in
  // all.
  auto range = list.appendEvents(3, 1, 0);
  EXPECT_EQ(range.second - range.first, 3);
  EXPECT_EQ(list.size(), 1004u);
}

TEST(CompiledEventList, SelectEventsKeepsListedOrder) {
  auto build = [] {
    CompiledEventList list;
    for (int i = 0; i < 4; ++i) list.addEvent(1, 0).appendRow(makeRow({float(i)}), nullptr);
    return list;
  };
  {
    CompiledEventList list = build();
    // The kept events follow the order of the indices, so reversing gives the values 3, 2, 1, 0.
    list.selectEvents({3, 2, 1, 0});
    ASSERT_EQ(list.size(), 4u);
    for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(list[i].values(0)[0], float(3 - i));
  }
  {
    CompiledEventList list = build();
    list.selectEvents({});
    EXPECT_TRUE(list.empty());
  }
  {
    // An index given twice keeps the event twice instead of leaving an empty slot.
    CompiledEventList list = build();
    list.selectEvents({2, 2});
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[1].rowCount(), 1);
    EXPECT_FLOAT_EQ(list[1].values(0)[0], 2.0f);
  }
  {
    CompiledEventList list = build();
    // Index 4 lies beyond the four events. The call throws and leaves the size and the first
    // event's row as they were.
    EXPECT_THROW(list.selectEvents({0, 4}), std::out_of_range);
    EXPECT_EQ(list.size(), 4u);
    EXPECT_EQ(list[0].rowCount(), 1);
  }
}

TEST(CompiledEventList, ARecycledListFillsItsOldEventsAgainAndEndsWithTheNewOnes) {
  CompiledEventList list;
  for (float v : {1.0f, 2.0f, 3.0f}) list.addEvent(2, 1).appendRow(makeRow({v, v}, {v}), nullptr);
  // Keeps the first row's storage address so that its reuse can be checked after recycling.
  const float* firstValues = list[0].values(0);
  // recycle empties the list as seen by size and iteration but keeps the old events to be filled
  // again.
  list.recycle();
  EXPECT_TRUE(list.empty());
  EXPECT_EQ(list.begin(), list.end());

  // The first event takes the place and the memory of the old first one, as a new event.
  CompiledEvent& again = list.addEvent(2, 0);
  // The reused slot comes back with no rows and with the raw width asked for now, 0, not the old
  // 1.
  EXPECT_EQ(again.rowCount(), 0);
  EXPECT_EQ(again.rawWidth(), 0);
  again.appendRow(makeRow({7.0f, 8.0f}), nullptr);
  // The address matches the one taken before recycling, so the old first event's row memory was
  // reused.
  EXPECT_EQ(list[0].values(0), firstValues);
  EXPECT_EQ(list.size(), 1u);
  EXPECT_EQ(std::distance(list.begin(), list.end()), 1);

  // Whatever else changes the list drops the old events behind its end.
  list.push_back(CompiledEvent(1, 2, 0, nullptr, nullptr, nullptr));
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[1].rowCount(), 1);
  // After push_back, addEvent gives a fresh empty event instead of one of the recycled ones.
  EXPECT_EQ(list.addEvent(2, 0).rowCount(), 0);
  EXPECT_EQ(list.size(), 3u);
  list.recycle();
  list.addEvent(2, 0);
  // After recycle and one addEvent only index 0 exists. Selecting it twice gives two events, and
  // index 2 is refused even though the list once held three.
  list.selectEvents({0, 0});
  EXPECT_EQ(list.size(), 2u);
  EXPECT_THROW(list.selectEvents({2}), std::out_of_range);
}

TEST(CompiledEventList, AssignSingleEventReplacesContent) {
  CompiledEventList list;
  list.addEvent(1, 0);
  list.addEvent(1, 0);
  CompiledEvent event(1, 0);
  event.appendRow(makeRow({7.0f}), nullptr);
  // The two empty events already in the list are replaced, leaving only the given one.
  assignSingleEvent(list, event);
  ASSERT_EQ(list.size(), 1u);
  EXPECT_FLOAT_EQ(list[0].values(0)[0], 7.0f);
  EXPECT_EQ(event.rowCount(), 1);  // the source event is copied, not taken
}

}  // namespace
}  // namespace orvane

namespace orvane {
namespace {

TEST(CompiledEvent, DictionaryIndicesBeyondExactFloatsAreRefused) {
  EXPECT_FLOAT_EQ(indexAsValue(0), 0.0f);
  // Every integer up to 2^24 = 16777216 is exact in a float, so this index is still accepted.
  EXPECT_FLOAT_EQ(indexAsValue(1 << 24), 16777216.0f);
  // 2^24 + 1 has no float of its own: storing it would silently name its neighbour.
  EXPECT_THROW(indexAsValue((1 << 24) + 1), std::runtime_error);
  // Negative indices are refused as well.
  EXPECT_THROW(indexAsValue(-1), std::runtime_error);
}

}  // namespace
}  // namespace orvane
