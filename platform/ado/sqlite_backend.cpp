#include "platform/ado/sqlite_backend.h"

#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstring>
#include <filesystem>

#include "platform/ado/ado_types.h"
#include "platform/ado/connection_string.h"
#include "platform/ado/jet_sql.h"
#include "platform/ado/like_hook.h"
#include "platform/ado/sqlite_cell_rows.h"
#include "platform/ado/sqlite_compound_types.h"
#include "platform/ado/sqlite_pragma_rules.h"
#include "platform/ado/sqlite_types.h"
#include "platform/oleaut/com_error.h"
#include "platform/oleaut/utf8.h"
#include "platform/win32/data_file_read.h"
#include "platform/win32/file_ops.h"
#include "platform/win32/last_error.h"
#include "platform/win32/interruption.h"
#include "platform/win32/statement_progress.h"

namespace orvane::ado {
namespace {

// SQLite's own text for what the authorizer refused ("not authorized", "not authorized to use
// function: load_extension") does not say why.
std::wstring errorText(sqlite3* db) {
  const std::wstring message = fromUtf8(sqlite3_errmsg(db));
  if ((sqlite3_errcode(db) & 0xff) != SQLITE_AUTH && message.rfind(L"not authorized", 0) != 0) return message;
  return L"The statement is refused (" + message +
         L"): statements may not attach a database file, write one (VACUUM INTO), name a folder for files "
         L"(PRAGMA temp_store_directory), create a virtual table, load native code (load_extension, "
         L"fts3_tokenizer), or set a pragma that changes the rules of the schema or the safety of the "
         L"connection (writable_schema, trusted_schema, foreign_keys, journal_mode, mmap_size and others).";
}

// Statements come from data and scripts. None may reach a file but the connection's own
// database, nor native code: ATTACH only of a private temporary or in-memory database (VACUUM
// attaches its target, "" for the plain one, the file for VACUUM INTO), no pragma naming a
// folder or changing the schema's rules or the connection's safety (sqlite_pragma_rules.h: a
// writable schema would take in the virtual table refused here), no function that loads a
// library or calls a pointer, no virtual table (a module may read what its arguments name).
// Asked at every prepare, and while VACUUM runs its inner statements.
// The back end's own statements pass while the call that runs them runs (SqliteOwnStatements):
// SqliteBackend::loadImage reopens an attached in-memory database through an ATTACH of SQLite's
// own, which names no file; createVirtualTable makes its one table. A statement of executeQuery
// gives no pragma a value: it is denied while preparing, where SQLite would already apply it.
int authorizeStatement(void* ownStatements, int action, const char* first, const char* second, const char*,
                       const char*) {
  auto& own = *static_cast<SqliteOwnStatements*>(ownStatements);
  switch (action) {
    case SQLITE_ATTACH:
      if (own.loadingImage) return SQLITE_OK;
      return first && (first[0] == '\0' || std::strcmp(first, ":memory:") == 0) ? SQLITE_OK : SQLITE_DENY;
    case SQLITE_CREATE_VTABLE:
      return first && second && !own.virtualTableModule.empty() && own.virtualTableModule == second &&
                     own.virtualTable == first
                 ? SQLITE_OK
                 : SQLITE_DENY;
    case SQLITE_PRAGMA:
      own.pragmaPrepared = true;
      if (own.preparingQuery && second != nullptr) return SQLITE_DENY;
      return isPragmaAllowed(first, second != nullptr) ? SQLITE_OK : SQLITE_DENY;
    case SQLITE_FUNCTION:
      return second && (sqlite3_stricmp(second, "load_extension") == 0 || sqlite3_stricmp(second, "fts3_tokenizer") == 0)
                 ? SQLITE_DENY
                 : SQLITE_OK;
    default:
      return SQLITE_OK;
  }
}

// A statement stopped by the progress handler fails with the work's interruption (E_ABORT),
// not as a database error.
void throwIfInterrupted(sqlite3* db) {
  if ((sqlite3_errcode(db) & 0xff) == SQLITE_INTERRUPT) throwIfInterruptionRequested();
}

// The statement this thread is working through before its first row (a sort, a grouping, an
// insert or update from a select), told to the thread's progress listener as it reads.
struct StatementAtWork {
  sqlite3_stmt* stmt = nullptr;
  std::chrono::steady_clock::time_point started;
};
thread_local StatementAtWork statementAtWork;

// The rows a statement has read of its tables so far: its steps through whole tables, which
// is where a sort or grouping of the events spends its time. A scan's first row is reached by
// its start, not by a step.
std::int64_t rowsReadBy(sqlite3_stmt* stmt) {
  const int steps = sqlite3_stmt_status(stmt, SQLITE_STMTSTATUS_FULLSCAN_STEP, 0);
  return steps > 0 ? std::int64_t{steps} + 1 : 0;
}

// Marks a statement's work up to its first row (or its end) for the progress listener.
class WorkingOn {
 public:
  explicit WorkingOn(sqlite3_stmt* stmt) noexcept : before_(statementAtWork) {
    if (statementListener() != nullptr) statementAtWork = {stmt, std::chrono::steady_clock::now()};
  }
  ~WorkingOn() {
    const StatementAtWork done = statementAtWork;
    statementAtWork = before_;
    StatementProgressListener* listener = statementListener();
    if (listener != nullptr && done.stmt != nullptr) listener->statementEnded(rowsReadBy(done.stmt), done.started);
  }
  WorkingOn(const WorkingOn&) = delete;
  WorkingOn& operator=(const WorkingOn&) = delete;

 private:
  StatementAtWork before_;
};

// Asked by SQLite every few thousand virtual-machine steps: a recursive query may never end
// on its own; a long sort tells how far it has read.
int progressHandler(void*) {
  if (StatementProgressListener* listener = statementListener(); listener != nullptr && statementAtWork.stmt != nullptr)
    listener->statementRows(rowsReadBy(statementAtWork.stmt), statementAtWork.started);
  return interruptionRequested() ? 1 : 0;
}

constexpr int kStepsBetweenInterruptionChecks = 4096;

// SQLite counts every allocation of every connection under one process-wide mutex, for
// statistics and a heap limit nothing here asks for; a writing thread paid for that lock
// around each of the many allocations of an insert. It can only be switched off before
// SQLite's first use; if another part of the process used SQLite first, the counting stays.
void configureSqliteOnce() {
  static const bool configured = [] { return sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0) == SQLITE_OK; }();
  (void)configured;
}

void likeFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  const LikeMatcher* matcher = static_cast<const LikeMatcher*>(sqlite3_user_data(ctx));
  if (sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[1]) == SQLITE_NULL) {
    sqlite3_result_null(ctx);
    return;
  }
  (void)argc;
  // like(pattern, text): SQLite passes the pattern first. Both are taken whole, a NUL inside
  // included, as the in-memory filter takes them.
  const auto whole = [](sqlite3_value* value) {
    const auto* bytes = reinterpret_cast<const char*>(sqlite3_value_text(value));
    return fromUtf8(std::string_view(bytes ? bytes : "", static_cast<std::size_t>(sqlite3_value_bytes(value))));
  };
  const std::wstring pattern = whole(argv[0]);
  const std::wstring text = whole(argv[1]);
  sqlite3_result_int(ctx, (*matcher)(text, pattern) ? 1 : 0);
}

class SqliteCursor final : public RowCursor {
 public:
  // Takes a prepared, bound statement; steps once so that expression columns get the type
  // of their first value. An owned statement is finalised with the cursor (also when the
  // constructor throws); a kept one (the back end's, reused) is only reset.
  SqliteCursor(sqlite3* db, sqlite3_stmt* stmt, bool owned = true) : db_(db), stmt_(stmt), owned_(owned) {
    try {
      const WorkingOn working(stmt_);
      step();
    } catch (...) {
      release();
      throw;
    }
    const int n = sqlite3_column_count(stmt_);
    bool oneTable = n > 0;
    std::string firstTable;
    const std::vector<std::string> declared = agreedDeclaredTypes(db_, stmt_);
    for (int i = 0; i < n; ++i) {
      const int storage = hasRow_ ? sqlite3_column_type(stmt_, i) : SQLITE_NULL;
      ColumnInfo c = columnFromDeclaredType(fromUtf8(sqlite3_column_name(stmt_, i)),
                                            fromUtf8(declared[static_cast<std::size_t>(i)]), storage);
      const char* table = sqlite3_column_table_name(stmt_, i);
      const char* origin = sqlite3_column_origin_name(stmt_, i);
      if (!table || !origin || (i > 0 && firstTable != table)) oneTable = false;
      if (i == 0 && table) firstTable = table;
      if (table && origin) {
        const char* declared = nullptr;
        int notNull = 0, primaryKey = 0, autoInc = 0;
        if (sqlite3_table_column_metadata(db_, sqlite3_column_database_name(stmt_, i), table, origin,
                                          &declared, nullptr, &notNull, &primaryKey, &autoInc) == SQLITE_OK) {
          c.nullable = notNull == 0 && !autoInc;
          c.autoIncrement = autoInc != 0;
          // An INTEGER PRIMARY KEY column is the row key itself.
          if (primaryKey && declared && sqlite3_stricmp(declared, "INTEGER") == 0 && keyed_.keyColumn < 0)
            keyed_.keyColumn = i;
        }
      }
      columns_.push_back(std::move(c));
    }
    if (oneTable && keyed_.keyColumn >= 0)
      keyed_.table = fromUtf8(firstTable);
    else
      keyed_ = {};
  }
  KeyedTable keyedTable() const override { return keyed_; }
  ~SqliteCursor() override { release(); }

  const std::vector<ColumnInfo>& columns() const override { return columns_; }

  bool next(std::vector<Variant>& row) override {
    if (!hasRow_) return false;
    const int n = static_cast<int>(columns_.size());
    row.resize(n);
    for (int i = 0; i < n; ++i)
      row[i] = readSqliteValue(stmt_, i, columns_[i].typedByValues ? adEmpty : columns_[i].type);
    step();
    return true;
  }

 private:
  void release() noexcept {
    if (owned_)
      sqlite3_finalize(stmt_);
    else
      sqlite3_reset(stmt_);
  }
  void step() {
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) {
      hasRow_ = true;
    } else if (rc == SQLITE_DONE) {
      hasRow_ = false;
    } else {
      hasRow_ = false;
      throwIfInterrupted(db_);
      throw ComError(adErrProviderFailed, errorText(db_), kSqliteErrorSource);
    }
  }

  sqlite3* db_;
  sqlite3_stmt* stmt_;
  bool owned_;
  bool hasRow_ = false;
  std::vector<ColumnInfo> columns_;
  KeyedTable keyed_;
};

}  // namespace

bool isJetDatabaseFile(const std::wstring& path) {
  // The path comes from a connection string: what stands there after the caller's check may be
  // a named pipe, which must not hold the read up.
  int fd = -1;
  try {
    fd = openRegularFileForReading(path);
  } catch (const ComError&) {
    throw;  // a stop while the open waited
  } catch (const std::exception&) {
    return false;
  }
  char head[32] = {};
  std::size_t n = 0;
  try {
    n = readDataFileAt(fd, 0, head, sizeof head, path);
  } catch (const std::runtime_error&) {
    ::close(fd);
    throw;
  }
  ::close(fd);
  const std::string h(head, n);
  return h.find("Standard Jet DB") != std::string::npos || h.find("Standard ACE DB") != std::string::npos;
}

SqliteBackend::SqliteBackend(sqlite3* db) : db_(db) {
  sqlite3_extended_result_codes(db_, 1);
  // Every name is quoted as an identifier; SQLite would read a quoted name that is no column as
  // a text, and a filter on a missing column would then compare a constant and match every row
  // or none. Without that fallback such a statement fails, naming the column.
  sqlite3_db_config(db_, SQLITE_DBCONFIG_DQS_DML, 0, static_cast<int*>(nullptr));
  sqlite3_db_config(db_, SQLITE_DBCONFIG_DQS_DDL, 0, static_cast<int*>(nullptr));
  sqlite3_busy_timeout(db_, 30000);
  sqlite3_progress_handler(db_, kStepsBetweenInterruptionChecks, progressHandler, nullptr);
  // The connection's temporary database holds the tables an analysis makes for one run, millions
  // of rows each on a large day. Dropping such a table visits every page of it in one step that
  // nothing can interrupt or count (about a quarter of a second for each million rows at 4 KiB a
  // page, many seconds on a day of tens of millions): in pages of 64 KiB it visits a sixteenth as
  // many. Set before the temporary database exists.
  sqlite3_exec(db_, "PRAGMA temp.page_size = 65536", nullptr, nullptr, nullptr);
  // Database names and statements come from data: no statement may load a library
  // (load_extension()) or register a tokenizer by its address (fts3_tokenizer(), which this
  // SQLite enables by default), and the authorizer keeps statements to the database itself.
  sqlite3_db_config(db_, SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 0, nullptr);
  sqlite3_db_config(db_, SQLITE_DBCONFIG_ENABLE_FTS3_TOKENIZER, 0, nullptr);
  sqlite3_set_authorizer(db_, authorizeStatement, &own_);
  if (const LikeMatcher& m = registeredLikeMatcher()) {
    auto* copy = new LikeMatcher(m);
    const auto destroy = [](void* p) { delete static_cast<LikeMatcher*>(p); };
    sqlite3_create_function_v2(db_, "like", 2, SQLITE_UTF8 | SQLITE_DETERMINISTIC, copy,
                               likeFunction, nullptr, nullptr, destroy);
  }
}

SqliteBackend::~SqliteBackend() {
  forgetInsertStatements();
  sqlite3_close_v2(db_);
}

sqlite3_stmt* SqliteBackend::prepareKept(const std::wstring& sql) {
  const std::string utf8 = toUtf8(sql);
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v3(db_, utf8.c_str(), static_cast<int>(utf8.size()), SQLITE_PREPARE_PERSISTENT, &stmt,
                         nullptr) != SQLITE_OK) {
    sqlite3_finalize(stmt);
    fail({});
  }
  return stmt;
}

void SqliteBackend::forgetInsertStatements() noexcept {
  for (auto& [key, statement] : insertStatements_) sqlite3_finalize(statement);
  insertStatements_.clear();
  for (auto& [key, statement] : readStatements_) sqlite3_finalize(statement);
  readStatements_.clear();
}

std::unique_ptr<SqliteBackend> SqliteBackend::openFile(const std::wstring& path, bool create) {
  const std::filesystem::path p(toUtf8(path));
  std::error_code ec;
  const bool exists = std::filesystem::exists(p, ec);
  if (!exists && !create)
    throw ComError(adErrProviderFailed, L"Could not find file '" + path + L"'.", kSqliteErrorSource);
  // A named pipe or a device would block the first read or feed it without end.
  if (exists && !std::filesystem::is_regular_file(p, ec))
    throw ComError(adErrProviderFailed, L"'" + path + L"' is not a database file.", kSqliteErrorSource);
  bool jet = false;
  try {
    jet = exists && isJetDatabaseFile(path);
  } catch (const ComError&) {
    throw;  // a stop
  } catch (const std::runtime_error& e) {
    throw ComError(adErrProviderFailed, fromUtf8(e.what()), kSqliteErrorSource);
  }
  if (jet)
    throw ComError(adErrProviderFailed,
                   L"'" + path + L"' is a Microsoft Access (Jet) database file; such files cannot be "
                   L"read on this system. Export its tables to CSV files or to an SQLite database.",
                   kSqliteErrorSource);
  // This SQLite reads a name starting with "file:" as a URI whatever the flags say, and a URI
  // may ask for the file to be made (mode=rwc): an absolute path never starts so.
  const std::filesystem::path absolute = std::filesystem::absolute(p, ec);
  if (ec)
    throw ComError(adErrProviderFailed, L"Cannot open the database '" + path + L"': " + fromUtf8(systemErrorText(ec.value())),
                   kSqliteErrorSource);
  configureSqliteOnce();
  sqlite3* db = nullptr;
  const int flags = SQLITE_OPEN_READWRITE | (create ? SQLITE_OPEN_CREATE : 0) | SQLITE_OPEN_NOMUTEX;
  const int rc = sqlite3_open_v2(absolute.c_str(), &db, flags, nullptr);
  if (rc != SQLITE_OK) {
    std::wstring why = db ? errorText(db) : L"out of memory";
    sqlite3_close_v2(db);
    throw ComError(adErrProviderFailed, L"Cannot open the database '" + path + L"': " + why,
                   kSqliteErrorSource);
  }
  std::unique_ptr<SqliteBackend> backend(new SqliteBackend(db));
  // A file that is not SQLite only shows itself on the first read.
  if (sqlite3_exec(db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr) != SQLITE_OK)
    throw ComError(adErrProviderFailed,
                   L"'" + path + L"' is not a database this system can open: " + errorText(db),
                   kSqliteErrorSource);
  return backend;
}

std::unique_ptr<SqliteBackend> SqliteBackend::openMemory() {
  configureSqliteOnce();
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(":memory:", &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr) !=
      SQLITE_OK) {
    sqlite3_close_v2(db);
    throw ComError(E_OUTOFMEMORY, L"Cannot create an in-memory database", kSqliteErrorSource);
  }
  return std::unique_ptr<SqliteBackend>(new SqliteBackend(db));
}

DatabaseImage SqliteBackend::image() {
  DatabaseImage out;
  sqlite3_int64 size = 0;
  out.bytes.reset(sqlite3_serialize(db_, "main", &size, 0));
  if (!out.bytes) throw ComError(E_OUTOFMEMORY, L"Cannot copy an in-memory database", kSqliteErrorSource);
  out.size = size;
  return out;
}

void SqliteBackend::loadImage(const std::string& schema, DatabaseImage image) {
  own_.loadingImage = true;
  const int rc = sqlite3_deserialize(db_, schema.c_str(), image.bytes.get(), image.size, image.size,
                                     SQLITE_DESERIALIZE_FREEONCLOSE | SQLITE_DESERIALIZE_READONLY);
  own_.loadingImage = false;
  // SQLite frees the image even when it fails.
  image.bytes.release();
  if (rc != SQLITE_OK) fail(L"Loading the rows built in memory failed");
}

void SqliteBackend::createVirtualTable(const std::wstring& table, const std::string& module) {
  struct Passing {
    SqliteOwnStatements& own;
    ~Passing() { own.virtualTable.clear(), own.virtualTableModule.clear(); }
  } passing{own_};
  own_.virtualTable = toUtf8(table);
  own_.virtualTableModule = module;
  executeNative(L"CREATE VIRTUAL TABLE main." + quoteIdentifier(table) + L" USING " + fromUtf8(module), {}, nullptr);
}

void SqliteBackend::fail(const std::wstring& what) const {
  throwIfInterrupted(db_);
  throw ComError(adErrProviderFailed, what.empty() ? errorText(db_) : what + L": " + errorText(db_),
                 kSqliteErrorSource);
}

std::unique_ptr<RowCursor> SqliteBackend::executeNative(const std::wstring& sql,
                                                        const std::vector<Variant>& params,
                                                        std::int64_t* affected) {
  return runStatements(sql, params, affected, nullptr);
}

std::unique_ptr<RowCursor> SqliteBackend::executeQuery(const std::wstring& sql, const std::vector<Variant>& params,
                                                       std::int64_t* affected, const std::function<void()>& refuse) {
  const JetStatement jet = translateJetSql(sql);
  if (!jet.intoTable.empty()) refuse();  // it makes a table
  return runStatements(jet.sql, params, affected, &refuse);
}

std::unique_ptr<RowCursor> SqliteBackend::runStatements(const std::wstring& sql, const std::vector<Variant>& params,
                                                        std::int64_t* affected, const std::function<void()>* refuse) {
  const std::string utf8 = toUtf8(sql);
  const char* tail = utf8.c_str();
  const char* const end = utf8.c_str() + utf8.size();
  std::int64_t changed = 0;
  bool first = true;
  // A script may hold several statements; the parameters belong to the first.
  while (tail < end) {
    sqlite3_stmt* stmt = nullptr;
    own_.pragmaPrepared = false;
    own_.preparingQuery = refuse != nullptr;
    const int prepared = sqlite3_prepare_v2(db_, tail, static_cast<int>(end - tail), &stmt, &tail);
    own_.preparingQuery = false;
    if (prepared != SQLITE_OK) {
      if (refuse && own_.pragmaPrepared) (*refuse)();  // a pragma the rules refuse
      fail({});
    }
    if (!stmt) break;  // only blanks or comments were left
    // What a statement does is SQLite's to say, not its first word: WITH, VALUES or a comment may
    // begin a query, and WITH may begin an INSERT. A pragma may read and still set.
    if (refuse && sqlite3_stmt_isexplain(stmt) == 0 &&
        (!sqlite3_stmt_readonly(stmt) || sqlite3_column_count(stmt) == 0 || own_.pragmaPrepared)) {
      sqlite3_finalize(stmt);
      (*refuse)();
      fail(L"A statement that is no query is refused");  // refuse throws; this is its fallback
    }
    if (first) {
      const int wanted = sqlite3_bind_parameter_count(stmt);
      if (static_cast<std::size_t>(wanted) > params.size()) {
        sqlite3_finalize(stmt);
        throw ComError(adErrProviderFailed,
                       L"No value given for one or more required parameters.", kSqliteErrorSource);
      }
      try {
        for (int i = 0; i < wanted; ++i) bindSqliteValue(stmt, i + 1, params[static_cast<std::size_t>(i)]);
      } catch (...) {
        sqlite3_finalize(stmt);
        throw;
      }
    }
    first = false;
    if (sqlite3_column_count(stmt) > 0) {
      if (affected) *affected = 0;
      return std::make_unique<SqliteCursor>(db_, stmt);
    }
    int rc;
    {
      const WorkingOn working(stmt);
      rc = sqlite3_step(stmt);
    }
    sqlite3_finalize(stmt);
    if (rc != SQLITE_DONE && rc != SQLITE_ROW) fail({});
    changed += sqlite3_changes64(db_);
  }
  if (affected) *affected = changed;
  return nullptr;
}

void SqliteBackend::executeForEach(const std::wstring& sql,
                                   const std::function<bool(std::vector<Variant>&)>& nextRow) {
  sqlite3_stmt* stmt = nullptr;
  const std::string utf8 = toUtf8(sql);
  if (sqlite3_prepare_v2(db_, utf8.c_str(), static_cast<int>(utf8.size()), &stmt, nullptr) != SQLITE_OK) fail({});
  std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> owner(stmt, sqlite3_finalize);
  std::vector<Variant> row;
  while (nextRow(row)) {
    for (std::size_t i = 0; i < row.size(); ++i) bindSqliteValue(stmt, static_cast<int>(i + 1), row[i]);
    if (sqlite3_step(stmt) != SQLITE_DONE) fail({});
    sqlite3_reset(stmt);
  }
}

std::unique_ptr<RowCursor> SqliteBackend::execute(const std::wstring& sql,
                                                  const std::vector<Variant>& params,
                                                  std::int64_t* affected) {
  const JetStatement jet = translateJetSql(sql);
  if (jet.intoTable.empty()) return executeNative(jet.sql, params, affected);

  // SELECT ... INTO: create the target with the result's declared types, then fill it.
  std::vector<ColumnInfo> columns;
  {
    std::unique_ptr<RowCursor> probe = executeNative(jet.sql, params, nullptr);
    if (!probe) fail(L"SELECT ... INTO needs a SELECT");
    columns = probe->columns();
  }
  for (auto& c : columns) c.autoIncrement = false, c.nullable = true;
  createTable(jet.intoTable, columns);
  return executeNative(L"INSERT INTO " + quoteIdentifier(jet.intoTable) + L" " + jet.sql, params, affected);
}

std::unique_ptr<RowCursor> SqliteBackend::openTable(const std::wstring& table, bool withKey) {
  if (!hasTable(table))
    throw ComError(adErrProviderFailed, L"The table '" + table + L"' does not exist.", kSqliteErrorSource);
  std::wstring sql = L"SELECT ";
  if (withKey) sql += L"rowid AS " + quoteIdentifier(rowKeyName()) + L", ";
  sql += L"* FROM " + quoteIdentifier(table);
  return executeNative(sql, {}, nullptr);
}

std::vector<Variant> SqliteBackend::insertRow(const std::wstring& table,
                                              const std::vector<std::wstring>& names,
                                              const std::vector<Variant>& values) {
  return readRow(table, appendRow(table, names, values));
}

std::wstring SqliteBackend::insertSql(const std::wstring& table, const std::vector<std::wstring>& names,
                                     bool fromCellRows, std::size_t fixed) const {
  std::wstring sql = L"INSERT INTO " + quoteIdentifier(table);
  if (names.empty()) return sql + L" DEFAULT VALUES";
  std::wstring cols, marks;
  for (std::size_t i = 0; i < names.size(); ++i) {
    cols += (i ? L", " : L"") + quoteIdentifier(names[i]);
    marks += i ? L", ?" : L"?";
  }
  if (fromCellRows) return sql + L" (" + cols + L") " + fromUtf8(selectCellRows(names.size() - fixed, fixed));
  return sql + L" (" + cols + L") VALUES (" + marks + L")";
}

std::wstring SqliteBackend::cellRowsInOrderSql(const std::wstring& table, const std::vector<std::wstring>& names,
                                              std::size_t fixed) {
  // Named in the table's own order, the columns are read from the cell rows straight into the
  // places the row is stored from; in any other order SQLite copies every value once more, a
  // step of its own per value. A column given no value then reads NULL, what it gets when it
  // has no default, and the rowid's own column NULL, which makes the next key as leaving it out
  // does.
  const std::size_t given = names.size() - fixed;
  const std::wstring rowKey = rowKeyColumn(table);
  auto cursor = executeNative(
      L"SELECT name, CASE WHEN hidden <> 0 THEN 'hidden' WHEN dflt_value IS NOT NULL THEN 'default' ELSE '' END "
      L"FROM pragma_table_xinfo(?)",
      {Variant(table)}, nullptr);
  std::vector<CellRowsItem> items;
  std::wstring columns;
  std::size_t named = 0;
  std::vector<Variant> row;
  while (cursor && cursor->next(row)) {
    const std::wstring& name = row[0].bstr();
    const std::wstring& kind = row[1].bstr();
    if (kind == L"hidden") return std::wstring();
    CellRowsItem item;
    for (std::size_t i = 0; i < names.size(); ++i) {
      if (!equalsAsciiNoCase(names[i], name)) continue;
      if (item.from != CellRowsItem::From::Null) return std::wstring();  // named twice
      item = i < given ? CellRowsItem{CellRowsItem::From::Cell, i} : CellRowsItem{CellRowsItem::From::Parameter, i - given + 2};
      ++named;
    }
    if (item.from == CellRowsItem::From::Null && kind == L"default" && !equalsAsciiNoCase(name, rowKey))
      return std::wstring();
    columns += (items.empty() ? L"" : L", ") + quoteIdentifier(name);
    items.push_back(item);
  }
  if (named != names.size() || items.empty()) return std::wstring();
  return L"INSERT INTO " + quoteIdentifier(table) + L" (" + columns + L") " + fromUtf8(selectCellRows(given, items));
}

Variant SqliteBackend::stepInsert(sqlite3_stmt* insert) {
  const int rc = sqlite3_step(insert);
  if (rc != SQLITE_DONE && rc != SQLITE_ROW) {
    const std::wstring why = errorText(db_);
    const bool interrupted = (rc & 0xff) == SQLITE_INTERRUPT;
    sqlite3_reset(insert);
    sqlite3_clear_bindings(insert);
    if (interrupted) throwIfInterruptionRequested();
    throw ComError(adErrProviderFailed, why, kSqliteErrorSource);
  }
  sqlite3_reset(insert);
  return Variant(static_cast<std::int64_t>(sqlite3_last_insert_rowid(db_)));
}

Variant SqliteBackend::appendRow(const std::wstring& table, const std::vector<std::wstring>& names,
                                 const std::vector<Variant>& values) {
  if (values.size() < names.size())
    throw ComError(adErrProviderFailed, L"No value given for one or more required parameters.", kSqliteErrorSource);
  // Kept statements need no check of the schema version: SQLite prepares them again itself
  // when the schema moved, and an INSERT names its columns (a column gone fails as it would
  // in a statement prepared afresh).
  insertKey_.assign(table);
  for (const auto& name : names) (insertKey_ += L'\0') += name;
  auto found = insertStatements_.find(insertKey_);
  if (found == insertStatements_.end()) found = insertStatements_.emplace(insertKey_, prepareKept(insertSql(table, names))).first;
  sqlite3_stmt* const insert = found->second;
  try {
    for (std::size_t i = 0; i < names.size(); ++i) bindSqliteValue(insert, static_cast<int>(i + 1), values[i]);
  } catch (...) {
    sqlite3_clear_bindings(insert);
    throw;
  }
  const Variant key = stepInsert(insert);
  sqlite3_clear_bindings(insert);
  return key;
}

namespace {

// Owns its statement; finalising it after the connection closed is allowed (sqlite3_close_v2
// keeps the handle until its last statement goes).
class SqlitePreparedAppend final : public PreparedAppend {
 public:
  // given: the columns whose values the cells give, the fixed values after them. cellRows: the
  // INSERT reads the rows from the connection's cell rows (parameter 1, the fixed values
  // parameters 2, 3, ...); otherwise it takes one row of parameters, the fixed values last.
  SqlitePreparedAppend(std::function<Variant(sqlite3_stmt*)> step, sqlite3_stmt* insert, std::size_t given,
                       std::vector<CellValue> fixed, bool cellRows)
      : step_(std::move(step)), insert_(insert), given_(given), fixed_(std::move(fixed)), cellRows_(cellRows) {}
  ~SqlitePreparedAppend() override { sqlite3_finalize(insert_); }
  Variant append(const CellValue* const* cells, std::size_t rows) override {
    Variant key;
    if (rows == 0) return key;
    // Every parameter is bound again for every step, so texts bound in place are never read
    // after the caller changed them.
    const int firstFixed = cellRows_ ? 2 : static_cast<int>(given_) + 1;
    if (cellRows_) {
      // One step for all the rows; the pointer is unbound after it, so no later step reads
      // cells the caller has moved on from.
      const CellRows block{cells, given_, rows};
      bindCellRows(insert_, 1, block);
      bindFixed(firstFixed);
      key = step_(insert_);
      sqlite3_bind_null(insert_, 1);
      return key;
    }
    for (std::size_t r = 0; r < rows; ++r, cells += given_) {
      for (std::size_t i = 0; i < given_; ++i) bindSqliteCell(insert_, static_cast<int>(i + 1), *cells[i], true);
      bindFixed(firstFixed);
      key = step_(insert_);
    }
    return key;
  }

 private:
  void bindFixed(int first) {
    for (std::size_t i = 0; i < fixed_.size(); ++i) bindSqliteCell(insert_, first + static_cast<int>(i), fixed_[i], true);
  }

  std::function<Variant(sqlite3_stmt*)> step_;
  sqlite3_stmt* insert_;
  std::size_t given_;
  std::vector<CellValue> fixed_;
  bool cellRows_;
};

}  // namespace

std::unique_ptr<PreparedAppend> SqliteBackend::prepareAppend(const std::wstring& table,
                                                             const std::vector<std::wstring>& names,
                                                             const std::vector<CellValue>& fixed) {
  // Rows given from memory need neither a statement nor a binding per value: about a third of
  // the instructions of writing a results table row by row. An insert whose rows give no cell
  // (no column, or fixed values alone: cell rows of no column would be no rows), or of as many
  // columns as a table may have (the cell rows have one more), goes row by row.
  const std::size_t given = names.size() - fixed.size();
  const bool cellRows =
      given > 0 && names.size() < static_cast<std::size_t>(sqlite3_limit(db_, SQLITE_LIMIT_COLUMN, -1));
  if (cellRows && cellRowsWidths_.count(given) == 0) {
    registerCellRows(db_, given);
    cellRowsWidths_.insert(given);
  }
  std::wstring sql = cellRows ? cellRowsInOrderSql(table, names, fixed.size()) : std::wstring();
  if (sql.empty()) sql = insertSql(table, names, cellRows, fixed.size());
  sqlite3_stmt* insert = prepareKept(sql);
  return std::make_unique<SqlitePreparedAppend>([this](sqlite3_stmt* s) { return stepInsert(s); }, insert, given,
                                                fixed, cellRows);
}

std::vector<Variant> SqliteBackend::readRow(const std::wstring& table, const Variant& key) {
  auto found = readStatements_.find(table);
  if (found == readStatements_.end())
    found = readStatements_
                .emplace(table, prepareKept(L"SELECT rowid AS " + quoteIdentifier(rowKeyName()) + L", * FROM " +
                                            quoteIdentifier(table) + L" WHERE rowid = ?"))
                .first;
  bindSqliteValue(found->second, 1, key);
  // The columns are described anew: '*' follows the table's columns when the schema moved.
  SqliteCursor cursor(db_, found->second, false);
  std::vector<Variant> row;
  if (!cursor.next(row)) fail(L"The inserted row cannot be read back");
  return row;
}

std::wstring SqliteBackend::rowKeyColumn(const std::wstring& table) {
  // Only a sole INTEGER PRIMARY KEY column is another name of the rowid.
  auto cursor = executeNative(L"SELECT name, type FROM pragma_table_info(?) WHERE pk > 0", {Variant(table)}, nullptr);
  std::vector<Variant> row;
  std::wstring name;
  int keys = 0;
  while (cursor && cursor->next(row)) {
    ++keys;
    if (row[1].vt() == VT_BSTR && equalsAsciiNoCase(row[1].bstr(), L"INTEGER")) name = row[0].bstr();
  }
  return keys == 1 ? name : std::wstring();
}

std::wstring SqliteBackend::writtenOrderColumn(const std::wstring& table) {
  auto ordinary = executeNative(
      L"SELECT name FROM sqlite_master WHERE type = 'table' AND name = ? COLLATE NOCASE AND "
      L"upper(sql) NOT LIKE 'CREATE VIRTUAL%'",
      {Variant(table)}, nullptr);
  std::vector<Variant> row;
  if (!ordinary || !ordinary->next(row)) return {};
  // A column named like the row number hides it.
  for (const ColumnInfo& column : tableColumns(table))
    if (equalsAsciiNoCase(column.name, L"rowid")) return {};
  try {
    // A table without row numbers refuses them.
    executeNative(L"SELECT rowid FROM " + quoteIdentifier(table) + L" WHERE 0", {}, nullptr);
  } catch (const ComError&) {
    return {};
  }
  return L"rowid";
}

void SqliteBackend::updateRow(const std::wstring& table, const Variant& key,
                              const std::vector<std::wstring>& names,
                              const std::vector<Variant>& values) {
  if (names.empty()) return;
  std::wstring sql = L"UPDATE " + quoteIdentifier(table) + L" SET ";
  for (std::size_t i = 0; i < names.size(); ++i) sql += (i ? L", " : L"") + quoteIdentifier(names[i]) + L" = ?";
  sql += L" WHERE rowid = ?";
  std::vector<Variant> params = values;
  params.push_back(key);
  std::int64_t affected = 0;
  executeNative(sql, params, &affected);
  if (affected != 1)
    throw ComError(adErrProviderFailed, L"The row to update no longer exists.", kSqliteErrorSource);
}

bool SqliteBackend::hasTable(const std::wstring& table) {
  auto cursor = executeNative(
      L"SELECT 1 FROM sqlite_master WHERE type IN ('table','view') AND name = ? COLLATE NOCASE",
      {Variant(table)}, nullptr);
  std::vector<Variant> row;
  return cursor && cursor->next(row);
}

std::vector<TableInfo> SqliteBackend::tables() {
  std::vector<TableInfo> out;
  auto cursor = executeNative(
      L"SELECT name, type FROM sqlite_master WHERE type IN ('table','view') ORDER BY name", {}, nullptr);
  std::vector<Variant> row;
  while (cursor && cursor->next(row)) {
    const std::wstring name = row[0].bstr();
    std::wstring type = row[1].bstr() == L"view" ? L"VIEW" : L"TABLE";
    if (name.rfind(L"sqlite_", 0) == 0) type = L"SYSTEM TABLE";
    out.push_back({name, type});
  }
  return out;
}

std::vector<ColumnInfo> SqliteBackend::tableColumns(const std::wstring& table) {
  if (!hasTable(table))
    throw ComError(adErrItemNotFound, L"The table '" + table + L"' does not exist.", kSqliteErrorSource);
  std::vector<ColumnInfo> out;
  auto cursor = executeNative(L"SELECT name, type, \"notnull\", pk FROM pragma_table_info(?)",
                              {Variant(table)}, nullptr);
  auto sqlCursor = executeNative(L"SELECT sql FROM sqlite_master WHERE name = ? COLLATE NOCASE",
                                 {Variant(table)}, nullptr);
  std::vector<Variant> row;
  std::wstring createSql;
  if (sqlCursor && sqlCursor->next(row) && row[0].vt() == VT_BSTR) createSql = row[0].bstr();
  const bool autoIncrementTable = createSql.find(L"AUTOINCREMENT") != std::wstring::npos;
  while (cursor && cursor->next(row)) {
    const std::wstring type = row[1].vt() == VT_BSTR ? row[1].bstr() : L"";
    ColumnInfo c = columnFromDeclaredType(row[0].bstr(), type);
    const bool pk = row[3].vt() != VT_NULL && row[3].i4() != 0;
    c.nullable = row[2].i4() == 0 && !pk;
    if (pk && autoIncrementTable && c.type == adInteger) c.autoIncrement = true;
    out.push_back(std::move(c));
  }
  return out;
}

void SqliteBackend::createTable(const std::wstring& table, const std::vector<ColumnInfo>& columns) {
  std::wstring sql = L"CREATE TABLE " + quoteIdentifier(table) + L" (";
  for (std::size_t i = 0; i < columns.size(); ++i)
    sql += (i ? L", " : L"") + quoteIdentifier(columns[i].name) + L" " + declaredTypeFor(columns[i]);
  sql += L")";
  executeNative(sql, {}, nullptr);
}

void SqliteBackend::renameTable(const std::wstring& from, const std::wstring& to) {
  if (!hasTable(from))
    throw ComError(adErrItemNotFound, L"The table '" + from + L"' does not exist.", kSqliteErrorSource);
  executeNative(L"ALTER TABLE " + quoteIdentifier(from) + L" RENAME TO " + quoteIdentifier(to), {}, nullptr);
}

std::wstring SqliteBackend::quoteIdentifier(const std::wstring& name) const {
  return quoteSqliteIdentifier(name);
}

void SqliteBackend::setCommandTimeout(std::int32_t seconds) {
  // Statements here only wait for other writers' locks; that wait is what the timeout bounds.
  const long long ms = seconds <= 0 ? INT_MAX : static_cast<long long>(seconds) * 1000;
  sqlite3_busy_timeout(db_, static_cast<int>(std::min<long long>(ms, INT_MAX)));
}

int SqliteBackend::allowSortWorkers(int workers) {
  // SQLite sorts the runs of a sort larger than the page cache and merges them in these threads
  // (each holding one run of the cache's size) when its build allows them; the pragma "threads"
  // sets the same limit.
  return sqlite3_limit(db_, SQLITE_LIMIT_WORKER_THREADS, std::max(workers, 0));
}

}  // namespace orvane::ado
