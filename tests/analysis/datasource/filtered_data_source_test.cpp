/*
 * Tests FilteredDataSource, which wraps a DataSource and presents only the rows that pass a parsed
 * filter, up to a row limit. It also covers the row-by-row getRows block fetch of the DataSource
 * base, countFilteredRows with its stop signal, and RowValueCache. Most tests run over
 * CountingSource, whose moves counter shows how far the wrapped source was read, so a test can see
 * that a limit stops reading early. A stop can come through an INotificator passed in or a
 * StopRequestScope around the reading; it shows up as a stopped count or as a ComError carrying
 * E_ABORT.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "analysis/datasource/filtered_data_source.h"
#include "analysis/datasource/row_value_cache.h"
#include "analysis/datasource/stl_based_data_source.h"
#include "analysis/filter/filter_grammar.h"
#include "platform/oleaut/com_error.h"
#include "platform/oleaut/hresult.h"
#include "platform/oleaut/text_case.h"
#include "platform/oleaut/utf8.h"

namespace orvane {
namespace {

// Rows 1..n with columns Id (the number) and Proto ("tcp" for even, "udp" for odd rows); counts
// how often it is advanced, so tests see what a filtered source reads.
class CountingSource final : public DataSource {
 public:
  // Starts on row 1; atEof holds once current_ passes rows_, so a source of 0 rows is at its end
  // from construction.
  explicit CountingSource(int rows) : rows_(rows) {}

  FieldDescriptors& fieldDescriptors(FieldDescriptors& out) const override { return out; }
  bool atEof() const override { return current_ > rows_; }
  // Throws on a move at the end, so any wrapper that advances too far fails its test. The flag is
  // ignored, and the result tells whether a row is current after the move.
  bool moveNext(bool) override {
    if (atEof()) throw std::logic_error("advanced past its end");
    ++moves;
    ++current_;
    return !atEof();
  }
  std::int32_t fieldCount() const override { return 2; }
  std::wstring fieldName(std::int32_t index) const override {
    if (index == 0) return L"Id";
    if (index == 1) return L"Proto";
    throw std::runtime_error("Invalid index of column specified for CountingSource");
  }
  Variant getValue(const std::wstring& name) override {
    for (std::int32_t i = 0; i < 2; ++i)
      if (equalNoCase(name, fieldName(i))) return getValueAt(i);
    // throwUnknownColumn throws, which is why no return follows it.
    throwUnknownColumn(name);
  }
  Variant getValueAt(std::int32_t index) override {
    if (atEof()) throw std::logic_error("read past its end");
    if (index == 0) return Variant(current_);
    // Odd rows give "udp" and even rows "tcp": row 1 is udp, row 2 is tcp.
    if (index == 1) return Variant(current_ % 2 ? L"udp" : L"tcp");
    throw std::runtime_error("Invalid index of column specified for CountingSource");
  }
  // Closing puts the source at its end, so atEof holds afterwards.
  void close() override { current_ = rows_ + 1; }

  // Counts moveNext calls made before the end; reading 5 rows to their end makes 5 moves.
  int moves = 0;

 private:
  int rows_;
  int current_ = 1;
};

// A parse failure becomes an invalid_argument, so a mistyped case fails instead of running
// unfiltered.
EventFilterClausePtr filter(const wchar_t* text) {
  FilterParseResult r = parseFilterText(text, nullptr);
  if (!r.ok) throw std::invalid_argument("bad filter in test");
  return r.filter;
}

// The Id column (column 0) of a (column, row) block, checking its shape on the way.
std::vector<int> idsOf(const Variant& block, std::int64_t columns) {
  EXPECT_TRUE(block.isArray());
  const SafeArray& a = block.array();
  EXPECT_EQ(a.dimensions(), 2);
  EXPECT_EQ(a.elementCount(1), columns);
  std::vector<int> ids;
  // Dimension 1 holds the columns and dimension 2 the rows. Each row's Proto is checked against
  // the parity of its Id.
  for (std::int64_t r = 0; r < a.elementCount(2); ++r) {
    ids.push_back(a.at({0, r}).i4());
    EXPECT_EQ(a.at({1, r}).bstr(), ids.back() % 2 ? L"udp" : L"tcp") << "row " << r;
  }
  return ids;
}

std::vector<int> readIds(DataSource& source) {
  std::vector<int> ids;
  // Asks for "id" in lower case; this works because column names are matched ignoring case.
  for (; !source.atEof(); source.moveNext(false)) ids.push_back(source.getValue(L"id").i4());
  return ids;
}

TEST(FilteredDataSource, PresentsPassingRowsUpToTheLimit) {
  struct Case {
    const char* what;
    const wchar_t* filter;  // null: no filter
    std::int32_t limit;
    std::vector<int> ids;
    int moves;  // of the wrapped source
  };
  // Both -1 and 0 act as no limit. A limit of 1 leaves the wrapped source on passing row 2 after a
  // single move. Without a limit the source is read to its end, which is 6 moves even when nothing
  // passes.
  const Case cases[] = {
      {"no filter, no limit", nullptr, -1, {1, 2, 3, 4, 5, 6}, 6},
      {"filter", L"proto = 'TCP'", 0, {2, 4, 6}, 6},
      {"limit 1 reads no further", L"Proto = 'tcp'", 1, {2}, 1},
      {"limit 2", nullptr, 2, {1, 2}, 1},
      {"limit above the passing rows", L"id > 4", 5, {5, 6}, 6},
      {"nothing passes", L"id > 10", -1, {}, 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto inner = std::make_shared<CountingSource>(6);
    FilteredDataSource source(inner, c.filter ? filter(c.filter) : nullptr, c.limit);
    EXPECT_EQ(readIds(source), c.ids);
    EXPECT_EQ(inner->moves, c.moves);
    EXPECT_TRUE(source.atEof());
    // moveNext at the end returns false and does not reach the wrapped source, which would throw.
    EXPECT_FALSE(source.moveNext(false));  // at the end it stays there
  }
}

TEST(FilteredDataSource, ConstructorSkipsToFirstPassingRowAndFlagIsIgnored) {
  auto inner = std::make_shared<CountingSource>(6);
  FilteredDataSource source(inner, filter(L"id >= 4"), -1);
  // Construction already reads to the first passing row: rows 1 to 3 fail, so three moves leave it
  // on row 4.
  EXPECT_EQ(inner->moves, 3);
  EXPECT_EQ(source.getValueAt(0), Variant(4));
  // The flag is ignored: true still moves forward, to row 5.
  EXPECT_TRUE(source.moveNext(true));  // cannot go back: advances
  EXPECT_EQ(source.getValue(L"Id"), Variant(5));
}

// A source without a block fetch of its own gets one that reads row by row and leaves the
// source after the rows it returned.
TEST(DataSourceBlockFetch, ReadsUpToCountRowsAndMovesPastThem) {
  struct Case {
    std::int32_t count;
    std::vector<int> ids;
    bool atEnd;
  };
  // A count of -1 reads every remaining row and 0 reads none. A count past the rows left stops at
  // the end, while 2 rows leave the source on row 3, not at the end.
  const Case cases[] = {
      {-1, {1, 2, 3, 4, 5}, true}, {0, {}, false}, {2, {1, 2}, false},
      {5, {1, 2, 3, 4, 5}, true},  {9, {1, 2, 3, 4, 5}, true},
  };
  for (const Case& c : cases) {
    CountingSource source(5);
    EXPECT_EQ(idsOf(source.getRows(c.count), 2), c.ids) << c.count;
    EXPECT_EQ(source.atEof(), c.atEnd) << c.count;
  }
  CountingSource source(5);
  EXPECT_EQ(idsOf(source.getRows(2), 2), (std::vector<int>{1, 2}));
  // After a block the source stands on the row after the last one returned.
  EXPECT_EQ(source.getValue(L"Id"), Variant(3));
  EXPECT_EQ(idsOf(source.getRows(-1), 2), (std::vector<int>{3, 4, 5}));
  EXPECT_EQ(idsOf(source.getRows(-1), 2), std::vector<int>{});  // at the end: no rows
  // A fetch at the end returns no rows and makes no move, so 5 rows cost exactly 5 moves.
  EXPECT_EQ(source.moves, 5);  // never advanced past its end
}

TEST(FilteredDataSource, BlockFetchGivesTheRowsTheFilterAndLimitLetThrough) {
  FilteredDataSource all(std::make_shared<CountingSource>(7), filter(L"Proto = 'tcp'"), -1);
  EXPECT_EQ(idsOf(all.getRows(-1), 2), (std::vector<int>{2, 4, 6}));
  EXPECT_TRUE(all.atEof());
  // The udp rows are 1, 3, 5 and 7; the limit of 3 applies across both fetches, so the second
  // fetch returns only 5.
  FilteredDataSource limited(std::make_shared<CountingSource>(7), filter(L"Proto = 'udp'"), 3);
  EXPECT_EQ(idsOf(limited.getRows(2), 2), (std::vector<int>{1, 3}));
  EXPECT_EQ(idsOf(limited.getRows(-1), 2), (std::vector<int>{5}));
}

TEST(FilteredDataSource, PassesColumnsAndErrorsThrough) {
  auto inner = std::make_shared<CountingSource>(2);
  FilteredDataSource source(inner, nullptr, -1);
  EXPECT_EQ(source.fieldCount(), 2);
  EXPECT_EQ(source.fieldName(1), L"Proto");
  EXPECT_THROW(source.fieldName(2), std::runtime_error);
  EXPECT_THROW(source.getValue(L"nope"), std::runtime_error);
  try {
    // An unknown column in the filter fails at construction, named as it is written in the filter
    // text.
    FilteredDataSource unknown(std::make_shared<CountingSource>(2), filter(L"port = 1"), -1);
    FAIL();
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "Column 'port' is unknown");
  }
  // A null wrapped source is rejected with invalid_argument.
  EXPECT_THROW(FilteredDataSource(nullptr, nullptr, -1), std::invalid_argument);
  source.close();
  EXPECT_TRUE(source.atEof());
}

TEST(FilteredDataSource, WorksOverTheInMemorySource) {
  FieldDescriptors columns;
  columns.push_back(FieldDescriptor(L"name", FieldType()));
  columns.push_back(FieldDescriptor(L"n", FieldType()));
  VariantRowSet rows;
  rows.insert({Variant(L"b"), Variant(2)});
  rows.insert({Variant(L"a"), Variant(1)});
  rows.insert({Variant(L"c"), Variant::null()});
  // The filter also works over the in-memory source, and "NAME" below finds the column "name"
  // ignoring case.
  FilteredDataSource source(std::make_shared<STLBasedDataSource>(std::move(rows), columns),
                            filter(L"n < 2"), -1);
  std::vector<std::wstring> names;
  for (; !source.atEof(); source.moveNext(false)) names.push_back(source.getValue(L"NAME").bstr());
  EXPECT_EQ(names, (std::vector<std::wstring>{L"a", L"c"}));  // NULL orders below every value
}

class StopAfter final : public INotificator {
 public:
  explicit StopAfter(int questions) : left_(questions) {}
  // Answers false to the first questions, then true; the count drops on every call, hence mutable.
  // StopAfter(0) stops at the first question.
  bool isAborted() const override { return left_-- <= 0; }

 private:
  mutable int left_;
};

TEST(CountFilteredRows, CountsAndReportsAStopApartFromZero) {
  // The count takes ownership of the source; of 6 rows, the udp ones are 1, 3 and 5.
  FilteredRowCount count = countFilteredRows(std::make_unique<CountingSource>(6),
                                             filter(L"proto = 'udp'"), nullptr);
  EXPECT_EQ(count.rows, 3);
  EXPECT_FALSE(count.stopped);

  // An empty source gives 0 rows without being stopped, so stopped is what tells a stop apart from
  // a zero count.
  count = countFilteredRows(std::make_unique<CountingSource>(0), nullptr, nullptr);
  EXPECT_EQ(count.rows, 0);
  EXPECT_FALSE(count.stopped);

  StopAfter now(0);
  count = countFilteredRows(std::make_unique<CountingSource>(6), nullptr, &now);
  EXPECT_TRUE(count.stopped);

  // A filter that passes nothing is still stopped promptly: the question is asked per row.
  StopAfter later(3);
  // id < 0 passes none of 1000 rows, yet the stop that answers at the third question still ends
  // the count.
  count = countFilteredRows(std::make_unique<CountingSource>(1000), filter(L"id < 0"), &later);
  EXPECT_TRUE(count.stopped);

  StopFlagNotificator never;
  // This count runs to its end: id <> 3 passes 4 of 5 rows.
  count = countFilteredRows(std::make_unique<CountingSource>(5), filter(L"id <> 3"), &never);
  EXPECT_EQ(count.rows, 4);
  EXPECT_FALSE(count.stopped);
}

// A filter may pass no row of a long stretch: a run's stop around the reading ends it there,
// whether the stretch comes before the first passing row or after one.
TEST(FilteredDataSource, AStopAroundItEndsALongStretchOfFailingRows) {
  // A million failing rows makes a full read plain to see, against the bound of 10,000 moves
  // below.
  constexpr int kRows = 1'000'000;
  // "id < 0" fails every row before any passes; "id = 1" passes row 1 and then fails all the rest.
  for (const wchar_t* text : {L"id < 0", L"id = 1"}) {
    SCOPED_TRACE(orvane::toUtf8(text));
    auto inner = std::make_shared<CountingSource>(kRows);
    StopAfter third(2);
    // The scope puts the notificator in force for the reading inside it. StopAfter(2) stops at its
    // third question, which comes out as a ComError with E_ABORT, from the constructor or from
    // moveNext.
    const StopRequestScope run(&third);
    try {
      FilteredDataSource source(inner, filter(text), -1);
      while (!source.atEof()) source.moveNext(false);
      ADD_FAILURE() << "the filter read the whole source";
    } catch (const ComError& e) {
      EXPECT_EQ(e.hr(), E_ABORT);
    }
    EXPECT_GT(inner->moves, 0);
    EXPECT_LT(inner->moves, 10'000) << "the stop is asked every so many failing rows";
  }
}

TEST(RowValueCache, RegistersOncePerNameAndFetchesTheCurrentRow) {
  CountingSource source(3);
  RowValueCache cache;
  // Slots are numbered in order of registration; a name registered again, ignoring case, returns
  // its first slot.
  EXPECT_EQ(cache.registerColumn(source, L"Proto"), 0u);
  EXPECT_EQ(cache.registerColumn(source, L"ID"), 1u);
  EXPECT_EQ(cache.registerColumn(source, L"PROTO"), 0u);
  EXPECT_EQ(cache.size(), 2u);
  try {
    // An unknown column throws and adds no slot.
    cache.registerColumn(source, L"Port");
    FAIL();
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "DataSource does not contain column named Port");
  }
  EXPECT_EQ(cache.size(), 2u);
  // Values are empty until the first fetch.
  EXPECT_TRUE(cache.value(0).isEmpty());
  // fetch copies the current row's registered columns; the values stay the same until the next
  // fetch.
  cache.fetch(source);
  EXPECT_EQ(cache.value(0), Variant(L"udp"));
  EXPECT_EQ(cache.value(1), Variant(1));
  source.moveNext(false);
  cache.fetch(source);
  EXPECT_EQ(cache.value(0), Variant(L"tcp"));
  EXPECT_EQ(cache.value(1), Variant(2));
  EXPECT_THROW(cache.value(2), std::out_of_range);
  // columnIndexOf gives the source's own column index, 1 for Proto, not the cache's slot 0.
  EXPECT_EQ(columnIndexOf(source, L"proto"), 1);
}

}  // namespace
}  // namespace orvane
