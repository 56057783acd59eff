// The interface between the ADO-like objects (Connection, Recordset, Command, Catalog) and the
// database engines behind them: SQLite (Jet connection strings and the system's own
// databases), ODBC (SQL Server, MySQL, Oracle) and text files read through Schema.ini.
//
// A Backend is one open session of one engine. Statements it runs give RowCursors that read
// rows one at a time. Every failure is a ComError carrying the engine's message (never a
// password: back ends scrub secrets from driver texts).
//
// Thread rules: a backend and its cursors are used by one thread at a time. A cursor must not
// outlive the backend that made it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/ado/cell_value.h"
#include "platform/oleaut/safe_array.h"
#include "platform/oleaut/variant.h"

namespace orvane::ado {

// One column of a result or of a table, in ADO terms.
struct ColumnInfo {
  std::wstring name;
  std::int32_t type = 0;         // DataType
  std::int32_t definedSize = 0;  // characters for text, bytes for the rest
  std::uint8_t precision = 0;
  std::uint8_t scale = 0;
  bool nullable = true;
  bool autoIncrement = false;
  // A column without a declared type (an expression, an aggregate, a compound select's): each
  // value comes as what it is stored as (an integer as a number whatever came before it), and
  // the column's type is one every value it gave reads back as itself through (widenColumnByValue).
  bool typedByValues = false;
};

// The type of a column typedByValues after one more of its values: one that every value the
// column gave so far reads back as itself through, a Save and an Open included. Integers alone
// are adInteger, with one beyond 32 bits adBigInt, with a double adDouble; a text among them (or
// bytes among other kinds) makes the column text; bytes alone are adLongVarBinary. typed: whether
// an earlier value set the type (until one does the column is text). NULL or EMPTY changes nothing.
void widenColumnByValue(ColumnInfo& column, const Variant& value, bool typed);

struct TableInfo {
  std::wstring name;
  std::wstring type;  // "TABLE", "VIEW" or "SYSTEM TABLE"
};

// The rows of one executed statement, read forward once.
class RowCursor {
 public:
  virtual ~RowCursor() = default;
  // The result's columns, known from construction on.
  virtual const std::vector<ColumnInfo>& columns() const = 0;
  // Fills row with the next row's values (one per column) and returns true; false at the
  // end, leaving row unspecified. Failures throw ComError.
  virtual bool next(std::vector<Variant>& row) = 0;

  // Where the rows of a SELECT can be changed: every column comes from one table and one of
  // them holds the row key that Backend::updateRow takes. Empty table and -1 otherwise.
  struct KeyedTable {
    std::wstring table;
    int keyColumn = -1;
  };
  virtual KeyedTable keyedTable() const { return {}; }
};

// Rows already in memory (schema rowsets, static cursors).
class MemoryCursor final : public RowCursor {
 public:
  MemoryCursor(std::vector<ColumnInfo> columns, std::vector<std::vector<Variant>> rows)
      : columns_(std::move(columns)), rows_(std::move(rows)) {}
  const std::vector<ColumnInfo>& columns() const override { return columns_; }
  bool next(std::vector<Variant>& row) override {
    if (at_ >= rows_.size()) return false;
    row = rows_[at_++];
    return true;
  }

 private:
  std::vector<ColumnInfo> columns_;
  std::vector<std::vector<Variant>> rows_;
  std::size_t at_ = 0;
};

// An INSERT of one table and list of columns, prepared once and run for row after row.
// Thread rules: those of the back end that made it, which it must not outlive.
class PreparedAppend {
 public:
  virtual ~PreparedAppend() = default;
  // Inserts rows rows in order, *cells[r * n + i] into the i-th of the n columns named at
  // preparing and not fixed for row r (the fixed ones get their values, the columns not named
  // their defaults), and returns the last one's key as
  // Backend::appendRow does. The cells are only read. Failures throw ComError; nothing of the
  // rows is kept then (engines that insert row by row keep the rows before the failing one).
  virtual Variant append(const CellValue* const* cells, std::size_t rows) = 0;
};

class Backend {
 public:
  virtual ~Backend() = default;

  // Runs one statement with its '?' parameters bound in order. Returns the rows when the
  // statement yields a result (a SELECT), nullptr otherwise; affected receives the number of
  // rows changed (0 for a SELECT). Statements are in the connection's own dialect, except
  // that the SQLite and text back ends accept the Jet SQL the system writes.
  virtual std::unique_ptr<RowCursor> execute(const std::wstring& sql,
                                             const std::vector<Variant>& params,
                                             std::int64_t* affected) = 0;

  // The rows of a whole table, for a recordset that may change them: when withKey is set
  // and the engine has row keys, the first column is a hidden key (named by rowKeyName())
  // that updateRow takes. A table that does not exist throws ComError.
  virtual std::unique_ptr<RowCursor> openTable(const std::wstring& table, bool withKey) = 0;
  // Name of the hidden key column of openTable, or "" when the engine has none.
  virtual std::wstring rowKeyName() const { return {}; }

  // Inserts one row (the named columns get the values, the others their defaults) and
  // returns the stored row as openTable(table, true) would read it, identity values
  // included. Engines that cannot read the row back return the key as EMPTY and the other
  // columns as given.
  virtual std::vector<Variant> insertRow(const std::wstring& table,
                                         const std::vector<std::wstring>& names,
                                         const std::vector<Variant>& values) = 0;
  // Inserts one row as insertRow does but reads nothing back (writing many rows needs none
  // of them again): returns the new row's key, EMPTY when the engine has no row keys.
  virtual Variant appendRow(const std::wstring& table, const std::vector<std::wstring>& names,
                            const std::vector<Variant>& values) {
    std::vector<Variant> row = insertRow(table, names, values);
    return row.empty() ? Variant() : row.front();
  }
  // appendRow for many rows of the same columns: engines that keep prepared statements bind
  // the cells straight into one; the others run appendRow with the cells as Variants. The last
  // fixed.size() names take the values of fixed in every row; the cells give the others.
  virtual std::unique_ptr<PreparedAppend> prepareAppend(const std::wstring& table,
                                                        const std::vector<std::wstring>& names,
                                                        const std::vector<CellValue>& fixed = {});
  // The row with that key as openTable(table, true) reads it. Engines without row keys throw
  // ComError adErrFeatureNotAvailable; a key that names no row throws ComError.
  virtual std::vector<Variant> readRow(const std::wstring& table, const Variant& key);
  // The column of the table whose value is the row key itself (an identity that is the
  // engine's row key), so that it is known without reading a row back; "" when none.
  virtual std::wstring rowKeyColumn(const std::wstring& /*table*/) { return {}; }
  // A column of the table whose ascending order is the order its rows were written in: the
  // engine's row number, or its one identity (auto-increment) column; "" when the table has
  // none (a key, of one column or more, says nothing of that order). Asking costs no scan of
  // the rows.
  virtual std::wstring writtenOrderColumn(const std::wstring& table);
  // Changes the named columns of the row with that key. Engines without row keys throw
  // ComError adErrFeatureNotAvailable.
  virtual void updateRow(const std::wstring& table, const Variant& key,
                         const std::vector<std::wstring>& names,
                         const std::vector<Variant>& values) = 0;

  virtual std::vector<TableInfo> tables() = 0;
  // The columns of a table in order; a table that does not exist throws ComError.
  virtual std::vector<ColumnInfo> tableColumns(const std::wstring& table) = 0;
  // Creates a table from column definitions (as a catalog does).
  virtual void createTable(const std::wstring& table, const std::vector<ColumnInfo>& columns) = 0;
  virtual void renameTable(const std::wstring& from, const std::wstring& to) = 0;

  // The identifier quoted and escaped for this engine's SQL.
  virtual std::wstring quoteIdentifier(const std::wstring& name) const = 0;
  // Seconds a statement may run (0: no limit).
  virtual void setCommandTimeout(std::int32_t seconds) = 0;
  // How many worker threads a large sort of this session may use beside the statement's own;
  // returns the number allowed before. Engines that sort elsewhere ignore it and return 0.
  // Rows whose sort keys are equal then come in no fixed order: only for statements whose
  // orders are total (sort_workers.h).
  virtual int allowSortWorkers(int workers) {
    (void)workers;
    return 0;
  }
};

}  // namespace orvane::ado
