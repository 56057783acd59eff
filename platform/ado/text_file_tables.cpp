#include "platform/ado/text_file_tables.h"

#include <sqlite3.h>

#include <cmath>
#include <exception>
#include <map>
#include <new>
#include <utility>
#include <vector>

#include "platform/ado/cell_value.h"
#include "platform/ado/connection_string.h"
#include "platform/ado/jet_sql.h"
#include "platform/ado/sqlite_backend.h"
#include "platform/ado/sqlite_types.h"
#include "platform/ado/sqlite_vtab_cursor.h"
#include "platform/oleaut/com_error.h"
#include "platform/oleaut/utf8.h"

namespace orvane::ado {

struct TextFileTables::Shared {
  struct Source {
    std::unique_ptr<TextFile> file;  // opened and checked once; every scan reads its descriptor
    TextLayout layout;
  };
  std::map<std::wstring, std::shared_ptr<const Source>> sources;  // by table name, ASCII lower case
  // What the module's last failed call met, until guard throws it.
  std::exception_ptr failure;
};

namespace {

using Shared = TextFileTables::Shared;
using Source = Shared::Source;

constexpr char kModuleName[] = "orvane_text_file";

struct Table {
  sqlite3_vtab base{};
  std::shared_ptr<Shared> shared;
  std::shared_ptr<const Source> source;
};

struct Scan {
  sqlite3_vtab_cursor base{};
  std::unique_ptr<TextFile> file;
  std::unique_ptr<RecordReader> reader;  // reads file
  std::vector<std::wstring> record;
  sqlite3_int64 number = 0;  // of the current record, from 1
  bool atEnd = true;
  CellValue cell;  // the last value handed out, its storage reused
};

Table& tableOf(sqlite3_vtab* vtab) { return *reinterpret_cast<Table*>(vtab); }
Scan& scanOf(sqlite3_vtab_cursor* cursor) { return *reinterpret_cast<Scan*>(cursor); }

std::string messageOf(const std::exception_ptr& failure) {
  try {
    std::rethrow_exception(failure);
  } catch (const ComError& e) {
    return toUtf8(e.description());
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "The text file could not be read.";
  }
}

// Runs work for a call of the module. No exception may cross SQLite: what work throws is kept
// for guard and given to SQLite as the statement's error, which ends the statement.
template <class Work>
int keepingFailure(sqlite3_vtab* vtab, Work&& work) {
  try {
    work();
    return SQLITE_OK;
  } catch (...) {
    Table& table = tableOf(vtab);
    table.shared->failure = std::current_exception();
    sqlite3_free(vtab->zErrMsg);
    vtab->zErrMsg = sqlite3_mprintf("%s", messageOf(table.shared->failure).c_str());
    return SQLITE_ERROR;
  }
}

// The table's columns, each name quoted: no name from a file or Schema.ini is read as SQL.
std::string declaration(const TextLayout& layout) {
  std::wstring sql = L"CREATE TABLE x(";
  for (std::size_t c = 0; c < layout.names.size(); ++c)
    sql += (c ? L", " : L"") + quoteSqliteIdentifier(layout.names[c]) + L" " + declaredTextColumnType(layout.types[c]);
  return toUtf8(sql + L")");
}

int connect(sqlite3* db, void* aux, int argc, const char* const* argv, sqlite3_vtab** out, char** error) {
  const std::shared_ptr<Shared>& shared = *static_cast<const std::shared_ptr<Shared>*>(aux);
  if (argc != 3) {
    *error = sqlite3_mprintf("a text file table takes no arguments");
    return SQLITE_ERROR;
  }
  auto* table = new (std::nothrow) Table;
  if (table == nullptr) return SQLITE_NOMEM;
  std::string columns;
  try {
    const auto found = shared->sources.find(lowerAscii(fromUtf8(argv[2])));
    if (found != shared->sources.end()) {
      table->shared = shared;
      table->source = found->second;
      columns = declaration(table->source->layout);
    }
  } catch (const std::bad_alloc&) {
    delete table;
    return SQLITE_NOMEM;
  }
  if (!table->source) {
    delete table;
    *error = sqlite3_mprintf("no text file is open as the table %s", argv[2]);
    return SQLITE_ERROR;
  }
  const int rc = sqlite3_declare_vtab(db, columns.c_str());
  if (rc != SQLITE_OK) {
    delete table;
    *error = sqlite3_mprintf("%s", sqlite3_errmsg(db));
    return rc;
  }
  // Neither a view nor a trigger may name it.
  sqlite3_vtab_config(db, SQLITE_VTAB_DIRECTONLY);
  *out = &table->base;
  return SQLITE_OK;
}

// Two functions, not one: a module whose xCreate is its xConnect is also a table of the module's
// own name.
int create(sqlite3* db, void* aux, int argc, const char* const* argv, sqlite3_vtab** out, char** error) {
  return connect(db, aux, argc, argv, out, error);
}

int disconnect(sqlite3_vtab* vtab) {
  delete &tableOf(vtab);
  return SQLITE_OK;
}

// No index: every plan reads the whole file, in order, and SQLite does the rest.
int bestIndex(sqlite3_vtab*, sqlite3_index_info* info) {
  info->estimatedCost = 1e6;
  info->estimatedRows = 1000000;
  return SQLITE_OK;
}

void advance(Scan& scan) {
  scan.atEnd = !scan.reader->next(scan.record);
  if (!scan.atEnd) {
    ++scan.number;
    return;
  }
  scan.reader.reset();
  scan.file.reset();
}

int filter(sqlite3_vtab_cursor* cursor, int, const char*, int, sqlite3_value**) {
  return keepingFailure(cursor->pVtab, [&] {
    Scan& scan = scanOf(cursor);
    const Source& source = *tableOf(cursor->pVtab).source;
    scan.reader.reset();
    scan.atEnd = true;
    scan.number = 0;
    scan.file = source.file->anotherReader();
    scan.reader = std::make_unique<RecordReader>(*scan.file, source.layout.delimiter, source.layout.w3c);
    if (source.layout.header) scan.reader->next(scan.record);
    advance(scan);
  });
}

int next(sqlite3_vtab_cursor* cursor) {
  return keepingFailure(cursor->pVtab, [&] { advance(scanOf(cursor)); });
}

int eof(sqlite3_vtab_cursor* cursor) { return scanOf(cursor).atEnd ? 1 : 0; }

int column(sqlite3_vtab_cursor* cursor, sqlite3_context* context, int at) {
  return keepingFailure(cursor->pVtab, [&] {
    Scan& scan = scanOf(cursor);
    const TextLayout& layout = tableOf(cursor->pVtab).source->layout;
    const auto c = static_cast<std::size_t>(at);
    static const std::wstring kMissing;
    const TextColumnType type = layout.types.at(c);
    setCell(scan.cell, textFieldValue(c < scan.record.size() ? scan.record[c] : kMissing, type, layout.decimal));
    // A DATETIME column stores a whole day number as an integer (its numeric affinity).
    if (type == TextColumnType::Date && scan.cell.kind == CellValue::Kind::Real && std::fabs(scan.cell.real) < 9e18 &&
        scan.cell.real == static_cast<double>(static_cast<std::int64_t>(scan.cell.real)))
      scan.cell.setInteger(static_cast<std::int64_t>(scan.cell.real));
    resultSqliteCell(context, scan.cell, false);
  });
}

int rowid(sqlite3_vtab_cursor* cursor, sqlite3_int64* out) {
  *out = scanOf(cursor).number;
  return SQLITE_OK;
}

sqlite3_module makeModule() {
  sqlite3_module m{};
  // No xUpdate: the tables are read-only.
  m.xCreate = create;
  m.xConnect = connect;
  m.xBestIndex = bestIndex;
  m.xDisconnect = disconnect;
  m.xDestroy = disconnect;
  m.xOpen = openVirtualTableCursor<Scan>;
  m.xClose = closeVirtualTableCursor<Scan>;
  m.xFilter = filter;
  m.xNext = next;
  m.xEof = eof;
  m.xColumn = column;
  m.xRowid = rowid;
  return m;
}

const sqlite3_module kModule = makeModule();

// Runs call; when it fails because a scan failed, throws what the scan met instead.
template <class Call>
auto rethrowingScanFailure(Shared& shared, Call&& call) -> decltype(call()) {
  try {
    return call();
  } catch (...) {
    if (std::exception_ptr met = std::exchange(shared.failure, nullptr)) std::rethrow_exception(met);
    throw;
  }
}

class GuardedCursor final : public RowCursor {
 public:
  GuardedCursor(std::unique_ptr<RowCursor> rows, std::shared_ptr<Shared> shared)
      : rows_(std::move(rows)), shared_(std::move(shared)) {}
  const std::vector<ColumnInfo>& columns() const override { return rows_->columns(); }
  bool next(std::vector<Variant>& row) override {
    return rethrowingScanFailure(*shared_, [&] { return rows_->next(row); });
  }
  KeyedTable keyedTable() const override { return rows_->keyedTable(); }

 private:
  std::unique_ptr<RowCursor> rows_;
  std::shared_ptr<Shared> shared_;
};

}  // namespace

TextFileTables::TextFileTables(SqliteBackend& db) : db_(db), shared_(std::make_shared<Shared>()) {
  // The module keeps the shared state as long as the connection keeps the module.
  auto* aux = new std::shared_ptr<Shared>(shared_);
  const int rc = sqlite3_create_module_v2(db_.handle(), kModuleName, &kModule, aux,
                                          [](void* p) { delete static_cast<std::shared_ptr<Shared>*>(p); });
  if (rc != SQLITE_OK)
    throw ComError(adErrProviderFailed, L"Preparing the text tables failed: " + fromUtf8(sqlite3_errstr(rc)),
                   kTextErrorSource);
}

TextFileTables::~TextFileTables() = default;

bool TextFileTables::has(const std::wstring& table) const { return shared_->sources.count(lowerAscii(table)) != 0; }

void TextFileTables::add(const std::wstring& table, std::unique_ptr<TextFile> file, TextLayout layout) {
  const std::wstring key = lowerAscii(table);
  shared_->sources[key] = std::make_shared<const Source>(Source{std::move(file), std::move(layout)});
  try {
    db_.createVirtualTable(table, kModuleName);
  } catch (...) {
    shared_->sources.erase(key);
    throw;
  }
}

std::unique_ptr<RowCursor> TextFileTables::guard(const std::function<std::unique_ptr<RowCursor>()>& statement) {
  shared_->failure = nullptr;
  std::unique_ptr<RowCursor> rows = rethrowingScanFailure(*shared_, statement);
  if (!rows) return rows;
  return std::make_unique<GuardedCursor>(std::move(rows), shared_);
}

}  // namespace orvane::ado
