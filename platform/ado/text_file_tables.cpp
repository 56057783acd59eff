#include "platform/ado/text_file_tables.h"

#include <sqlite3.h>

#include <algorithm>
#include <exception>
#include <map>
#include <memory>
#include <new>
#include <optional>
#include <utility>
#include <vector>

#include "platform/ado/cell_value.h"
#include "platform/ado/connection_string.h"
#include "platform/ado/jet_sql.h"
#include "platform/ado/sqlite_backend.h"
#include "platform/ado/sqlite_types.h"
#include "platform/ado/sqlite_vtab_cursor.h"
#include "platform/ado/text_file_lookups.h"
#include "platform/ado/text_table_index.h"
#include "platform/oleaut/com_error.h"
#include "platform/oleaut/utf8.h"

namespace orvane::ado {

struct TextFileTables::Shared {
  struct Source {
    Source(std::unique_ptr<TextFile> file_p, TextLayout layout_p)
        : file(std::move(file_p)), layout(std::move(layout_p)), lookups(*file) {}
    std::unique_ptr<TextFile> file;  // opened and checked once; every scan reads its descriptor
    TextLayout layout;
    // Its records counted, and the indexes of the running statements' lookups.
    mutable TextFileLookups lookups;
  };
  std::map<std::wstring, std::shared_ptr<const Source>> sources;  // by table name, ASCII lower case
  // What the module's last failed call met, until guard throws it.
  std::exception_ptr failure;
  // Statements guard ran whose rows are still open.
  int runningStatements = 0;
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

  // An equality lookup of the plan (bestIndex): its column, -1 for a whole scan, and the keys of
  // the value looked up (text_table_index.h), sorted.
  int column = -1;
  std::vector<std::uint64_t> keys;
  // The column's index, which answers the lookup with the records found, each read as the index
  // gives it (never all of them held at once). Without one the lookup reads the file and hands
  // SQLite only the records whose key may match (the statement compares each again), or, for the
  // first lookup of a value the statement holds as a constant (a filter's equality), every
  // record, as a scan does.
  std::shared_ptr<const TextTableIndex> index;
  TextIndexMatches matches;
  bool everyRecord = false;
  // The statement's first lookup of a column by a value of another table (a join's) indexes its
  // reading in passing, up to kMostRecordsIndexedInPassing records, so that the second lookup
  // need not read the file again; sorted only when a second lookup comes. A lookup of a constant
  // is made once, mostly: it indexes nothing, so that it costs what its scan costs.
  std::optional<TextTableIndex> passing;
  // The file's changes() when the reading began: what it counts and indexes is of that state.
  std::uint64_t readingOf = 0;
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

// The table's columns, each name quoted: no name from a file or Schema.ini is read as SQL. A
// file without columns (empty, blank lines only, a W3C log without #Fields) is a table of no
// rows and no columns but a hidden one, as a table needs one: a statement may count its rows,
// and `select *` or a column named finds none.
std::string declaration(const TextLayout& layout) {
  if (layout.names.empty()) return "CREATE TABLE x(\"no columns\" HIDDEN)";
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

// The collations an index lookup answers for: SQLite's own (text_table_index.h).
bool indexedCollation(const char* collation) {
  return collation == nullptr || sqlite3_stricmp(collation, "BINARY") == 0 || sqlite3_stricmp(collation, "NOCASE") == 0 ||
         sqlite3_stricmp(collation, "RTRIM") == 0;
}

// idxNum of a plan that looks a column up: the column + 1, with this flag when the value is an IN
// list given whole (sqlite3_vtab_in), so that a list is looked up by one scan in file order
// rather than one lookup for each of its values,
constexpr int kInListPlan = 1 << 16;
// and with this one when the value is a constant of the statement (sqlite3_vtab_rhs_value): a
// filter's equality, looked up once unless the table is read again for another constraint.
constexpr int kConstantPlan = 1 << 17;

// What a lookup answered from an index costs, in records read in order: the index's search and
// a read call for the records found. A reading of the whole file costs as much besides its
// records (a reader from the first byte, a read call), so that a short table a join looks up
// is looked up, not read again for each row of the other.
constexpr double kLookupCost = 2;

// A plan that reads the whole file, or one that looks up the value of one column (or the values
// of an IN list), which a join's inner table is given so that it is not read whole for each row
// of the outer one. The statement checks the constraint itself on every record it is given. A
// lookup costs little when the file's index stays within its bound. A file that may be beyond
// it may have no index, and then each lookup reads it whole: such a lookup is priced as a
// reading of the whole file, so that SQLite reads such a file once, as a join's outer table,
// wherever the table it would look up for each of its rows may have more than two.
int bestIndex(sqlite3_vtab* vtab, sqlite3_index_info* info) {
  const Source& source = *tableOf(vtab).source;
  const double records = source.lookups.plannedRecords();
  const bool withinBound = records <= static_cast<double>(mostIndexedRecords());
  const double readWhole = records + kLookupCost;
  info->estimatedCost = readWhole;
  info->estimatedRows = static_cast<sqlite3_int64>(std::max(records, 1.0));
  for (int i = 0; i < info->nConstraint; ++i) {
    const auto& constraint = info->aConstraint[i];
    // The hidden column of a file without columns is never looked up: it has no rows.
    if (!constraint.usable || constraint.op != SQLITE_INDEX_CONSTRAINT_EQ || constraint.iColumn < 0 ||
        constraint.iColumn >= static_cast<int>(source.layout.names.size()) ||
        !indexedCollation(sqlite3_vtab_collation(info, i)))
      continue;
    info->aConstraintUsage[i].argvIndex = 1;
    info->aConstraintUsage[i].omit = 0;
    const bool inList = sqlite3_vtab_in(info, i, 1) != 0;
    sqlite3_value* constant = nullptr;
    const bool byConstant = !inList && sqlite3_vtab_rhs_value(info, i, &constant) == SQLITE_OK;
    info->idxNum = (constraint.iColumn + 1) | (inList ? kInListPlan : 0) | (byConstant ? kConstantPlan : 0);
    const std::string name = toUtf8(source.layout.names.at(static_cast<std::size_t>(constraint.iColumn)));
    info->idxStr = sqlite3_mprintf(inList ? "%s IN (...)" : "%s=?", name.c_str());
    info->needToFreeIdxStr = 1;
    info->estimatedCost = withinBound ? kLookupCost : readWhole;
    info->estimatedRows = 10;
    return SQLITE_OK;
  }
  return SQLITE_OK;
}

// The value of a statement's argument as a cell.
void cellOfArgument(sqlite3_value* value, CellValue& cell) {
  switch (sqlite3_value_type(value)) {
    case SQLITE_INTEGER: cell.setInteger(sqlite3_value_int64(value)); break;
    case SQLITE_FLOAT: cell.setReal(sqlite3_value_double(value)); break;
    case SQLITE_TEXT: {
      const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(value));
      cell.text().assign(text ? text : "", static_cast<std::size_t>(sqlite3_value_bytes(value)));
      break;
    }
    case SQLITE_BLOB: {
      const auto* bytes = static_cast<const char*>(sqlite3_value_blob(value));
      cell.kind = CellValue::Kind::Bytes;
      cell.bytes.assign(bytes ? bytes : "", static_cast<std::size_t>(sqlite3_value_bytes(value)));
      break;
    }
    default: cell.setNull();
  }
}

// The keys of a value looked up, as it is and as the statement's comparison may convert it:
// the affinity of the column or of the other side may make a number the text SQLite writes of
// it (1.0000000000000007 is '1.0' against a text column, since SQLite writes 15 digits), or a
// text the number SQLite reads in it. SQLite converts a copy, so that these are its own
// conversions and the statement's value stays as it is.
void addLookupKeys(sqlite3_value* value, Scan& scan) {
  cellOfArgument(value, scan.cell);
  const bool number = addTextIndexLookupKeys(scan.cell, scan.keys);
  const int type = sqlite3_value_type(value);
  if (type != SQLITE_INTEGER && type != SQLITE_FLOAT && type != SQLITE_TEXT) return;
  // A text whose part up to a NUL is no number SQLite reads no number in either (nor in one
  // with a NUL, sqlite_number_text.h): there is no conversion to look up, and no copy to make.
  if (type == SQLITE_TEXT && !number) return;
  const std::unique_ptr<sqlite3_value, decltype(&sqlite3_value_free)> converted(sqlite3_value_dup(value),
                                                                               &sqlite3_value_free);
  if (!converted) throw std::bad_alloc();
  if (type == SQLITE_TEXT) {
    if (sqlite3_value_numeric_type(converted.get()) == SQLITE_TEXT) return;
    cellOfArgument(converted.get(), scan.cell);
  } else {
    const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(converted.get()));
    if (text == nullptr) throw std::bad_alloc();
    scan.cell.text().assign(text, static_cast<std::size_t>(sqlite3_value_bytes(converted.get())));
  }
  addTextIndexLookupKeys(scan.cell, scan.keys);
}

// The keys of the value looked up, or of every value of an IN list.
void lookupKeys(sqlite3_value* argument, bool inList, Scan& scan) {
  scan.keys.clear();
  if (!inList) {
    addLookupKeys(argument, scan);
  } else {
    sqlite3_value* value = nullptr;
    int rc = sqlite3_vtab_in_first(argument, &value);
    for (; rc == SQLITE_OK && value != nullptr; rc = sqlite3_vtab_in_next(argument, &value)) addLookupKeys(value, scan);
    if (rc != SQLITE_OK && rc != SQLITE_DONE)
      textError(L"The values of an IN list could not be read: " + fromUtf8(sqlite3_errstr(rc)));
  }
  std::sort(scan.keys.begin(), scan.keys.end());
  scan.keys.erase(std::unique(scan.keys.begin(), scan.keys.end()), scan.keys.end());
}

// Whether the current record of a reading that looks a value up may hold it; indexes the record
// in passing.
bool mayMatch(Scan& scan, const TextLayout& layout) {
  textCellValue(scan.record, static_cast<std::size_t>(scan.column), layout, scan.cell);
  const std::optional<std::uint64_t> key = textIndexKey(scan.cell);
  if (!key) return false;
  if (scan.passing && (scan.passing->size() == kMostRecordsIndexedInPassing ||
                       !scan.passing->add(*key, scan.reader->lastRecord(scan.number))))
    scan.passing.reset();
  return std::binary_search(scan.keys.begin(), scan.keys.end(), *key);
}

// A reading came to the file's end: its count is the file's, and what it indexed in passing
// is the statement's for its next lookup of the column, unless another cursor made one
// meanwhile.
void readingEnded(Scan& scan, const Source& source) {
  source.lookups.counted(scan.number, scan.readingOf);
  if (!scan.passing || scan.readingOf != source.lookups.changes()) return;
  TextFileLookups::Column& lookups = source.lookups.column(static_cast<std::size_t>(scan.column));
  if (!lookups.index && !lookups.passing) lookups.passing = std::move(scan.passing);
  scan.passing.reset();
}

void advance(Scan& scan, const Source& source) {
  if (scan.index) {
    TextRecordPosition at;
    scan.atEnd = !scan.matches.next(at);
    if (scan.atEnd) return;
    scan.reader->seek(at);
    scan.atEnd = !scan.reader->next(scan.record);
    scan.number = at.number;
    return;
  }
  for (;;) {
    scan.atEnd = !scan.reader->next(scan.record);
    if (scan.atEnd) return readingEnded(scan, source);
    ++scan.number;
    if (scan.everyRecord || mayMatch(scan, source.layout)) return;
  }
}

// The index of a column the statement looks up again: the one its first lookup made in
// passing, or one made now from a reading of its own (in memory within the bound, beyond it in
// temporary files). None when that cannot be made: each lookup then reads the file.
void makeIndex(Scan& scan, const Source& source, TextFileLookups::Column& lookups) {
  if (lookups.passing) {
    lookups.passing->complete();
    lookups.index = std::make_shared<const TextTableIndex>(std::move(*lookups.passing));
    lookups.passing.reset();
    return;
  }
  if (lookups.unindexable) return;
  if (std::optional<TextTableIndex> index =
          TextTableIndex::ofFile(*scan.file, source.layout, static_cast<std::size_t>(scan.column)))
    lookups.index = std::make_shared<const TextTableIndex>(std::move(*index));
  else
    lookups.unindexable = true;
}

int filter(sqlite3_vtab_cursor* cursor, int idxNum, const char*, int argc, sqlite3_value** argv) {
  return keepingFailure(cursor->pVtab, [&] {
    Scan& scan = scanOf(cursor);
    const Source& source = *tableOf(cursor->pVtab).source;
    const TextLayout& layout = source.layout;
    scan.atEnd = true;
    scan.number = 0;
    scan.index.reset();
    scan.passing.reset();
    scan.everyRecord = true;
    scan.readingOf = source.lookups.changes();
    if (layout.names.empty()) return;  // a file without columns has no rows
    // One file for all the statement's scans: a lookup reads a record or two.
    if (!scan.file) scan.file = source.file->anotherReader();
    scan.column = idxNum > 0 && argc == 1 ? (idxNum & ~(kInListPlan | kConstantPlan)) - 1 : -1;
    if (scan.column >= 0) {
      lookupKeys(argv[0], (idxNum & kInListPlan) != 0, scan);
      if (scan.keys.empty()) return;  // NULL equals nothing
      TextFileLookups::Column& lookups = source.lookups.column(static_cast<std::size_t>(scan.column));
      if (++lookups.lookups > 1 && !lookups.index) makeIndex(scan, source, lookups);
      scan.index = lookups.index;
      const bool once = lookups.lookups == 1 && (idxNum & kConstantPlan) != 0;
      scan.everyRecord = once;
      if (!scan.index && lookups.lookups == 1 && !once) scan.passing.emplace();
    }
    // Made after the index, whose making left the file where it stopped reading: a scan starts
    // at the first byte.
    scan.reader = std::make_unique<RecordReader>(*scan.file, layout.delimiter, layout.w3c);
    if (scan.index) {
      scan.matches.start(*scan.index, scan.keys);
    } else if (layout.header) {
      scan.reader->next(scan.record);
    }
    advance(scan, source);
  });
}

int next(sqlite3_vtab_cursor* cursor) {
  return keepingFailure(cursor->pVtab, [&] { advance(scanOf(cursor), *tableOf(cursor->pVtab).source); });
}

int eof(sqlite3_vtab_cursor* cursor) { return scanOf(cursor).atEnd ? 1 : 0; }

int column(sqlite3_vtab_cursor* cursor, sqlite3_context* context, int at) {
  return keepingFailure(cursor->pVtab, [&] {
    Scan& scan = scanOf(cursor);
    textCellValue(scan.record, static_cast<std::size_t>(at), tableOf(cursor->pVtab).source->layout, scan.cell);
    resultSqliteCell(context, scan.cell, false);
  });
}

int rowid(sqlite3_vtab_cursor* cursor, sqlite3_int64* out) {
  *out = scanOf(cursor).number;
  return SQLITE_OK;
}

// The tables take no rows. A statement that would write one prepares, so that it is known as a
// write and refused before it runs (SqliteBackend::executeQuery), in the words every write to a
// text file gets; were one run, it fails here.
int update(sqlite3_vtab* vtab, int, sqlite3_value**, sqlite3_int64*) {
  sqlite3_free(vtab->zErrMsg);
  vtab->zErrMsg = sqlite3_mprintf("Text files are read-only through this connection.");
  return SQLITE_READONLY;
}

sqlite3_module makeModule() {
  sqlite3_module m{};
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
  m.xUpdate = update;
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

// A statement guard ran, while its rows are open: the indexes its lookups made are kept for
// every statement running, and given back when the last one ends.
class RunningStatement {
 public:
  explicit RunningStatement(std::shared_ptr<Shared> shared) : shared_(std::move(shared)) { ++shared_->runningStatements; }
  ~RunningStatement() {
    if (--shared_->runningStatements > 0) return;
    for (const auto& [name, source] : shared_->sources) source->lookups.statementsEnded();
  }
  RunningStatement(const RunningStatement&) = delete;
  RunningStatement& operator=(const RunningStatement&) = delete;

 private:
  std::shared_ptr<Shared> shared_;
};

class GuardedCursor final : public RowCursor {
 public:
  GuardedCursor(std::unique_ptr<RowCursor> rows, std::shared_ptr<Shared> shared,
                std::unique_ptr<RunningStatement> running)
      : running_(std::move(running)), rows_(std::move(rows)), shared_(std::move(shared)) {}
  const std::vector<ColumnInfo>& columns() const override { return rows_->columns(); }
  bool next(std::vector<Variant>& row) override {
    return rethrowingScanFailure(*shared_, [&] { return rows_->next(row); });
  }
  KeyedTable keyedTable() const override { return rows_->keyedTable(); }

 private:
  std::unique_ptr<RunningStatement> running_;  // ends after the rows, which close its cursors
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
  shared_->sources[key] = std::make_shared<const Source>(std::move(file), std::move(layout));
  try {
    db_.createVirtualTable(table, kModuleName);
  } catch (...) {
    shared_->sources.erase(key);
    throw;
  }
}

bool TextFileTables::hasNoColumns(const std::wstring& table) const {
  const auto found = shared_->sources.find(lowerAscii(table));
  return found != shared_->sources.end() && found->second->layout.names.empty();
}

std::unique_ptr<RowCursor> TextFileTables::guard(const std::function<std::unique_ptr<RowCursor>()>& statement) {
  shared_->failure = nullptr;
  // Before the plan: a file changed since a statement counted it is planned from its size.
  for (const auto& [name, source] : shared_->sources) source->lookups.checkFile();
  auto running = std::make_unique<RunningStatement>(shared_);
  std::unique_ptr<RowCursor> rows = rethrowingScanFailure(*shared_, statement);
  if (!rows) return rows;
  return std::make_unique<GuardedCursor>(std::move(rows), shared_, std::move(running));
}

}  // namespace orvane::ado
