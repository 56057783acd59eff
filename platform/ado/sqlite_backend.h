// The SQLite back end: Access/Jet connection strings and every database the system writes
// itself (the files keep their ".mdb" names; their content is SQLite 3).
//
// Statements are Jet SQL, rewritten by translateJetSql; SELECT ... INTO creates the target
// with the result's column types. Text columns compare without case (COLLATE NOCASE, ASCII
// letters), dates are REAL automation dates. LIKE uses the matcher registered in like_hook.h
// when there is one.
//
// Thread rules: one thread at a time; cursors must not outlive the back end.
#pragma once

#include <sqlite3.h>

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>

#include "platform/ado/backend.h"

namespace orvane::ado {

// What a connection's authorizer lets through beyond its rules, each only while the call of the
// back end's own that needs it runs.
struct SqliteOwnStatements {
  bool loadingImage = false;        // loadImage's ATTACH of SQLite's own, naming no file
  std::string virtualTable;         // createVirtualTable's table (UTF-8) ...
  std::string virtualTableModule;   // ... and its module
  // Set by the authorizer when a statement being prepared is a pragma (executeQuery's question).
  bool pragmaPrepared = false;
  // Set while a statement of executeQuery is prepared: a pragma given a value is denied there,
  // since SQLite applies several settings (cache_size, temp_store, threads ...) while preparing,
  // before the statement could be refused. The back end's own statements are not prepared then.
  bool preparingQuery = false;
};

// A whole database as SQLite keeps it on disk, in memory (sqlite3_serialize).
struct DatabaseImage {
  std::unique_ptr<unsigned char, void (*)(void*)> bytes{nullptr, sqlite3_free};
  std::int64_t size = 0;
};

class SqliteBackend final : public Backend {
 public:
  // Opens the database file at path (UTF-8 on disk). A missing file throws ComError
  // adErrProviderFailed "Could not find file '<path>'" unless create is set, in which case an
  // empty database is made. A file that is a genuine Jet (Access) database throws a ComError
  // saying such files cannot be read here; any other non-SQLite file throws "... is not a
  // database this system can open".
  static std::unique_ptr<SqliteBackend> openFile(const std::wstring& path, bool create);
  // A new, empty in-memory database (the text back end's work area).
  static std::unique_ptr<SqliteBackend> openMemory();
  ~SqliteBackend() override;

  std::unique_ptr<RowCursor> execute(const std::wstring& sql, const std::vector<Variant>& params,
                                     std::int64_t* affected) override;
  std::unique_ptr<RowCursor> openTable(const std::wstring& table, bool withKey) override;
  std::wstring rowKeyName() const override { return L"__orvane_rowid"; }
  std::vector<Variant> insertRow(const std::wstring& table, const std::vector<std::wstring>& names,
                                 const std::vector<Variant>& values) override;
  Variant appendRow(const std::wstring& table, const std::vector<std::wstring>& names,
                    const std::vector<Variant>& values) override;
  // The INSERT is prepared once and reads the cells of all its rows in place, texts without a
  // copy (sqlite_cell_rows.h).
  std::unique_ptr<PreparedAppend> prepareAppend(const std::wstring& table, const std::vector<std::wstring>& names,
                                                const std::vector<CellValue>& fixed = {}) override;
  std::vector<Variant> readRow(const std::wstring& table, const Variant& key) override;
  std::wstring rowKeyColumn(const std::wstring& table) override;
  // "rowid" for an ordinary table of the database (rows are numbered as they are written);
  // nothing for a view, a table without row numbers or a text file's table, whose rows come in
  // the file's order already (and ordering them would sort the whole file).
  std::wstring writtenOrderColumn(const std::wstring& table) override;
  void updateRow(const std::wstring& table, const Variant& key,
                 const std::vector<std::wstring>& names,
                 const std::vector<Variant>& values) override;
  std::vector<TableInfo> tables() override;
  std::vector<ColumnInfo> tableColumns(const std::wstring& table) override;
  void createTable(const std::wstring& table, const std::vector<ColumnInfo>& columns) override;
  int allowSortWorkers(int workers) override;
  void renameTable(const std::wstring& from, const std::wstring& to) override;
  std::wstring quoteIdentifier(const std::wstring& name) const override;
  void setCommandTimeout(std::int32_t seconds) override;

  bool hasTable(const std::wstring& table);
  // Runs sql as execute does, but only what reads: each statement SQLite prepares of it must be
  // one it says changes nothing and that gives rows (a SELECT, VALUES, WITH ... SELECT, whatever
  // comments come first), or an EXPLAIN, which runs nothing; no pragma, no transaction or ATTACH,
  // no SELECT ... INTO. For any other, refuse is called (it throws) before the statement runs.
  std::unique_ptr<RowCursor> executeQuery(const std::wstring& sql, const std::vector<Variant>& params,
                                          std::int64_t* affected, const std::function<void()>& refuse);
  // Runs SQLite SQL (not Jet SQL) with parameters; for the text back end's loading.
  std::unique_ptr<RowCursor> executeNative(const std::wstring& sql,
                                           const std::vector<Variant>& params,
                                           std::int64_t* affected);
  // Runs one SQLite statement once per parameter row that nextRow supplies (it returns false
  // when there are no more), preparing it once: bulk loading.
  void executeForEach(const std::wstring& sql, const std::function<bool(std::vector<Variant>&)>& nextRow);
  sqlite3* handle() const noexcept { return db_; }
  // Makes table (in the main database) a virtual table of module, which the caller registered
  // on the connection, with no arguments: the one CREATE VIRTUAL TABLE a connection lets
  // through, while this call runs. The engine's failure throws ComError.
  void createVirtualTable(const std::wstring& table, const std::string& module);

  // The connection's main database, whole (committed content only: call outside a transaction).
  DatabaseImage image();
  // Puts image in place of the attached database named schema (attached as ':memory:' first),
  // read-only, dropping what that database held; the connection owns the image from now on.
  // Outside a transaction that read or wrote schema.
  void loadImage(const std::string& schema, DatabaseImage image);

 private:
  explicit SqliteBackend(sqlite3* db);
  [[noreturn]] void fail(const std::wstring& what) const;
  // executeNative, with refuse (when set) asked of each statement that is not a query
  // (executeQuery).
  std::unique_ptr<RowCursor> runStatements(const std::wstring& sql, const std::vector<Variant>& params,
                                           std::int64_t* affected, const std::function<void()>* refuse);
  // A statement kept across calls; kept statements are always reset after use, so they hold
  // no lock between calls.
  sqlite3_stmt* prepareKept(const std::wstring& sql);
  // INSERT INTO table (names) VALUES (?, ...), or DEFAULT VALUES without names. fromCellRows:
  // INSERT INTO table (names) SELECT ... FROM the cell rows (sqlite_cell_rows.h), the last
  // fixed names from parameters 2, 3, ...
  std::wstring insertSql(const std::wstring& table, const std::vector<std::wstring>& names,
                         bool fromCellRows = false, std::size_t fixed = 0) const;
  // The INSERT of prepareAppend that names every column of the table in the table's order (names
  // whose values the cells give, then the fixed ones); "" when the table has a column that it
  // cannot name so (one with a default or hidden, or a name given twice or not the table's).
  std::wstring cellRowsInOrderSql(const std::wstring& table, const std::vector<std::wstring>& names,
                                  std::size_t fixed);
  // Runs a bound INSERT, resets it and returns the new rowid; a failure resets it and throws.
  Variant stepInsert(sqlite3_stmt* insert);
  // Finalises the kept INSERT and read-back statements (close).
  void forgetInsertStatements() noexcept;

  sqlite3* db_;
  SqliteOwnStatements own_;
  // appendRow's INSERT per table and column list, and readRow's SELECT per table, prepared
  // once: parsing them for every row was most of the cost of writing a table row by row. They
  // go with the connection.
  std::map<std::wstring, sqlite3_stmt*> insertStatements_;
  std::map<std::wstring, sqlite3_stmt*> readStatements_;
  std::wstring insertKey_;  // appendRow's lookup key, kept to reuse its storage
  std::set<std::size_t> cellRowsWidths_;  // the cell rows registered, by columns (sqlite_cell_rows.h)
};

// True when the file begins with the signature of a Jet (Access) database; false when it cannot
// be opened as a regular file. Its first bytes are read as readDataFileAt reads
// (platform/win32/data_file_read.h), whose refusals and stops are thrown.
bool isJetDatabaseFile(const std::wstring& path);

}  // namespace orvane::ado
