// Rows of cells handed to SQLite from memory, so that many rows go into a table by one
// INSERT ... SELECT instead of a statement and a binding per row and value:
//
//   INSERT INTO t (a, b) SELECT c0, c1 FROM orvane_cell_rows_2(?)
//
// orvane_cell_rows_<n> is a virtual table of the connection (registerCellRows), read-only,
// whose columns c0 ... c<n - 1> give the cells of each row as they are: NULL, INTEGER, REAL,
// TEXT (read in place, never copied before the insert stores it) or BLOB. The target table's
// affinities then apply exactly as to the values of an INSERT ... VALUES bound one by one.
//
// Its rows come only through the parameter, bound by bindCellRows with SQLite's pointer
// passing: no SQL text can make or read such a pointer, so a statement from elsewhere (a
// script, a view or a trigger of a database file) reads no rows from it; it may only be named
// in a top-level statement, and never without its parameter.
//
// Thread rules: those of the connection. The cells must stay unchanged until the statement
// has been stepped and reset.
#pragma once

#include <sqlite3.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/ado/cell_value.h"

namespace orvane::ado {

// What one step of a statement inserts: rows x columns cells, row by row (the cell of row r
// and column c at cells[r * columns + c]).
struct CellRows {
  const CellValue* const* cells = nullptr;
  std::size_t columns = 0;
  std::size_t rows = 0;
};

// Makes orvane_cell_rows_<columns> known to the connection; once per connection and number
// of columns, which is at most one fewer than the connection's column limit. The engine's
// failure throws ComError.
void registerCellRows(sqlite3* db, std::size_t columns);

// "SELECT c0, ..., c<columns - 1>, ?2, ..., ?<parameters + 1> FROM orvane_cell_rows_<columns>(?1)":
// the rows' cells, then values bound to the statement, the same in every row.
std::string selectCellRows(std::size_t columns, std::size_t parameters = 0);

// One result column of a SELECT from the cell rows: the cells of column `index` (c<index>),
// the value bound to parameter `index` (?<index>, 2 and on), or NULL.
struct CellRowsItem {
  enum class From : std::uint8_t { Cell, Parameter, Null };
  From from = From::Null;
  std::size_t index = 0;
};

// "SELECT <item>, ... FROM orvane_cell_rows_<columns>(?1)", the items in their order.
std::string selectCellRows(std::size_t columns, const std::vector<CellRowsItem>& items);

// Binds the rows to the statement's 1-based parameter index. The engine's failure throws
// ComError. SQLite keeps the address of `rows`, not a copy, and reads it in each step (a reset
// keeps the binding): rows must outlive every step until the parameter is bound to something
// else or the statement is finalized. A temporary, gone at the end of the call, is refused.
void bindCellRows(sqlite3_stmt* stmt, int index, const CellRows& rows);
void bindCellRows(sqlite3_stmt* stmt, int index, const CellRows&& rows) = delete;

}  // namespace orvane::ado
