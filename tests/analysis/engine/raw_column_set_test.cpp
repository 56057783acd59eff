/*
 * Tests RawColumnSet, which numbers the source fields that are not model columns and codes each
 * value of a column as a double. NULL in a numeric column becomes NaN. Text is coded as the index
 * of its entry in a per-column dictionary. decodeValue turns a code back into a Variant of the
 * type that the column's ADO type calls for, and copies of a set share their dictionaries.
 */
#include "analysis/engine/raw_column_set.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "analysis/base/model_columns.h"
#include "platform/oleaut/com_error.h"

namespace orvane {
namespace {

// Wraps an ADO type code in a FieldType; only the type code differs between the tests.
FieldType ofType(std::int32_t adoType) { return FieldType(adoType, 8, 0, 0, true); }

TEST(RawColumnSet, NumbersColumnsInCaseInsensitiveNameOrderAndSkipsModelColumns) {
  // "Model" is dropped because the model holds a column "MODEL" and the match ignores case. A, b
  // and c are then numbered 0 to 2 in that order.
  FieldDescriptors fields{{L"b", ofType(3)}, {L"A", ofType(3)}, {L"c", ofType(202)},
                          {L"Model", ofType(3)}};
  ModelColumns model;
  ColumnDefinition definition;
  definition.name = L"MODEL";
  model.push_back(definition);
  RawColumnSet set(fields, model);
  ASSERT_EQ(set.size(), 3);
  EXPECT_EQ(set.column(0).name, L"A");
  EXPECT_EQ(set.column(1).name, L"b");
  EXPECT_EQ(set.column(2).name, L"c");
  // Lookup by name ignores case as well.
  EXPECT_EQ(set.indexOf(L"B"), 1);
  EXPECT_EQ(set.column(2).index, 2);
  EXPECT_FALSE(set.contains(L"model"));
  EXPECT_EQ(set.indexOf(L"missing"), -1);
  EXPECT_THROW(set.column(3), std::out_of_range);

  // Parallel lists stop at the shorter one.
  RawColumnSet parallel({L"x", L"y", L"z"}, {ofType(3), ofType(5)});
  // Three names with two types give two columns, so "z" is dropped.
  EXPECT_EQ(parallel.size(), 2);
}

// Encoding then decoding gives the value back in the type the column's ADO type calls for.
TEST(RawColumnSet, RoundTripsPerColumnType) {
  struct Case {
    std::int32_t adoType;
    Variant in;
    Variant expected;
  };
  const Case cases[] = {
      {2, Variant(std::int16_t{-7}), Variant(std::int32_t{-7})},        // small integer
      {3, Variant(std::int32_t{2147483647}), Variant(std::int32_t{2147483647})},
      {3, Variant(std::int32_t{-2147483647 - 1}), Variant(std::int32_t{-2147483647 - 1})},
      {16, Variant::fromI1(-5), Variant(std::int32_t{-5})},             // tiny integer
      {17, Variant(std::uint8_t{200}), Variant(std::int32_t{200})},     // unsigned tiny
      {18, Variant(std::uint16_t{65535}), Variant(std::int32_t{65535})},
      // Unsigned 32-bit values above the int32 range neither wrap nor fail.
      {19, Variant(std::uint32_t{4294967295u}), Variant(std::uint32_t{4294967295u})},
      {19, Variant(std::uint32_t{2147483648u}), Variant(std::uint32_t{2147483648u})},
      {19, Variant(std::uint32_t{12}), Variant(std::int32_t{12})},
      {4, Variant(1.5f), Variant(1.5)},                                 // single -> double
      {5, Variant(-2.25), Variant(-2.25)},
      {7, Variant::fromDate(38000.5), Variant::fromDate(38000.5)},      // date
      {3, Variant::null(), Variant::null()},                            // NULL -> NaN -> NULL
      {7, Variant::null(), Variant::null()},
      {129, Variant(L"tcp"), Variant(L"tcp")},                          // text via dictionary
      {129, Variant::null(), Variant::null()},  // NULL in a text column is an entry too
      {6, Variant::fromCurrency(Currency{15000}), Variant::fromCurrency(Currency{15000})},
      {20, Variant(std::int64_t{1} << 40), Variant(std::int64_t{1} << 40)},  // big integer
  };
  // Each case gets a fresh set, so every text value here, NULL included, is coded 0.
  for (const Case& c : cases) {
    SCOPED_TRACE("ADO type " + std::to_string(c.adoType));
    RawColumnSet set({L"v"}, {ofType(c.adoType)});
    const double coded = set.encodeValue(0, c.in);
    const Variant back = set.decodeValue(0, coded);
    // Both the Variant type and the value must match, so an int16 input has to come back as int32.
    EXPECT_EQ(back.vt(), c.expected.vt());
    EXPECT_TRUE(back == c.expected);
  }
}

TEST(RawColumnSet, NumericNullIsNanAndTextValuesShareDictionaryEntries) {
  RawColumnSet set({L"n", L"t"}, {ofType(3), ofType(129)});
  EXPECT_TRUE(std::isnan(set.encodeValue(0, Variant::null())));
  // Text codes follow first appearance: "tcp" is 0 and "udp" is 1. "TCP " counts as "tcp", which
  // brings that entry to count 2, and NULL gets an entry of its own at 2.
  EXPECT_DOUBLE_EQ(set.encodeValue(1, Variant(L"tcp")), 0.0);
  EXPECT_DOUBLE_EQ(set.encodeValue(1, Variant(L"udp")), 1.0);
  EXPECT_DOUBLE_EQ(set.encodeValue(1, Variant(L"TCP ")), 0.0);  // same value
  EXPECT_DOUBLE_EQ(set.encodeValue(1, Variant::null()), 2.0);
  EXPECT_EQ(set.column(1).dictionary.entryAt(0).count, 2);

  // Copies share the dictionaries.
  RawColumnSet copy = set;
  // The copy adds "icmp" as 3 and the original's dictionary grows to four entries, so both use one
  // dictionary.
  EXPECT_DOUBLE_EQ(copy.encodeValue(1, Variant(L"icmp")), 3.0);
  EXPECT_EQ(set.column(1).dictionary.size(), 4);
}

// Values met again are coded without asking the dictionary: every form of every value must
// still get the code the dictionary gives it, whatever came before.
TEST(RawColumnSet, ValuesMetAgainKeepTheDictionarysCodeInEveryForm) {
  const std::vector<Variant> values = {
      Variant(L"tcp"),   Variant(L"TCP"),  Variant(L" tcp "), Variant(L"udp"), Variant(std::int32_t{5}),
      Variant(std::int64_t{5}), Variant(std::int16_t{5}), Variant(5.0), Variant(L"5"), Variant::null(),
      Variant::nullText(), Variant(L""), Variant(std::uint32_t{4000000000u}), Variant(std::int64_t{4000000000}),
      Variant::fromBool(true), Variant::fromI1(-1), Variant(std::int32_t{-1}), Variant(), Variant::fromDate(40176.5),
      Variant(40176.5), Variant(0.0), Variant(-0.0), Variant(std::nan("")), Variant(2.5f)};
  RawColumnSet set({L"t"}, {ofType(129)});
  // A separate ValueDictionary fed the same sequence gives the expected code for each value.
  ValueDictionary plain;
  // Three rounds, so the second and third meet every value again.
  for (int round = 0; round < 3; ++round)
    for (std::size_t i = 0; i < values.size(); ++i) {
      SCOPED_TRACE("round " + std::to_string(round) + ", value " + std::to_string(i));
      EXPECT_EQ(set.encodeValue(0, values[i]), static_cast<double>(plain.add(values[i])));
    }
  EXPECT_EQ(set.column(0).dictionary.size(), plain.size());
}

TEST(RawColumnSet, IntegerDecodingTestsRangeWithBothBounds) {
  RawColumnSet set({L"i", L"u"}, {ofType(3), ofType(19)});
  struct Case {
    std::int32_t column;
    double coded;
    Variant expected;
  };
  // Column 0 gives int32 only between both int32 bounds and keeps other codes as doubles. Column 1
  // decodes -1 as int32 and leaves 4294967296, above the unsigned 32-bit maximum, as a double.
  const Case cases[] = {
      {0, 2147483647.0, Variant(std::int32_t{2147483647})},
      {0, 2147483648.0, Variant(2147483648.0)},           // above: kept as double
      {0, -2147483648.0, Variant(std::int32_t{-2147483647 - 1})},
      {0, -2147483649.0, Variant(-2147483649.0)},         // below: kept as double
      {0, 1e300, Variant(1e300)},
      {0, 2.5, Variant(std::int32_t{2})},                  // half to even, as conversions do
      {1, 4294967296.0, Variant(4294967296.0)},            // beyond unsigned 32-bit
      {1, -1.0, Variant(std::int32_t{-1})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.coded);
    const Variant v = set.decodeValue(c.column, c.coded);
    EXPECT_EQ(v.vt(), c.expected.vt());
    EXPECT_TRUE(v == c.expected);
  }
}

TEST(RawColumnSet, BadValuesGiveClearErrors) {
  RawColumnSet set({L"n", L"t"}, {ofType(5), ofType(129)});
  try {
    // A text value in a double column fails with a COM type mismatch.
    set.encodeValue(0, Variant(L"not a number"));
    FAIL() << "no exception";
  } catch (const ComError& e) {
    EXPECT_EQ(e.hr(), DISP_E_TYPEMISMATCH);
  }
  // Decoding text needs a code that is an existing dictionary index. An empty dictionary, NaN and
  // a fractional code all throw out_of_range, and so does column index 2 of a two-column set.
  EXPECT_THROW(set.decodeValue(1, 0.0), std::out_of_range);  // empty dictionary
  set.encodeValue(1, Variant(L"x"));
  EXPECT_THROW(set.decodeValue(1, std::nan("")), std::out_of_range);
  EXPECT_THROW(set.decodeValue(1, 0.5), std::out_of_range);
  EXPECT_THROW(set.encodeValue(2, Variant(1.0)), std::out_of_range);
}

}  // namespace
}  // namespace orvane
