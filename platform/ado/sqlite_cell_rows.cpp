#include "platform/ado/sqlite_cell_rows.h"

#include <cstdint>
#include <cstring>
#include <new>
#include <string>

#include "platform/ado/ado_types.h"
#include "platform/ado/sqlite_types.h"
#include "platform/ado/sqlite_vtab_cursor.h"
#include "platform/oleaut/com_error.h"
#include "platform/oleaut/utf8.h"

namespace orvane::ado {
namespace {

// The pointer's type, which a bound pointer must carry to be read back.
constexpr char kPointerType[] = "orvane-cell-rows";

struct Table {
  sqlite3_vtab base{};
  int columns = 0;  // c0 ... c<columns - 1>; the hidden parameter column comes after them
};

struct Cursor {
  sqlite3_vtab_cursor base{};
  const CellValue* const* row = nullptr;  // the cells of the current row
  const CellValue* const* end = nullptr;  // past the last row's
  std::size_t columns = 0;
  sqlite3_int64 rowid = 0;
};

// One table per number of columns: declaring the columns costs SQLite time in their square.
std::string tableName(std::size_t columns) { return "orvane_cell_rows_" + std::to_string(columns); }

std::string declaration(int columns) {
  std::string sql = "CREATE TABLE x(";
  for (int c = 0; c < columns; ++c) {
    sql += 'c';
    sql += std::to_string(c);
    sql += ',';
  }
  return sql + "cell_rows HIDDEN)";
}

int connect(sqlite3* db, void* aux, int, const char* const*, sqlite3_vtab** out, char**) {
  const int columns = static_cast<int>(reinterpret_cast<std::intptr_t>(aux));
  int rc = sqlite3_declare_vtab(db, declaration(columns).c_str());
  if (rc != SQLITE_OK) return rc;
  // Neither a view nor a trigger of a database file may name it.
  sqlite3_vtab_config(db, SQLITE_VTAB_DIRECTONLY);
  auto* table = new (std::nothrow) Table;
  if (table == nullptr) return SQLITE_NOMEM;
  table->columns = columns;
  *out = &table->base;
  return SQLITE_OK;
}

int disconnect(sqlite3_vtab* table) {
  delete reinterpret_cast<Table*>(table);
  return SQLITE_OK;
}

// The only plan takes the rows from the parameter; without it there is none, and the
// statement fails to prepare.
int bestIndex(sqlite3_vtab* vtab, sqlite3_index_info* info) {
  const int hidden = reinterpret_cast<Table*>(vtab)->columns;
  for (int i = 0; i < info->nConstraint; ++i) {
    const auto& constraint = info->aConstraint[i];
    if (constraint.iColumn != hidden || constraint.op != SQLITE_INDEX_CONSTRAINT_EQ) continue;
    if (!constraint.usable) return SQLITE_CONSTRAINT;
    info->aConstraintUsage[i].argvIndex = 1;
    info->aConstraintUsage[i].omit = 1;
    info->estimatedCost = 1;
    return SQLITE_OK;
  }
  return SQLITE_CONSTRAINT;
}

int filter(sqlite3_vtab_cursor* base, int, const char*, int argc, sqlite3_value** argv) {
  auto* cursor = reinterpret_cast<Cursor*>(base);
  // Anything but a pointer bound by bindCellRows reads as no rows.
  const auto* rows = argc > 0 ? static_cast<const CellRows*>(sqlite3_value_pointer(argv[0], kPointerType)) : nullptr;
  cursor->row = rows != nullptr ? rows->cells : nullptr;
  cursor->end = rows != nullptr ? rows->cells + rows->rows * rows->columns : nullptr;
  cursor->columns = rows != nullptr ? rows->columns : 0;
  cursor->rowid = 0;
  return SQLITE_OK;
}

int next(sqlite3_vtab_cursor* base) {
  auto* cursor = reinterpret_cast<Cursor*>(base);
  cursor->row += cursor->columns;
  ++cursor->rowid;
  // The cells were mostly written on other cores, and reading them waited for each: the next
  // row's are asked for while this one's are read (about a tenth of the writing thread's time).
  const CellValue* const* ahead = cursor->row + cursor->columns;
  if (ahead < cursor->end)
    for (std::size_t c = 0; c < cursor->columns; ++c) __builtin_prefetch(ahead[c]);
  return SQLITE_OK;
}

int eof(sqlite3_vtab_cursor* base) {
  const auto* cursor = reinterpret_cast<Cursor*>(base);
  return cursor->row == cursor->end;
}

int column(sqlite3_vtab_cursor* base, sqlite3_context* context, int at) {
  const auto* cursor = reinterpret_cast<Cursor*>(base);
  const auto c = static_cast<std::size_t>(at);
  if (c >= cursor->columns) return SQLITE_OK;  // NULL, as the hidden column reads
  resultSqliteCell(context, *cursor->row[c], true);
  return SQLITE_OK;
}

int rowid(sqlite3_vtab_cursor* base, sqlite3_int64* out) {
  *out = reinterpret_cast<Cursor*>(base)->rowid;
  return SQLITE_OK;
}

sqlite3_module makeModule() {
  sqlite3_module m;
  std::memset(&m, 0, sizeof m);
  // No xCreate: the table is eponymous only, and no CREATE VIRTUAL TABLE can make one.
  m.xConnect = connect;
  m.xBestIndex = bestIndex;
  m.xDisconnect = disconnect;
  m.xOpen = openVirtualTableCursor<Cursor>;
  m.xClose = closeVirtualTableCursor<Cursor>;
  m.xFilter = filter;
  m.xNext = next;
  m.xEof = eof;
  m.xColumn = column;
  m.xRowid = rowid;
  return m;
}

const sqlite3_module kModule = makeModule();

[[noreturn]] void fail(int rc, const char* what) {
  throw ComError(adErrProviderFailed, fromUtf8(std::string(what) + ": " + sqlite3_errstr(rc)), kSqliteErrorSource);
}

}  // namespace

void registerCellRows(sqlite3* db, std::size_t columns) {
  const int rc = sqlite3_create_module_v2(db, tableName(columns).c_str(), &kModule,
                                          reinterpret_cast<void*>(static_cast<std::intptr_t>(columns)), nullptr);
  if (rc != SQLITE_OK) fail(rc, "Preparing the rows to insert failed");
}

std::string selectCellRows(std::size_t columns, std::size_t parameters) {
  std::vector<CellRowsItem> items;
  for (std::size_t c = 0; c < columns; ++c) items.push_back({CellRowsItem::From::Cell, c});
  for (std::size_t p = 0; p < parameters; ++p) items.push_back({CellRowsItem::From::Parameter, p + 2});
  return selectCellRows(columns, items);
}

std::string selectCellRows(std::size_t columns, const std::vector<CellRowsItem>& items) {
  std::string sql = "SELECT ";
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i > 0) sql += ", ";
    switch (items[i].from) {
      case CellRowsItem::From::Cell: sql += 'c' + std::to_string(items[i].index); break;
      case CellRowsItem::From::Parameter: sql += '?' + std::to_string(items[i].index); break;
      case CellRowsItem::From::Null: sql += "NULL"; break;
    }
  }
  return sql + " FROM " + tableName(columns) + "(?1)";
}

void bindCellRows(sqlite3_stmt* stmt, int index, const CellRows& rows) {
  const int rc = sqlite3_bind_pointer(stmt, index, const_cast<CellRows*>(&rows), kPointerType, nullptr);
  if (rc != SQLITE_OK) fail(rc, "Binding the rows to insert failed");
}

}  // namespace orvane::ado
