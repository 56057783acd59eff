#include "platform/ado/sqlite_cell_rows.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cmath>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "platform/ado/sqlite_types.h"

namespace orvane::ado {
namespace {

// SQLite reads the bound rows by their address in the step, after the binding call: rows that
// die with the call's statement would be read dead, so only rows with a name bind.
template <class Rows>
concept BindableCellRows = requires(sqlite3_stmt* stmt, Rows&& rows) {
  bindCellRows(stmt, 1, std::forward<Rows>(rows));
};
static_assert(BindableCellRows<CellRows&> && BindableCellRows<const CellRows&>);
static_assert(!BindableCellRows<CellRows> && !BindableCellRows<const CellRows>);

class CellRowsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(sqlite3_open(":memory:", &db), SQLITE_OK);
    registerCellRows(db, 2);
    ASSERT_EQ(sqlite3_exec(db, "CREATE TABLE t (a INT, b TEXT)", nullptr, nullptr, nullptr), SQLITE_OK);
  }
  void TearDown() override { sqlite3_close(db); }

  // The rows a statement gives, each as "a|b"; an error's text when it fails.
  std::vector<std::string> rows(const std::string& sql) {
    sqlite3_stmt* stmt = nullptr;
    std::vector<std::string> out;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) return {sqlite3_errmsg(db)};
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
      std::string row;
      for (int i = 0; i < sqlite3_column_count(stmt); ++i) {
        const auto* text = sqlite3_column_text(stmt, i);
        row += (i ? "|" : "") + std::string(text ? reinterpret_cast<const char*>(text) : "NULL");
      }
      out.push_back(row);
    }
    if (rc != SQLITE_DONE) out = {sqlite3_errmsg(db)};
    sqlite3_finalize(stmt);
    return out;
  }

  sqlite3* db = nullptr;
};

TEST_F(CellRowsTest, AnInsertReadsTheRowsBoundToItAndTheValuesAfterThem) {
  CellValue cells[4];
  cells[0].setInteger(1), cells[1].text() = "one", cells[2].setReal(2.5);  // cells[3] NULL
  const CellValue* const given[] = {&cells[0], &cells[1], &cells[2], &cells[3]};
  EXPECT_EQ(selectCellRows(1, 1), "SELECT c0, ?2 FROM orvane_cell_rows_1(?1)");
  sqlite3_stmt* insert = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(db, ("INSERT INTO t (a, b) " + selectCellRows(2)).c_str(), -1, &insert, nullptr),
            SQLITE_OK);
  const CellRows block{given, 2, 2};
  bindCellRows(insert, 1, block);
  EXPECT_EQ(sqlite3_step(insert), SQLITE_DONE);
  sqlite3_finalize(insert);
  EXPECT_EQ(rows("SELECT a, b FROM t"), (std::vector<std::string>{"1|one", "2.5|NULL"}));
}

// A value read from the cell rows is stored as the same value bound to an INSERT ... VALUES:
// the same storage class and bits, whatever the column's declared type makes of it.
TEST_F(CellRowsTest, EachValueIsStoredAsTheSameValueBoundToAnInsert) {
  const char* const types[] = {"INT", "INTEGER", "FLOAT", "REAL", "DATETIME", "TEXT COLLATE NOCASE", "VARCHAR(250)",
                               "BIT", "NUMERIC", "BLOB", ""};
  std::vector<CellValue> values(16);
  values[1].setInteger(-7), values[2].setInteger(std::numeric_limits<std::int64_t>::min());
  values[3].setReal(3.0), values[4].setReal(-0.0), values[5].setReal(0.1), values[6].setReal(1e300);
  values[7].setReal(std::nan("")), values[8].setReal(-HUGE_VAL);
  values[9].text() = "12", values[10].text() = " 1.50", values[11].text() = "caf\xc3\xa9", values[12].text();
  values[13].text() = "1e999", values[14].bytes = std::string("\0\xff", 2), values[14].kind = CellValue::Kind::Bytes;
  values[15].text() = std::string("a\0b", 3);
  for (const char* type : types) {
    SCOPED_TRACE(type);
    for (const char* table : {"bound", "read"})
      ASSERT_EQ(sqlite3_exec(db, (std::string("DROP TABLE IF EXISTS ") + table + "; CREATE TABLE " + table + " (v " +
                                  type + ")").c_str(),
                             nullptr, nullptr, nullptr),
                SQLITE_OK);
    sqlite3_stmt* bound = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "INSERT INTO bound (v) VALUES (?)", -1, &bound, nullptr), SQLITE_OK);
    std::vector<const CellValue*> cells;
    for (const CellValue& value : values) {
      bindSqliteCell(bound, 1, value, true);
      EXPECT_EQ(sqlite3_step(bound), SQLITE_DONE);
      sqlite3_reset(bound);
      cells.push_back(&value);
    }
    sqlite3_finalize(bound);
    registerCellRows(db, 1);
    sqlite3_stmt* read = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, ("INSERT INTO read (v) " + selectCellRows(1)).c_str(), -1, &read, nullptr),
              SQLITE_OK);
    const CellRows block{cells.data(), 1, cells.size()};
    bindCellRows(read, 1, block);
    EXPECT_EQ(sqlite3_step(read), SQLITE_DONE);
    sqlite3_finalize(read);
    const std::string stored = "SELECT rowid, typeof(v), quote(v), printf('%!.17g', v), hex(v) FROM ";
    const std::vector<std::string> expected = rows(stored + "bound ORDER BY rowid");
    ASSERT_EQ(expected.size(), values.size());
    EXPECT_EQ(rows(stored + "read ORDER BY rowid"), expected);
  }
}

// No SQL text can make the pointer the rows come by: a statement from elsewhere (a script, a
// view or a trigger of a database file) reads no rows, or cannot name the table at all.
TEST_F(CellRowsTest, NoOtherStatementReadsRowsFromThem) {
  EXPECT_EQ(rows("SELECT count(*) FROM orvane_cell_rows_2('rows')"), (std::vector<std::string>{"0"}));
  EXPECT_EQ(rows("SELECT * FROM orvane_cell_rows_2").size(), 1u);  // an error: no plan without the rows
  EXPECT_NE(rows("SELECT * FROM orvane_cell_rows_2").at(0).find("no query solution"), std::string::npos);

  ASSERT_EQ(sqlite3_exec(db,
                         "CREATE VIEW v AS SELECT * FROM orvane_cell_rows_2(1);"
                         "CREATE TRIGGER copy AFTER INSERT ON t BEGIN "
                         "INSERT INTO t SELECT c0, c1 FROM orvane_cell_rows_2(1); END;",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
  EXPECT_NE(rows("SELECT * FROM v").at(0).find("unsafe use of virtual table"), std::string::npos);
  EXPECT_NE(rows("INSERT INTO t VALUES (1, 'x')").at(0).find("unsafe use of virtual table"), std::string::npos);
}

}  // namespace
}  // namespace orvane::ado
