// Catalog: creating database files and reading or changing table definitions, as ADOX does.
//
// Failures are ComError: a table that does not exist -> adErrItemNotFound; an existing file
// given to create -> adErrProviderFailed; the engine's errors otherwise.
// Thread rules: one thread at a time; the catalog keeps its connection alive.
#pragma once

#include <string>
#include <vector>

#include "platform/ado/backend.h"
#include "platform/ado/connection.h"

namespace orvane::ado {

class Catalog {
 public:
  // Creates an empty database for a Jet connection string (an SQLite file at its Data
  // Source). The file must not exist yet. Other providers fail with adErrFeatureNotAvailable.
  static void create(const std::wstring& connectionString);

  explicit Catalog(ComPtr<Connection> connection);

  std::vector<TableInfo> tables() const;
  // The columns of a table with type, size, precision, scale and nullability.
  std::vector<ColumnInfo> columns(const std::wstring& table) const;
  void createTable(const std::wstring& table, const std::vector<ColumnInfo>& columns);
  void renameTable(const std::wstring& from, const std::wstring& to);

 private:
  ComPtr<Connection> connection_;
};

}  // namespace orvane::ado
