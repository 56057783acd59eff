/*
 * Gives ADOX-style catalog operations. create makes a new SQLite file from a Jet connection string
 * and refuses a path that already exists. The other methods forward each call to the open
 * connection's backend, with no caching, so every call asks the engine.
 */
#include "platform/ado/catalog.h"

#include <filesystem>

#include "platform/ado/sqlite_backend.h"
#include "platform/oleaut/com_error.h"
#include "platform/oleaut/utf8.h"

namespace orvane::ado {

void Catalog::create(const std::wstring& connectionString) {
  const std::wstring path = jetDatabasePath(connectionString);
  if (path.empty())
    throw ComError(adErrFeatureNotAvailable,
                   L"Only Jet connection strings name a database file that can be created.", kAdoErrorSource);
  std::error_code ec;
  // If the existence check itself fails, ec is set and exists returns false, so creation goes
  // ahead and the open reports any real failure.
  if (std::filesystem::exists(std::filesystem::path(toUtf8(path)), ec))
    throw ComError(adErrProviderFailed, L"Database already exists: '" + path + L"'.", kSqliteErrorSource);
  SqliteBackend::openFile(path, true);
}

// Openness is checked once, here. Later calls forward to the backend without checking again.
Catalog::Catalog(ComPtr<Connection> connection) : connection_(std::move(connection)) {
  if (!connection_ || !connection_->isOpen())
    throw ComError(adErrObjectClosed, L"The catalog's connection is not open.", kAdoErrorSource);
}

std::vector<TableInfo> Catalog::tables() const { return connection_->backend().tables(); }

std::vector<ColumnInfo> Catalog::columns(const std::wstring& table) const {
  return connection_->backend().tableColumns(table);
}

void Catalog::createTable(const std::wstring& table, const std::vector<ColumnInfo>& columns) {
  connection_->backend().createTable(table, columns);
}

void Catalog::renameTable(const std::wstring& from, const std::wstring& to) {
  connection_->backend().renameTable(from, to);
}

}  // namespace orvane::ado
