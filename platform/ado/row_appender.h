// RowAppender: adds many rows to one table of an open connection, as a forward-only
// recordset's AddNew and Update do, without a row object: values are set by column position
// (numbers as numbers, texts encoded to UTF-8 once, Variants as a Field takes them) and rows
// are inserted by a statement prepared once per set of columns given, many rows appended
// together by one step of it. Nothing of a row is kept after append(), so any number of rows
// takes the same memory.
//
// Values are stored exactly as Field::setValue and Recordset::update would store them: a
// text set into a date column is stored as a date when it reads as one; columns not set get
// their defaults.
//
// Failures are ComError: a closed connection (adErrObjectClosed), a missing table (the
// engine's error) or column (adErrItemNotFound) at construction; a value that cannot be
// stored (setValue, DISP_E_TYPEMISMATCH) or the engine's error at append.
// Rows may also be set on one thread and appended on another: takeRow() moves the row set so
// far out, append(row) inserts such a row.
//
// Lifetime: keeps its connection alive; if the connection is closed and opened again, the
// statements are prepared again. Thread rules: one thread at a time, as the connection; but
// setting and taking rows (set*, text, takeRow, clear) may run on one thread while another
// appends taken rows with append(row), as the two touch nothing in common.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/ado/cell_value.h"
#include "platform/ado/connection.h"

namespace orvane::ado {

// The values of one row, column by column, with the columns that were set (a byte a column:
// a row's statement is found by comparing them as one block).
struct RowCells {
  std::vector<CellValue> cells;
  std::vector<std::uint8_t> set;
  std::size_t setCount = 0;
  // The first 64 columns of set as bits: rows of up to 64 columns compare by them alone,
  // without reading set, which lies elsewhere in memory (often another core's).
  std::uint64_t firstSet = 0;

  // The cell at that position, counted as set.
  CellValue& mark(std::size_t column) {
    if (set[column] == 0) {
      set[column] = 1, ++setCount;
      if (column < 64) firstSet |= std::uint64_t{1} << column;
    }
    return cells[column];
  }
  // True when both rows have the same columns set.
  bool sameColumns(const RowCells& other) const {
    return setCount == other.setCount && firstSet == other.firstSet && set.size() == other.set.size() &&
           (set.size() <= 64 || std::equal(set.begin() + 64, set.end(), other.set.begin() + 64));
  }
  void setNull(std::size_t column) { mark(column).setNull(); }
  void setInteger(std::size_t column, std::int64_t value) { mark(column).setInteger(value); }
  void setDouble(std::size_t column, double value) { mark(column).setReal(value); }
  // The column's text, emptied, for the caller to write UTF-8 into.
  std::string& text(std::size_t column) { return mark(column).text(); }
};

class RowAppender {
 public:
  RowAppender(ComPtr<Connection> connection, std::wstring table, std::vector<std::wstring> columns);
  ~RowAppender();
  RowAppender(const RowAppender&) = delete;
  RowAppender& operator=(const RowAppender&) = delete;

  std::size_t columnCount() const noexcept { return next_.cells.size(); }

  // Each sets the column at that position (of the list given at construction) for the next
  // row; a position out of range is a programming error (not checked).
  void setNull(std::size_t column) { next_.setNull(column); }
  void setInteger(std::size_t column, std::int64_t value) { next_.setInteger(column, value); }
  void setDouble(std::size_t column, double value) { next_.setDouble(column, value); }
  void setText(std::size_t column, std::wstring_view value) { setText(next_, column, value); }
  // The column's text, emptied, for the caller to write UTF-8 into.
  std::string& text(std::size_t column) { return next_.text(column); }
  void setValue(std::size_t column, const Variant& value) { setValue(next_, column, value); }

  // The same into a row of the caller's, for rows built on other threads than the one that
  // appends: they read only what the construction fixed, so any number of threads may call
  // them at once, and while another appends.
  // Makes row one of this table's, no column set, keeping the memory it holds.
  void shape(RowCells& row) const;
  void setText(RowCells& row, std::size_t column, std::wstring_view value) const;
  void setValue(RowCells& row, std::size_t column, const Variant& value) const;

  // Gives the column that value in every row that does not set it, instead of the table's
  // default: a value all rows share is then read once per statement step, not once a row. For
  // the rows appended from then on.
  void fix(std::size_t column, const CellValue& value);

  // Inserts the row of the columns set and unsets them; returns the row key (the rowid for
  // SQLite, EMPTY for engines without keys). On failure the columns stay set, for the caller
  // to mend and append again, or clear().
  Variant append();
  // Unsets every column: a row half set is dropped.
  void clear() noexcept;

  // Moves the row set so far into row, whose own memory the next row reuses, and unsets every
  // column.
  void takeRow(RowCells& row);
  // Inserts a row taken with takeRow and unsets its columns; returns the row key. On failure
  // the row stays as it was.
  Variant append(RowCells& row);
  // Inserts count rows taken with takeRow, in order, and returns the last one's key. Rows that
  // follow each other with the same columns set go in by one statement step: where the engine
  // gives the keys in order (SQLite's identity, INTEGER PRIMARY KEY AUTOINCREMENT), the rows'
  // keys then follow each other up to the one returned. The rows keep their columns, to be
  // appended again (after a failure) or shaped anew. On failure the rows of the failed step and
  // those after it are not in; those before are.
  Variant append(RowCells* const* rows, std::size_t count);

 private:
  static void unset(RowCells& row) noexcept;
  struct Statement;
  // The statement of rows with those columns set, prepared when first needed.
  Statement& statementFor(const std::vector<std::uint8_t>& set);

  ComPtr<Connection> connection_;
  std::wstring table_;
  std::vector<std::wstring> columns_;
  std::vector<bool> dates_;  // the column is of a date type
  std::vector<std::uint8_t> fixedSet_;  // the column has a fixed value (fix)
  std::vector<CellValue> fixed_;
  RowCells next_;
  std::uint64_t session_ = 0;  // the connection's session the statements belong to
  std::vector<Statement> statements_;  // one per set of columns seen
  std::size_t lastStatement_ = 0;      // the one used last: rows of one shape follow each other
  std::vector<const CellValue*> bound_;
};

}  // namespace orvane::ado
