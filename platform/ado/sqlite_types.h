// How SQLite columns map to ADO types and values, and back.
//
// SQLite keeps any value in any column; the declared type (as the system's Jet SQL writes it:
// int, float, varchar(250), text, datetime, currency, bit ...) decides the ADO type, and the
// ADO type decides the Variant type of values read: dates are REAL automation dates returned
// as VT_DATE, booleans -1/0 as VT_BOOL, currency as VT_CY, text as VT_BSTR, and values whose
// storage does not fit the column (a text in an int column, a number in a text one) as what is stored.
//
// Stateless.
#pragma once

#include <sqlite3.h>

#include <string>

#include "platform/ado/backend.h"
#include "platform/ado/cell_value.h"

namespace orvane::ado {

// The column for a declared type ("varchar(50)", "datetime" ...). An empty declared type
// (expression columns) takes the type of storageClass (SQLITE_INTEGER ...; SQLITE_NULL gives
// a text column) and is typedByValues: its values are read by their own storage class.
ColumnInfo columnFromDeclaredType(const std::wstring& name, const std::wstring& declared,
                                  int storageClass = SQLITE_NULL);

// The declared type that stores an ADO column (the inverse of columnFromDeclaredType for the
// types the system creates); text types carry COLLATE NOCASE, identity columns are
// INTEGER PRIMARY KEY AUTOINCREMENT.
std::wstring declaredTypeFor(const ColumnInfo& column);

// The value of column col of the statement's current row for a column of that ADO type; adEmpty
// reads it by its own storage class (a column typedByValues).
Variant readSqliteValue(sqlite3_stmt* stmt, int col, std::int32_t adoType);

// Binds value to the 1-based parameter index. Dates and currency are bound as REAL, booleans
// as -1/0, text as UTF-8, byte arrays as BLOB, EMPTY and NULL as NULL. Other arrays and
// objects throw ComError DISP_E_TYPEMISMATCH.
// Conversion failures (setCell's) throw before anything is bound.
void bindSqliteValue(sqlite3_stmt* stmt, int index, const Variant& value);
// Binds a cell to the 1-based parameter index. keepsText: the cell's bytes stay unchanged
// until the statement has been stepped and reset, so SQLite may read them in place.
void bindSqliteCell(sqlite3_stmt* stmt, int index, const CellValue& cell, bool keepsText);
// Makes a cell the result of a function or a virtual table's column. keepsText: as above, until
// SQLite has taken the result. Inline: a virtual table's column call is made for every value.
inline void resultSqliteCell(sqlite3_context* context, const CellValue& cell, bool keepsText) {
  const auto lifetime = keepsText ? SQLITE_STATIC : SQLITE_TRANSIENT;
  switch (cell.kind) {
    case CellValue::Kind::Null: sqlite3_result_null(context); break;
    case CellValue::Kind::Integer: sqlite3_result_int64(context, cell.integer); break;
    case CellValue::Kind::Real: sqlite3_result_double(context, cell.real); break;
    case CellValue::Kind::Text:
      sqlite3_result_text64(context, cell.bytes.data(), cell.bytes.size(), lifetime, SQLITE_UTF8);
      break;
    case CellValue::Kind::Bytes: sqlite3_result_blob64(context, cell.bytes.data(), cell.bytes.size(), lifetime); break;
  }
}

}  // namespace orvane::ado
