#include "platform/ado/row_appender.h"

#include <gtest/gtest.h>

#include "platform/ado/catalog.h"
#include "platform/oleaut/safe_array.h"
#include "platform/ado/recordset.h"
#include "platform/oleaut/com_error.h"
#include "tests/platform/ado/ado_test_support.h"

namespace orvane::ado {
namespace {

class RowAppenderTest : public testing::TempFolder {
 protected:
  void SetUp() override {
    TempFolder::SetUp();
    connection = newDatabase("db.mdb");
    connection->execute(
        L"create table t (id int identity, n int, x float, s varchar(50), d datetime, "
        L"tag varchar(10) default 'none' not null, CONSTRAINT [t_PrimaryKey] PRIMARY KEY (id))");
  }
  // Each row's columns as "storage class:value" (typeof and the text SQLite gives).
  std::vector<std::wstring> stored(const std::wstring& columns) {
    std::vector<std::wstring> out;
    auto rs = connection->execute(L"select " + columns + L" as r from t order by id");
    while (rs && !rs->eof()) {
      out.push_back(rs->value(L"r").isNull() ? L"NULL" : rs->value(L"r").bstr());
      rs->moveNext();
    }
    return out;
  }
  ComPtr<Connection> connection;
};

TEST_F(RowAppenderTest, StoresEachKindOfValueAndGivesUnsetColumnsTheirDefaults) {
  RowAppender rows(connection, L"t", {L"N", L"x", L"s", L"d"});
  rows.setInteger(0, 7);
  rows.setDouble(1, 0.25);
  rows.setText(2, L"caf\u00e9");
  rows.setText(3, L"1/6/2004");  // a date column reads a date text as a date
  EXPECT_EQ(rows.append(), Variant(std::int64_t{1}));
  rows.setValue(0, Variant::fromBool(true));
  rows.setValue(2, Variant(std::int64_t{1} << 40));
  rows.setText(3, L"not a date");
  EXPECT_EQ(rows.append(), Variant(std::int64_t{2}));
  rows.setNull(0);
  rows.text(2) = "utf-8 \xc3\xa9";
  rows.setValue(3, Variant::fromDate(37992.5));
  EXPECT_EQ(rows.append(), Variant(std::int64_t{3}));
  EXPECT_EQ(rows.append(), Variant(std::int64_t{4}));  // nothing set: every column's default

  EXPECT_EQ(stored(L"typeof(n) || ':' || coalesce(n, '')"),
            (std::vector<std::wstring>{L"integer:7", L"integer:-1", L"null:", L"null:"}));
  EXPECT_EQ(stored(L"typeof(x) || ':' || coalesce(x, '')"),
            (std::vector<std::wstring>{L"real:0.25", L"null:", L"null:", L"null:"}));
  // The columns' affinities apply as to any INSERT: a number in a text column becomes text, a
  // whole date a whole number.
  EXPECT_EQ(stored(L"typeof(s) || ':' || coalesce(s, '')"),
            (std::vector<std::wstring>{L"text:caf\u00e9", L"text:1099511627776", L"text:utf-8 \u00e9", L"null:"}));
  EXPECT_EQ(stored(L"typeof(d) || ':' || coalesce(d, '')"),
            (std::vector<std::wstring>{L"integer:37992", L"text:not a date", L"real:37992.5", L"null:"}));
  EXPECT_EQ(stored(L"tag"), (std::vector<std::wstring>{L"none", L"none", L"none", L"none"}));
}

TEST_F(RowAppenderTest, RowsOfShapesThatComeBackGoThroughTheStatementOfTheirColumns) {
  RowAppender rows(connection, L"t", {L"n", L"x", L"s"});
  const auto add = [&](std::initializer_list<std::size_t> columns, std::int64_t value) {
    for (std::size_t c : columns) c == 2 ? rows.setText(c, std::to_wstring(value)) : rows.setInteger(c, value);
    rows.append();
  };
  add({0}, 1);
  add({1}, 2);
  add({0}, 3);
  add({0, 1, 2}, 4);
  add({1}, 5);
  add({2}, 6);
  add({0, 1, 2}, 7);
  EXPECT_EQ(stored(L"coalesce(n, '-') || '/' || coalesce(x, '-') || '/' || coalesce(s, '-')"),
            (std::vector<std::wstring>{L"1/-/-", L"-/2.0/-", L"3/-/-", L"4/4.0/4", L"-/5.0/-", L"-/-/6", L"7/7.0/7"}));
}

TEST_F(RowAppenderTest, AFailedRowKeepsItsValuesUntilMendedOrCleared) {
  RowAppender rows(connection, L"t", {L"n", L"tag"});
  rows.setInteger(0, 1);
  rows.setNull(1);  // NOT NULL
  EXPECT_THROW(rows.append(), ComError);
  rows.setText(1, L"mended");
  rows.append();
  rows.setInteger(0, 2);
  rows.setNull(1);
  EXPECT_THROW(rows.append(), ComError);
  rows.clear();
  rows.setInteger(0, 3);
  rows.append();
  EXPECT_EQ(stored(L"n || '/' || tag"), (std::vector<std::wstring>{L"1/mended", L"3/none"}));
}

// Rows appended together (one statement step for each run of rows with the same columns) are
// stored as rows appended one by one: every kind of value, the columns' affinities, NULLs,
// defaults, and keys that follow each other.
TEST_F(RowAppenderTest, RowsAppendedTogetherAreStoredAsRowsAppendedOneByOne) {
  connection->execute(
      L"create table u (id int identity, n int, x float, s varchar(50), d datetime, "
      L"tag varchar(10) default 'none' not null, CONSTRAINT [u_PrimaryKey] PRIMARY KEY (id))");
  const auto fill = [](const RowAppender& rows, RowCells& row, int kind) {
    rows.shape(row);
    switch (kind) {
      case 0:
        row.setInteger(0, 7), row.setDouble(1, 0.25), rows.setText(row, 2, L"caf\u00e9");
        rows.setText(row, 3, L"1/6/2004");
        break;
      case 1:
        rows.setValue(row, 0, Variant::fromBool(true)), rows.setValue(row, 2, Variant(std::int64_t{1} << 40));
        rows.setText(row, 3, L"not a date");
        break;
      case 2:
        row.setNull(0), row.text(2) = "utf-8 \xc3\xa9", rows.setValue(row, 3, Variant::fromDate(37992.5));
        break;
      case 3: break;  // every column's default
      case 4: {
        SafeArray bytes = SafeArray::vector(2, VT_UI1);
        bytes.data()[0] = Variant(std::uint8_t{0});
        bytes.data()[1] = Variant(std::uint8_t{0xff});
        row.setDouble(1, 3.0), rows.setValue(row, 2, Variant::fromArray(std::move(bytes)));
        break;
      }
      case 5: row.setInteger(0, -(std::int64_t{1} << 62)), row.setDouble(1, -0.0), row.setNull(3); break;
      case 6: row.setDouble(1, 1e300), row.text(2); break;
    }
  };
  const std::vector<int> kinds = {0, 0, 1, 2, 3, 3, 3, 4, 5, 6, 6, 0};
  RowAppender one(connection, L"t", {L"n", L"x", L"s", L"d"});
  RowAppender together(connection, L"u", {L"n", L"x", L"s", L"d"});
  std::vector<RowCells> rows(kinds.size());
  std::vector<RowCells*> all;
  for (std::size_t i = 0; i < kinds.size(); ++i) {
    RowCells row;
    fill(one, row, kinds[i]);
    EXPECT_EQ(one.append(row), Variant(static_cast<std::int64_t>(i + 1)));
    fill(together, rows[i], kinds[i]);
    all.push_back(&rows[i]);
  }
  EXPECT_EQ(together.append(all.data(), all.size()), Variant(static_cast<std::int64_t>(kinds.size())));

  const auto dump = [&](const std::wstring& table) {
    std::vector<std::wstring> out;
    auto rs = connection->execute(L"select id || ':' || typeof(n) || ':' || quote(n) || '|' || typeof(x) || ':' || "
                                  L"quote(x) || '|' || typeof(s) || ':' || quote(s) || '|' || typeof(d) || ':' || "
                                  L"quote(d) || '|' || tag as r from " + table + L" order by id");
    while (rs && !rs->eof()) {
      out.push_back(rs->value(L"r").bstr());
      rs->moveNext();
    }
    return out;
  };
  const std::vector<std::wstring> stored = dump(L"t");
  ASSERT_EQ(stored.size(), kinds.size());
  EXPECT_EQ(dump(L"u"), stored);
  EXPECT_EQ(stored[7], L"8:null:NULL|real:3.0|blob:X'00FF'|null:NULL|none");  // bytes stay bytes in a text column
}

// A fixed value goes to every row that does not set its column, one by one or together, in
// place of the table's default; a row's own value, NULL too, wins.
TEST_F(RowAppenderTest, AFixedValueGoesToEveryRowThatDoesNotSetItsColumn) {
  RowAppender rows(connection, L"t", {L"n", L"x", L"s"});
  CellValue half;
  half.setReal(0.5);
  rows.fix(1, half);
  CellValue empty;
  empty.text();
  rows.fix(2, empty);
  rows.setInteger(0, 1);
  rows.append();
  rows.setDouble(1, 2.0);
  rows.append();
  RowCells a, b;
  rows.shape(a);
  rows.shape(b);
  a.setInteger(0, 3);
  b.setInteger(0, 4);
  b.setNull(2);
  RowCells* const both[] = {&a, &b};
  rows.append(both, 2);
  // Rows that set no column of their own are rows of the fixed values alone, each of them.
  rows.append();
  rows.shape(a);
  rows.shape(b);
  EXPECT_EQ(rows.append(both, 2), Variant(std::int64_t{7}));
  EXPECT_EQ(stored(L"quote(n) || '/' || quote(x) || '/' || quote(s) || '/' || tag"),
            (std::vector<std::wstring>{L"1/0.5/''/none", L"NULL/2.0/''/none", L"3/0.5/''/none", L"4/0.5/NULL/none",
                                       L"NULL/0.5/''/none", L"NULL/0.5/''/none", L"NULL/0.5/''/none"}));
}

// Columns given in another order than the table's, a fixed one among them, land in their own
// columns, in a table whose key the engine makes (one by one and together, the keys following
// each other) as in one without a key column and one whose key column is given.
TEST_F(RowAppenderTest, ColumnsGivenInAnyOrderLandInTheirOwnColumns) {
  connection->execute(L"create table plain (a int, b varchar(10), c float)");
  connection->execute(L"create table keyed (k int, a int, b varchar(10), CONSTRAINT [keyed_PrimaryKey] PRIMARY KEY (k))");
  CellValue fixed;
  fixed.text() = "fixed";
  RowAppender t(connection, L"t", {L"tag", L"d", L"s", L"x", L"n"});
  t.fix(2, fixed);
  RowAppender plain(connection, L"plain", {L"c", L"a", L"b"});
  RowAppender keyed(connection, L"keyed", {L"b", L"k", L"a"});
  std::vector<RowCells> rows(3);
  std::vector<RowCells*> all;
  for (int i = 0; i < 3; ++i) {
    t.setText(0, L"tag" + std::to_wstring(i)), t.setDouble(1, 37992.5 + i), t.setDouble(3, 0.5 * i), t.setInteger(4, i);
    EXPECT_EQ(t.append(), Variant(std::int64_t{i + 1}));
    plain.setDouble(0, 1.5 * i), plain.setInteger(1, i), plain.setText(2, L"p" + std::to_wstring(i));
    plain.append();
    keyed.shape(rows[i]);
    keyed.setText(rows[i], 0, L"k" + std::to_wstring(i)), rows[i].setInteger(1, 10 * (i + 1)), rows[i].setInteger(2, i);
    all.push_back(&rows[i]);
  }
  EXPECT_EQ(keyed.append(all.data(), all.size()), Variant(std::int64_t{3}));  // its own row key, not k
  t.append();  // nothing set: a row of the fixed value alone, the others their defaults
  EXPECT_EQ(stored(L"id || '|' || quote(n) || '|' || quote(x) || '|' || quote(s) || '|' || quote(d) || '|' || tag"),
            (std::vector<std::wstring>{L"1|0|0.0|'fixed'|37992.5|tag0", L"2|1|0.5|'fixed'|37993.5|tag1",
                                       L"3|2|1.0|'fixed'|37994.5|tag2", L"4|NULL|NULL|'fixed'|NULL|none"}));
  const auto dump = [&](const std::wstring& sql) {
    std::vector<std::wstring> out;
    for (auto rs = connection->execute(sql); rs && !rs->eof(); rs->moveNext()) out.push_back(rs->value(L"r").bstr());
    return out;
  };
  EXPECT_EQ(dump(L"select rowid || '|' || a || '|' || b || '|' || quote(c) as r from plain order by rowid"),
            (std::vector<std::wstring>{L"1|0|p0|0.0", L"2|1|p1|1.5", L"3|2|p2|3.0"}));
  EXPECT_EQ(dump(L"select k || '|' || a || '|' || b as r from keyed order by k"),
            (std::vector<std::wstring>{L"10|0|k0", L"20|1|k1", L"30|2|k2"}));
}

// A statement step that fails keeps none of its rows; the rows keep their values, to be
// mended and appended again.
TEST_F(RowAppenderTest, AFailedStepOfRowsAppendedTogetherKeepsNoneOfThem) {
  RowAppender rows(connection, L"t", {L"n", L"tag"});
  std::vector<RowCells> cells(4);
  for (std::size_t i = 0; i < cells.size(); ++i) {
    rows.shape(cells[i]);
    cells[i].setInteger(0, static_cast<std::int64_t>(i));
    if (i > 0) cells[i].text(1) = "given";
  }
  cells[2].setNull(1);  // NOT NULL
  RowCells* const all[] = {&cells[0], &cells[1], &cells[2], &cells[3]};
  EXPECT_THROW(rows.append(all, 4), ComError);
  EXPECT_EQ(stored(L"n || '/' || tag"), (std::vector<std::wstring>{L"0/none"}));  // the step before
  cells[2].text(1) = "mended";
  EXPECT_EQ(rows.append(all + 1, 3), Variant(std::int64_t{4}));
  EXPECT_EQ(stored(L"n || '/' || tag"), (std::vector<std::wstring>{L"0/none", L"1/given", L"2/mended", L"3/given"}));
}

TEST_F(RowAppenderTest, RefusesWhatItCannotWriteAndFollowsTheConnection) {
  EXPECT_THROW(RowAppender(connection, L"t", {L"n", L"no such column"}), ComError);
  EXPECT_THROW(RowAppender(connection, L"missing", {L"n"}), ComError);
  RowAppender rows(connection, L"t", {L"n"});
  EXPECT_THROW(rows.setValue(0, Variant::fromArray(SafeArray::vector(1))), ComError);
  rows.setInteger(0, 1);
  rows.append();
  connection->close();
  rows.setInteger(0, 2);
  try {
    rows.append();
    ADD_FAILURE() << "appended on a closed connection";
  } catch (const ComError& e) {
    EXPECT_EQ(e.hr(), adErrObjectClosed);
  }
  connection->open(jet("db.mdb"));
  rows.append();  // prepared again on the new session
  EXPECT_EQ(stored(L"n || ''"), (std::vector<std::wstring>{L"1", L"2"}));
}

}  // namespace
}  // namespace orvane::ado
