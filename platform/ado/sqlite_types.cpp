/*
 * Maps SQLite declared types to ADO column descriptions and back, turns a stepped statement's
 * column values into Variants, and binds Variants or cells as statement parameters. A column's ADO
 * type comes from columnFromDeclaredType, and readSqliteValue then uses that type, after the
 * value's own storage class, to choose the Variant it returns. declaredTypeFor writes the declared
 * type for a column being created. bindSqliteValue converts through setCell into a CellValue and
 * passes it to bindSqliteCell, the one place where binding failures are reported.
 */
#include "platform/ado/sqlite_types.h"

#include <cmath>
#include <cstring>

#include "platform/ado/ado_types.h"
#include "platform/ado/connection_string.h"
#include "platform/ado/jet_date.h"
#include "platform/oleaut/com_error.h"
#include "platform/oleaut/utf8.h"

namespace orvane::ado {
namespace {

// Matching is by substring, so "nvarchar" matches "char" and "bigint" matches "int"; the order of
// the tests in columnFromDeclaredType decides which one wins.
bool has(const std::wstring& s, const wchar_t* w) { return s.find(w) != std::wstring::npos; }

// "(a,b)" after the type word: a and b, or the defaults.
void sizes(const std::wstring& decl, int& a, int& b) {
  // Reads from just after the first '(': std::stoi skips leading blanks and stops at the first
  // non-digit, so "decimal(10, 2)" gives a=10 and b=2, and "varchar(50)" gives a=50 with b
  // unchanged.
  const std::size_t p = decl.find(L'(');
  if (p == std::wstring::npos) return;
  try {
    std::size_t used = 0;
    a = std::stoi(decl.substr(p + 1), &used);
    const std::size_t comma = decl.find(L',', p);
    if (comma != std::wstring::npos) b = std::stoi(decl.substr(comma + 1));
  } catch (...) {
    // A declared size that is no number leaves the default size: the column still reads.
  }
}

// The length comes from SQLite's byte count, not from a terminator, so text with an embedded NUL
// keeps its full length.
std::wstring fromText(const unsigned char* text, int bytes) {
  return fromUtf8(std::string_view(reinterpret_cast<const char*>(text), static_cast<std::size_t>(bytes)));
}

}  // namespace

ColumnInfo columnFromDeclaredType(const std::wstring& name, const std::wstring& declared,
                                  int storageClass) {
  ColumnInfo c;
  c.name = name;
  // Lowered once, so every has() test below ignores ASCII case: "VARCHAR(50)" and "varchar(50)"
  // give the same column.
  const std::wstring d = lowerAscii(declared);
  auto set = [&](std::int32_t type, std::int32_t size, int precision = 0, int scale = 0) {
    c.type = type, c.definedSize = size;
    c.precision = static_cast<std::uint8_t>(precision), c.scale = static_cast<std::uint8_t>(scale);
  };
  // An expression column such as SELECT 1+1 has no declared type; its first value's storage class,
  // here SQLITE_INTEGER, makes it adInteger.
  if (d.empty()) {
    c.typedByValues = true;
    switch (storageClass) {
      case SQLITE_INTEGER: set(adInteger, 4, 10); break;
      case SQLITE_FLOAT: set(adDouble, 8, 15); break;
      case SQLITE_BLOB: set(adLongVarBinary, 2147483647); break;
      default: set(adVarWChar, 255); break;
    }
    return c;
  }
  // a stays -1 when no size is declared, which separates "text" (long text) from "text(100)"
  // (adVarWChar of 100).
  int a = -1, b = 0;
  sizes(d, a, b);
  // Branch order matters because of substring matching: "datetime" is caught by "date", "bigint"
  // and "smallint" are tested before "int", and "longchar" reaches the text branch before "long".
  if (has(d, L"bit") || has(d, L"bool") || has(d, L"yesno") || has(d, L"logical")) {
    set(adBoolean, 2);
  } else if (has(d, L"identity") || has(d, L"counter") || has(d, L"autoincrement")) {
    set(adInteger, 4, 10);
    c.autoIncrement = true;
  } else if (has(d, L"char") || has(d, L"text") || has(d, L"memo") || has(d, L"string") ||
             has(d, L"note") || has(d, L"clob")) {
    // Only a type beginning with char or nchar and giving a size is fixed-width: "char(10)" is
    // adWChar 10, while "varchar(10)" starts with "var" and is adVarWChar 10.
    const bool fixed = (d.rfind(L"char", 0) == 0 || d.rfind(L"nchar", 0) == 0) && a > 0;
    if ((has(d, L"text") || has(d, L"memo") || has(d, L"note") || has(d, L"clob") ||
         has(d, L"longchar")) && a < 0)
      set(adLongVarWChar, 536870910);
    else
      set(fixed ? adWChar : adVarWChar, a > 0 ? a : 255);
  } else if (has(d, L"blob") || has(d, L"binary") || has(d, L"image") || has(d, L"oleobject")) {
    // "binary(16)" gives adVarBinary 16; "blob" with no size gives the unbounded adLongVarBinary.
    if (a > 0)
      set(adVarBinary, a);
    else
      set(adLongVarBinary, 2147483647);
  } else if (has(d, L"date") || has(d, L"time")) {
    set(adDate, 8);
  } else if (has(d, L"money") || has(d, L"currency")) {
    set(adCurrency, 8, 19, 4);
  } else if (has(d, L"decimal") || has(d, L"numeric")) {
    set(adNumeric, 19, a > 0 ? a : 18, b);
  } else if (has(d, L"bigint")) {
    set(adBigInt, 8, 19);
  } else if (has(d, L"smallint") || has(d, L"short") || has(d, L"tinyint") || has(d, L"byte")) {
    // 8-bit columns widen to a signed type the value ordering handles.
    set(adSmallInt, 2, 5);
  } else if (has(d, L"int") || has(d, L"long")) {
    set(adInteger, 4, 10);
  } else if (has(d, L"single")) {
    set(adSingle, 4, 7);
  } else if (has(d, L"real") || has(d, L"floa") || has(d, L"doub") || has(d, L"number")) {
    set(adDouble, 8, 15);
  } else if (has(d, L"guid") || has(d, L"uniqueidentifier")) {
    set(adGUID, 16);
  } else {
    set(adVarWChar, 255);
  }
  return c;
}

std::wstring declaredTypeFor(const ColumnInfo& c) {
  // An identity column returns here, so its type, size and nullability are never written.
  if (c.autoIncrement) return L"INTEGER PRIMARY KEY AUTOINCREMENT";
  std::wstring t;
  switch (c.type) {
    case adBoolean: t = L"bit"; break;
    case adTinyInt: case adUnsignedTinyInt: case adSmallInt: t = L"smallint"; break;
    case adInteger: case adUnsignedSmallInt: t = L"int"; break;
    case adBigInt: case adUnsignedInt: case adUnsignedBigInt: t = L"bigint"; break;
    case adSingle: t = L"single"; break;
    case adDouble: t = L"float"; break;
    case adCurrency: t = L"currency"; break;
    case adDecimal: case adNumeric: case adVarNumeric:
      // A precision of 0 falls back to 18: precision 0 and scale 2 give "decimal(18,2)".
      t = L"decimal(" + std::to_wstring(c.precision ? c.precision : 18) + L"," +
          std::to_wstring(c.scale) + L")";
      break;
    case adDate: case adDBDate: case adDBTime: case adDBTimeStamp: case adFileTime:
      t = L"datetime";
      break;
    case adGUID: t = L"guid"; break;
    case adBinary: case adVarBinary: case adLongVarBinary: t = L"blob"; break;
    case adLongVarChar: case adLongVarWChar: t = L"text COLLATE NOCASE"; break;
    default:
      // A definedSize of 0 or less is written as 255, for example "varchar(255) COLLATE NOCASE".
      t = L"varchar(" + std::to_wstring(c.definedSize > 0 ? c.definedSize : 255) +
          L") COLLATE NOCASE";
      break;
  }
  // Appended after the collation, as in "varchar(50) COLLATE NOCASE NOT NULL".
  if (!c.nullable) t += L" NOT NULL";
  return t;
}

Variant readSqliteValue(sqlite3_stmt* stmt, int col, std::int32_t adoType) {
  // The storage class is checked before the ADO type, so a NULL reads as Null in every column.
  const int storage = sqlite3_column_type(stmt, col);
  if (storage == SQLITE_NULL) return Variant::null();
  if (storage == SQLITE_TEXT) {
    std::wstring text = fromText(sqlite3_column_text(stmt, col), sqlite3_column_bytes(stmt, col));
    // Text that parseJetDate cannot read is returned as the text stored, not as a date.
    if (isDateType(adoType)) {
      double date = 0;
      if (parseJetDate(text, date)) return Variant::fromDate(date);
    }
    return Variant(std::move(text));
  }
  if (storage == SQLITE_BLOB) {
    const int n = sqlite3_column_bytes(stmt, col);
    const auto* p = static_cast<const std::uint8_t*>(sqlite3_column_blob(stmt, col));
    // With n of 0 the loop does not run, so the blob pointer, which SQLite may give as null for an
    // empty blob, is never read.
    SafeArray bytes = SafeArray::vector(n, VT_UI1);
    for (int i = 0; i < n; ++i) bytes.data()[i] = Variant(p[i]);
    return Variant::fromArray(std::move(bytes));
  }
  const bool isInt = storage == SQLITE_INTEGER;
  switch (adoType) {
    case adBoolean:
      return Variant::fromBool(isInt ? sqlite3_column_int64(stmt, col) != 0
                                     : sqlite3_column_double(stmt, col) != 0);
    case adDate: case adDBDate: case adDBTime: case adDBTimeStamp: case adFileTime:
      return Variant::fromDate(sqlite3_column_double(stmt, col));
    case adCurrency:
      // The value is scaled to ten-thousandths and rounded to nearest: 12.345 becomes 123450.
      return Variant::fromCurrency(
          Currency{static_cast<std::int64_t>(std::llround(sqlite3_column_double(stmt, col) * 10000.0))});
    case adDouble: case adNumeric: case adDecimal: case adVarNumeric:
      return Variant(sqlite3_column_double(stmt, col));
    case adSingle:
      return Variant(static_cast<float>(sqlite3_column_double(stmt, col)));
    default:
      break;
  }
  // With the known types handled above, any REAL left over is returned as a double.
  if (!isInt) return Variant(sqlite3_column_double(stmt, col));
  // A text column holds no number; one comes through a compound select whose first part declares
  // the column text, and is given as stored, as a REAL is.
  const std::int64_t v = sqlite3_column_int64(stmt, col);
  // An integer is narrowed only as far as it fits: 70000 in an adSmallInt column comes back as a
  // 32-bit value, and 5000000000 in an adInteger column as 64-bit.
  if (adoType == adSmallInt && v >= INT16_MIN && v <= INT16_MAX)
    return Variant(static_cast<std::int16_t>(v));
  if (adoType != adBigInt && v >= INT32_MIN && v <= INT32_MAX)
    return Variant(static_cast<std::int32_t>(v));
  return Variant(v);
}

void bindSqliteCell(sqlite3_stmt* stmt, int index, const CellValue& cell, bool keepsText) {
  // A cell that outlives the statement's step lends its text; otherwise SQLite copies it.
  const auto lifetime = keepsText ? SQLITE_STATIC : SQLITE_TRANSIENT;
  int rc = SQLITE_OK;
  switch (cell.kind) {
    case CellValue::Kind::Null: rc = sqlite3_bind_null(stmt, index); break;
    case CellValue::Kind::Integer: rc = sqlite3_bind_int64(stmt, index, cell.integer); break;
    case CellValue::Kind::Real: rc = sqlite3_bind_double(stmt, index, cell.real); break;
    case CellValue::Kind::Text:
      rc = sqlite3_bind_text64(stmt, index, cell.bytes.data(), cell.bytes.size(), lifetime, SQLITE_UTF8);
      break;
    case CellValue::Kind::Bytes:
      rc = sqlite3_bind_blob64(stmt, index, cell.bytes.data(), cell.bytes.size(), lifetime);
      break;
  }
  // A bad index (SQLITE_RANGE) or an out-of-memory bind throws with SQLite's own error text.
  if (rc != SQLITE_OK)
    throw ComError(adErrProviderFailed,
                   L"Binding a parameter failed: " + fromUtf8(sqlite3_errstr(rc)), kSqliteErrorSource);
}

void bindSqliteValue(sqlite3_stmt* stmt, int index, const Variant& value) {
  CellValue cell;
  setCell(cell, value);
  // The cell is local and is gone on return, so keepsText must be false, which makes SQLite copy
  // the text or bytes.
  bindSqliteCell(stmt, index, cell, false);
}

}  // namespace orvane::ado
