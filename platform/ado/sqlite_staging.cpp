#include "platform/ado/sqlite_staging.h"

#include <algorithm>
#include <cstring>

#include "platform/ado/ado_types.h"
#include "platform/oleaut/com_error.h"
#include "platform/oleaut/conversion.h"
#include "platform/oleaut/utf8.h"

namespace orvane::ado {
namespace {

// The schemas the images are loaded into, beside the file's own.
std::wstring slotName(std::size_t slot) { return L"orvane_staged_" + std::to_wstring(slot); }

SqliteBackend& sqliteOf(Connection& connection) {
  auto* backend = dynamic_cast<SqliteBackend*>(&connection.backend());
  if (backend == nullptr)
    throw ComError(adErrFeatureNotAvailable, L"Rows are built in memory only for SQLite databases.", kAdoErrorSource);
  return *backend;
}

void run(SqliteBackend& backend, const std::wstring& sql, const std::vector<Variant>& params = {}) {
  backend.executeNative(sql, params, nullptr);
}

// Runs a table's or an index's statement as the file holds it, and nothing else: the statement
// SQLite itself read when it opened the file, one CREATE TABLE or CREATE INDEX, never a second
// statement written after it.
void createAsInFile(SqliteBackend& target, const std::wstring& statement) {
  const std::string sql = toUtf8(statement);
  sqlite3_stmt* stmt = nullptr;
  const char* tail = nullptr;
  const int rc = sqlite3_prepare_v2(target.handle(), sql.c_str(), static_cast<int>(sql.size()), &stmt, &tail);
  const bool blankTail = tail != nullptr && std::all_of(tail, sql.c_str() + sql.size(), [](char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
  });
  const std::string head = sql.substr(0, 20);
  const auto startsWith = [&](const char* prefix) { return sqlite3_strnicmp(head.c_str(), prefix, static_cast<int>(std::strlen(prefix))) == 0; };
  const bool create = startsWith("CREATE TABLE ") || startsWith("CREATE INDEX ") || startsWith("CREATE UNIQUE INDEX ");
  if (rc != SQLITE_OK || stmt == nullptr || !blankTail || !create) {
    sqlite3_finalize(stmt);
    throw ComError(adErrProviderFailed, L"The results file holds a table definition this system does not read: " + statement,
                   kSqliteErrorSource);
  }
  const int stepped = sqlite3_step(stmt);
  sqlite3_finalize(stmt);
  if (stepped != SQLITE_DONE)
    throw ComError(adErrProviderFailed, L"Copying a table definition failed: " + statement, kSqliteErrorSource);
}

}  // namespace

ComPtr<Connection> openStagingCopy(Connection& file, const std::vector<std::wstring>& tables) {
  SqliteBackend& source = sqliteOf(file);
  std::vector<Variant> row;
  auto pageSize = source.executeNative(L"PRAGMA page_size", {}, nullptr);
  std::wstring page = L"4096";
  if (pageSize->next(row)) page = std::to_wstring(toInt64(row.at(0)));

  ComPtr<Connection> copy = makeCom<Connection>();
  copy->open(SqliteBackend::openMemory(), L"");
  SqliteBackend& target = sqliteOf(*copy);
  run(target, L"PRAGMA page_size = " + page);
  for (const std::wstring& table : tables) {
    // The table first, then its indexes (automatic ones have no statement); not its triggers,
    // whose work the rows meet when they reach the file.
    auto statements = source.executeNative(
        L"SELECT sql FROM sqlite_master WHERE tbl_name = ?1 AND type IN ('table', 'index') AND sql IS NOT NULL "
        L"ORDER BY type <> 'table', rowid",
        {Variant(table)}, nullptr);
    while (statements->next(row)) createAsInFile(target, row.at(0).deref().bstr());
  }
  return copy;
}

std::int64_t nextAutoincrementKey(Connection& file, const std::wstring& table) {
  SqliteBackend& backend = sqliteOf(file);
  auto next = backend.executeNative(
      L"SELECT max(coalesce((SELECT seq FROM sqlite_sequence WHERE name = ?1), 0), coalesce((SELECT max(rowid) FROM " +
          backend.quoteIdentifier(table) + L"), 0)) + 1",
      {Variant(table)}, nullptr);
  std::vector<Variant> row;
  next->next(row);
  return toInt64(row.at(0));
}

void restartStaging(Connection& copy, const std::vector<std::wstring>& tables, const std::wstring& keyedTable,
                    std::int64_t nextKey) {
  SqliteBackend& backend = sqliteOf(copy);
  // A copy whose last image was cut by a failure may still be in its transaction.
  if (sqlite3_get_autocommit(backend.handle()) == 0) run(backend, L"ROLLBACK");
  run(backend, L"BEGIN");
  for (const std::wstring& table : tables) run(backend, L"DELETE FROM " + backend.quoteIdentifier(table));
  // An AUTOINCREMENT key of an empty table follows the last one recorded here.
  run(backend, L"DELETE FROM sqlite_sequence WHERE name = ?1", {Variant(keyedTable)});
  run(backend, L"INSERT INTO sqlite_sequence (name, seq) VALUES (?1, ?2)",
      {Variant(keyedTable), Variant(static_cast<std::int64_t>(nextKey - 1))});
}

DatabaseImage takeStagingImage(Connection& copy) {
  SqliteBackend& backend = sqliteOf(copy);
  run(backend, L"COMMIT");
  return backend.image();
}

StagedRowsCopier::StagedRowsCopier(Connection& file, std::size_t slotCount)
    : backend_(sqliteOf(file)), slotCount_(slotCount) {
  for (std::size_t slot = 0; slot < slotCount_; ++slot) run(backend_, L"ATTACH ':memory:' AS " + slotName(slot));
}

void StagedRowsCopier::load(std::size_t slot, DatabaseImage image) {
  backend_.loadImage(toUtf8(slotName(slot)), std::move(image));
}

void StagedRowsCopier::copyAll(std::size_t slot, const std::wstring& table) {
  const std::wstring name = backend_.quoteIdentifier(table);
  // Exactly this form lets SQLite copy whole records.
  run(backend_, L"INSERT INTO main." + name + L" SELECT * FROM " + slotName(slot) + L"." + name);
}

void StagedRowsCopier::copyWhere(std::size_t slot, const std::wstring& table, const std::wstring& column,
                                 std::int64_t value) {
  const std::wstring name = backend_.quoteIdentifier(table);
  run(backend_,
      L"INSERT INTO main." + name + L" SELECT * FROM " + slotName(slot) + L"." + name + L" WHERE " +
          backend_.quoteIdentifier(column) + L" = ?1 ORDER BY rowid",
      {Variant(value)});
}

}  // namespace orvane::ado
