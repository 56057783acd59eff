/*
 * Checks that EventAccessor turns a compiled event's stored floats back into typed values.
 * Dictionary indices become dictionary entries, integer cells become 32-bit integers when they
 * fit, float cells stay floats and a type-0 column gives an empty Variant. Raw cells decode
 * through the raw column set. The fixture holds four model columns with a two-entry dictionary and
 * the raw columns Port and Action, and event() compiles one-row events from them. Other cases
 * cover bounds errors, the list accessor and the text dump.
 */
#include "analysis/engine/event_accessor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sstream>

#include "analysis/engine/compiled_event.h"
#include "analysis/engine/model_statistics.h"
#include "analysis/engine/raw_column_set.h"

namespace orvane {
namespace {

// Type 0 is used below for a column whose cells decode to an empty Variant.
ColumnDefinition definition(std::int32_t type, const wchar_t* name) {
  ColumnDefinition d;
  d.type = type;
  d.name = name;
  return d;
}

// Model columns: proto (discrete text), bytes (continuous integer), ratio (continuous float),
// fresh (type 0). Raw columns: Action (text, coded by dictionary) and Port (integer).
class EventAccessorTest : public ::testing::Test {
 protected:
  // statistics_ is built from columns_ in this list, so columns_ must stay declared first; the
  // dictionary then gives tcp index 0 and udp index 1, which the decode and dump cases rely on.
  EventAccessorTest()
      : columns_({definition(MiningDataType::kDiscreteText, L"proto"),
                  definition(MiningDataType::kContinuousInteger, L"bytes"),
                  definition(MiningDataType::kContinuousFloat, L"ratio"),
                  definition(0, L"fresh")}),
        statistics_(columns_),
        raw_({L"Port", L"Action"}, {FieldType::forLong(), FieldType::forText()}) {
    statistics_[0].dictionary.add(Variant(L"tcp"));
    statistics_[0].dictionary.add(Variant(L"udp"));
    // Raw positions are looked up by name, so the tests hold whatever position the set gives each
    // column.
    action_ = raw_.indexOf(L"Action");
    port_ = raw_.indexOf(L"Port");
  }

  // A one-row event with the given model values; raw Action "drop" and Port 8080.
  CompiledEvent event(float proto, float bytes, float ratio = 0.0f, float fresh = 7.0f) {
    // Passing nullptr for the compiled values leaves them reading 0, as the dump test shows.
    CompiledEvent e(4, raw_.size());
    EventRow row(4, raw_.size());
    row.values = {proto, bytes, ratio, fresh};
    row.rawValues[static_cast<std::size_t>(action_)] = raw_.encodeValue(action_, Variant(L"drop"));
    row.rawValues[static_cast<std::size_t>(port_)] = raw_.encodeValue(port_, Variant(8080));
    e.appendRow(row, nullptr);
    return e;
  }

  ModelColumns columns_;
  ModelStatistics statistics_;
  RawColumnSet raw_;
  std::int32_t action_ = -1;
  std::int32_t port_ = -1;
};

struct DecodeCase {
  const char* what;
  std::int32_t column;
  float stored;
  Variant expected;
};

TEST_F(EventAccessorTest, DecodesEachColumnKind) {
  // -2^31 is exact in a float and fits int32, so it decodes as an integer; 2^31, 3e9 and -3e9 fall
  // outside the int32 range and come back as the stored float.
  const DecodeCase cases[] = {
      {"discrete index 0", 0, 0.0f, Variant(L"tcp")},
      {"discrete index 1", 0, 1.0f, Variant(L"udp")},
      {"integer column", 1, 42.0f, Variant(std::int32_t{42})},
      {"negative integer", 1, -5.0f, Variant(std::int32_t{-5})},
      {"lowest 32-bit integer", 1, -2147483648.0f, Variant(std::int32_t{-2147483647 - 1})},
      {"2^31 stays a float", 1, 2147483648.0f, Variant(2147483648.0f)},
      {"3e9 stays a float", 1, 3.0e9f, Variant(3.0e9f)},
      {"below the range stays a float", 1, -3.0e9f, Variant(-3.0e9f)},
      {"float column", 2, 1.5f, Variant(1.5f)},
      {"fresh definition", 3, 7.0f, Variant()},
  };
  for (const DecodeCase& c : cases) {
    // Each case starts from an all-zero event and overwrites one cell, so no case leaks into the
    // next.
    CompiledEvent e = event(0.0f, 0.0f, 0.0f, 0.0f);
    e.values(0)[c.column] = c.stored;
    const EventAccessor accessor(e, statistics_, &raw_);
    EXPECT_EQ(accessor.value(0, c.column), c.expected) << c.what;
    // The store writes a dictionary's value from the dictionary itself, anything else by value.
    const Variant* known = accessor.dictionaryValue(0, c.column);
    // Only the discrete column 0 has a dictionary, so only it yields a pointer, and that entry
    // must equal the decoded value.
    EXPECT_EQ(known != nullptr, c.column == 0) << c.what;
    if (known != nullptr) {
      EXPECT_EQ(*known, c.expected) << c.what;
    }
  }
}

TEST_F(EventAccessorTest, DecodesRawColumns) {
  CompiledEvent e = event(0.0f, 1.0f);
  const EventAccessor accessor(e, statistics_, &raw_);
  EXPECT_EQ(accessor.rawValue(0, action_), Variant(L"drop"));
  EXPECT_EQ(accessor.rawValue(0, port_), Variant(std::int32_t{8080}));
  ASSERT_NE(accessor.rawDictionaryValue(0, action_), nullptr);
  EXPECT_EQ(*accessor.rawDictionaryValue(0, action_), Variant(L"drop"));
  EXPECT_EQ(accessor.rawDictionaryValue(0, port_), nullptr);
  // The accessor built above reads the cells at call time, so re-encoding Port as null afterwards
  // shows through.
  e.rawValues(0)[port_] = raw_.encodeValue(port_, Variant::null());
  EXPECT_TRUE(accessor.rawValue(0, port_).isNull());
}

TEST_F(EventAccessorTest, PositionsOutsideTheEventAreRefused) {
  const CompiledEvent e = event(0.0f, 1.0f);
  const EventAccessor accessor(e, statistics_, &raw_);
  EXPECT_EQ(accessor.rowCount(), 1);
  EXPECT_EQ(accessor.columnCount(), 4);
  EXPECT_EQ(accessor.rawColumnCount(), 2);
  EXPECT_THROW(accessor.value(1, 0), std::out_of_range);
  EXPECT_THROW(accessor.value(0, 4), std::out_of_range);
  EXPECT_THROW(accessor.value(-1, 0), std::out_of_range);
  EXPECT_THROW(accessor.rawValue(0, 2), std::out_of_range);
  // Without a raw column set every raw index is out of range, even 0.
  EXPECT_THROW(EventAccessor(e, statistics_, nullptr).rawValue(0, 0), std::out_of_range);
  EXPECT_THROW(accessor.dictionaryValue(1, 0), std::out_of_range);
  EXPECT_THROW(accessor.rawDictionaryValue(0, 2), std::out_of_range);
  EXPECT_THROW(EventAccessor(e, statistics_, nullptr).rawDictionaryValue(0, 0), std::out_of_range);
  EXPECT_EQ(accessor.columnName(2), L"ratio");
  EXPECT_THROW(accessor.columnName(4), std::out_of_range);
}

TEST_F(EventAccessorTest, CorruptDictionaryIndexIsAnError) {
  // 2 is one past the two-entry dictionary; -1, NaN and 1e20 name no entry either, and each must
  // throw.
  for (float bad : {2.0f, -1.0f, std::numeric_limits<float>::quiet_NaN(), 1.0e20f}) {
    const CompiledEvent e = event(bad, 0.0f);
    EXPECT_THROW(EventAccessor(e, statistics_, &raw_).value(0, 0), std::out_of_range) << bad;
    EXPECT_THROW(EventAccessor(e, statistics_, &raw_).dictionaryValue(0, 0), std::out_of_range) << bad;
  }
}

TEST_F(EventAccessorTest, ListAccessorGivesOneAccessorPerEvent) {
  CompiledEventList list;
  list.push_back(event(0.0f, 10.0f));
  list.push_back(event(1.0f, 20.0f));
  const EventListAccessor accessor(list, statistics_, &raw_);
  ASSERT_EQ(accessor.size(), 2);
  EXPECT_EQ(accessor.event(1).value(0, 0), Variant(L"udp"));
  EXPECT_EQ(accessor.event(0).value(0, 1), Variant(std::int32_t{10}));
  EXPECT_THROW(accessor.event(2), std::out_of_range);
}

TEST_F(EventAccessorTest, DumpWritesDecodedStoredAndCompiledValues) {
  CompiledEvent e = event(1.0f, 42.0f, 0.25f, 3.0f);
  e.compiledValues(0)[0] = 0.5f;
  EventRow second(4, raw_.size());
  second.values = {0.0f, 7.0f, 1.5f, 0.0f};
  second.rawValues[static_cast<std::size_t>(action_)] = raw_.encodeValue(action_, Variant(L"drop"));
  // A NaN raw cell is written as NULL with its stored value shown as nan.
  second.rawValues[static_cast<std::size_t>(port_)] = std::nan("");
  e.appendRow(second, nullptr);

  std::wostringstream out;
  // Model cells print as [decoded](stored,compiled) and raw cells as [decoded](stored). Row one
  // decodes udp from index 1 with the 0.5 compiled value set above, and the type-0 column prints
  // an empty decoded value.
  writeEventDump(out, EventAccessor(e, statistics_, &raw_));
  // Raw columns follow in name order: Action (dictionary index 0), then Port.
  EXPECT_EQ(out.str(),
            L"{\n"
            L"\t{[udp](1,0.5), [42](42,0), [0.25](0.25,0), [](3,0), [drop](0), [8080](8080)}\n"
            L"\t{[tcp](0,0), [7](7,0), [1.5](1.5,0), [](0,0), [drop](0), [NULL](nan)}\n"
            L"}");
}

}  // namespace
}  // namespace orvane
