/*
 * Checks STLBasedDataSource, a forward cursor over a VariantRowSet it takes over by move: rows
 * equivalent under the set's ordering are kept once, in value order, and the current row is read
 * by index or name, directly or through a DataSourceNamedData view. moveNext advances to eof and
 * stays there; getRows copies up to a count of rows from the current one into a two-dimensional
 * column-by-row array and leaves the cursor after them; close leaves no row current.
 */
#include "analysis/datasource/stl_based_data_source.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "analysis/datasource/data_source_named_data.h"
#include "platform/oleaut/safe_array.h"

namespace orvane {
namespace {

// Compared whole with what fieldDescriptors returns, so each name and type must come back as
// given.
FieldDescriptors threeColumns() {
  return {{L"Name", FieldType::forText()},
          {L"Port", FieldType::forLong()},
          {L"Score", FieldType::forDouble()}};
}

// Rows (name, port, score) with names r0, r1 ... that sort in creation order.
VariantRowSet numberedRows(int count) {
  VariantRowSet rows;
  for (int i = 0; i < count; ++i)
    rows.insert({Variant(L"r" + std::to_wstring(i)), Variant(std::int32_t{i}), Variant(i * 0.5)});
  return rows;
}

// "Alpha " with 1 and "alpha" with 1.0 count as one row, case, trailing blank and number type
// being ignored, so three of the four rows remain, ordered by the second column: NULL, 0, 1.
TEST(STLBasedDataSource, StoresEquivalentRowsOnceInValueOrder) {
  VariantRowSet rows;
  rows.insert({Variant(L"Alpha "), Variant(std::int32_t{1})});
  rows.insert({Variant(L"alpha"), Variant(1.0)});
  rows.insert({Variant(L"alpha"), Variant(std::int32_t{0})});
  rows.insert({Variant(L"alpha"), Variant::null()});
  STLBasedDataSource source(std::move(rows), {{L"a", FieldType()}, {L"b", FieldType()}});
  EXPECT_TRUE(rows.empty()) << "the caller's set is taken over";

  std::vector<Variant> second;
  while (!source.atEof()) {
    second.push_back(source.getValueAt(1));
    source.moveNext(false);
  }
  ASSERT_EQ(second.size(), 3u);
  EXPECT_TRUE(second[0].isNull());
  EXPECT_EQ(second[1], Variant(std::int32_t{0}));
  // The first of two equivalent rows is the one kept.
  EXPECT_EQ(second[2], Variant(std::int32_t{1}));
}

TEST(STLBasedDataSource, ReadsColumnsByNameAndIndex) {
  STLBasedDataSource source(numberedRows(2), threeColumns());
  EXPECT_EQ(source.fieldCount(), 3);
  EXPECT_EQ(source.fieldName(1), L"Port");
  FieldDescriptors out;
  EXPECT_EQ(source.fieldDescriptors(out), threeColumns());
  // Column names are looked up ignoring case.
  EXPECT_EQ(source.getValue(L"PORT"), Variant(std::int32_t{0}));
  DataSourceNamedData named(source);
  EXPECT_EQ(named.getValue(L"name"), Variant(L"r0"));
  EXPECT_TRUE(source.moveNext(false));
  EXPECT_EQ(named.getValue(L"name"), Variant(L"r1")) << "the view follows the current row";
  // Even with the flag set, a move from the last row goes to eof.
  EXPECT_FALSE(source.moveNext(true)) << "the flag does not rewind";
  EXPECT_TRUE(source.atEof());
  EXPECT_FALSE(source.moveNext(false)) << "advancing at the end stays at the end";
}

TEST(STLBasedDataSource, RejectsUnknownColumnsAndBadIndices) {
  STLBasedDataSource source(numberedRows(1), threeColumns());
  try {
    source.getValue(L"Missing");
    FAIL() << "no exception";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "Column 'Missing' is unknown");
  }
  EXPECT_THROW(source.fieldName(3), std::runtime_error);
  EXPECT_THROW(source.fieldName(-1), std::runtime_error);
  EXPECT_THROW(source.getValueAt(3), std::runtime_error);
  // close ends the rows, as reaching the end would.
  source.close();
  EXPECT_TRUE(source.atEof());
  EXPECT_THROW(source.getValueAt(0), std::runtime_error) << "no row is current after close";
}

TEST(STLBasedDataSource, GetRowsLaysOutColumnByRowAndMovesPast) {
  STLBasedDataSource source(numberedRows(3), threeColumns());
  // Fetching 2 of 3 rows; data() keeps one row's three columns together, so row 1, column 0 sits
  // at 1 × 3 + 0 = 3.
  Variant block = source.getRows(2);
  ASSERT_EQ(block.vt(), VT_ARRAY | VT_VARIANT);
  const SafeArray& a = block.array();
  ASSERT_EQ(a.dimensions(), 2);
  EXPECT_EQ(a.lowerBound(1), 0);
  EXPECT_EQ(a.lowerBound(2), 0);
  EXPECT_EQ(a.elementCount(1), 3) << "first dimension is the column";
  EXPECT_EQ(a.elementCount(2), 2) << "second dimension is the row";
  EXPECT_EQ(a.at({0, 1}), Variant(L"r1"));
  EXPECT_EQ(a.at({1, 1}), Variant(std::int32_t{1}));
  // Row 0's score is 0 × 0.5.
  EXPECT_EQ(a.at({2, 0}), Variant(0.0));
  EXPECT_EQ(a.data()[1 * 3 + 0], Variant(L"r1"));
  ASSERT_FALSE(source.atEof());
  EXPECT_EQ(source.getValue(L"Name"), Variant(L"r2")) << "one row left current";
}

TEST(STLBasedDataSource, GetRowsPastTheEndReturnsWhatIsLeft) {
  struct Case {
    int rows;
    std::int32_t count;
    std::int64_t expectedRows;
    bool eofAfter;
  };
  // A count above what is left returns the rest and reaches eof; any negative count fetches
  // everything; 0 fetches nothing and stays put; with no rows the source is at eof from the start
  // and each fetch gives an empty three-column block.
  const Case cases[] = {
      {3, 5, 3, true}, {3, 2, 2, false}, {3, -1, 3, true},
      {3, -7, 3, true}, {3, 0, 0, false}, {0, -1, 0, true}, {0, 4, 0, true},
  };
  for (const Case& c : cases) {
    STLBasedDataSource source(numberedRows(c.rows), threeColumns());
    EXPECT_EQ(source.atEof(), c.rows == 0);
    Variant block = source.getRows(c.count);
    EXPECT_EQ(block.array().elementCount(1), 3);
    EXPECT_EQ(block.array().elementCount(2), c.expectedRows) << c.rows << " rows, fetch " << c.count;
    EXPECT_EQ(source.atEof(), c.eofAfter) << c.rows << " rows, fetch " << c.count;
  }
}

TEST(STLBasedDataSource, FetchesTheRestAfterReadingSomeRows) {
  STLBasedDataSource source(numberedRows(4), threeColumns());
  source.moveNext(false);
  Variant block = source.getRows(-1);
  ASSERT_EQ(block.array().elementCount(2), 3);
  EXPECT_EQ(block.array().at({0, 0}), Variant(L"r1"));
  EXPECT_EQ(block.array().at({0, 2}), Variant(L"r3"));
  EXPECT_TRUE(source.atEof());
  // At eof a further fetch still returns a block, with zero rows.
  EXPECT_EQ(source.getRows(-1).array().elementCount(2), 0);
}

}  // namespace
}  // namespace orvane
