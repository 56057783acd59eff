// Connection: one open session with a database, chosen by its connection string.
//
//   Provider=Microsoft.Jet.OLEDB.4.0;Data Source=<file>      SQLite file (Jet SQL accepted)
//   ...;Data Source=<folder>;Extended Properties="text;..."  text files through Schema.ini
//   Provider=SQLOLEDB;...                                    SQL Server through ODBC (FreeTDS)
//   Provider=MSDAORA;...                                     Oracle through an installed ODBC driver
//   DRIVER={MySQL ODBC 3.51 Driver};...                      MySQL through the installed MariaDB
//                                                            (or MySQL) driver
// Connection strings come from data, pages and scripts, so none may load code or write files:
// every string is judged by checkConnectionString (connection_rules.h), which allows per back
// end only the keys the system writes and the drivers the back end names itself; an unknown
// provider fails with adErrProviderNotFound. SQLite connections load no extension and write no
// file but their own database. SQLite statements, text-file loads and ODBC statements end with
// E_ABORT when the thread's work is interrupted (platform/win32/interruption.h); files are read
// only when they are regular files.
//
// Failures are ComError with the engine's HRESULT and text; connection strings in error texts
// and diagnostics have their passwords masked.
//
// Lifetime: connections are always held by ComPtr (makeCom<Connection>()), since the
// recordsets they hand out keep them alive through a ComPtr of their own. close() ends the
// session; recordsets still open on it fail on their next read.
// Thread rules: one thread at a time.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/ado/ado_types.h"
#include "platform/ado/backend.h"
#include "platform/oleaut/unknown.h"

namespace orvane::ado {

class Recordset;

class Connection : public Unknown {
 public:
  Connection() = default;
  ~Connection() override;

  // Opens the session. user and password, when not empty, replace those of the string (the
  // SQLite and text back ends have no logins and ignore them). Opening an open connection
  // fails with E_FAIL; a failed open leaves the connection closed.
  void open(const std::wstring& connectionString, const std::wstring& user = {},
            const std::wstring& password = {}, std::int32_t options = adOptionUnspecified);
  // Opens the session on a back end made by the caller, past every check of connection
  // strings: for the ODBC back end's own tests, which reach the SQLite ODBC driver through
  // openOdbcBackendAsGiven (odbc_backend.h). shownString is what connectionString() gives.
  void open(std::unique_ptr<Backend> backend, const std::wstring& shownString);
  // Ends the session; closing a closed connection does nothing.
  void close() noexcept;
  bool isOpen() const noexcept { return backend_ != nullptr; }
  // Changes with every open: what was prepared on one session is not used on another.
  std::uint64_t session() const noexcept { return session_; }

  // Seconds allowed for opening (default 15) and for each statement (default 30; 0 = none).
  std::int32_t connectionTimeout() const noexcept { return connectionTimeout_; }
  void setConnectionTimeout(std::int32_t seconds) noexcept { connectionTimeout_ = seconds; }
  std::int32_t commandTimeout() const noexcept { return commandTimeout_; }
  void setCommandTimeout(std::int32_t seconds);

  // The string as opened, passwords masked.
  const std::wstring& connectionString() const noexcept { return maskedString_; }

  // Runs a statement. Returns a forward-only, read-only recordset positioned on its first
  // row when the statement yields rows, and a null pointer otherwise; recordsAffected (when
  // given) receives the number of rows changed as VT_I4. options is accepted for its command
  // type only (adCmdTable runs "SELECT * FROM" the named table).
  ComPtr<Recordset> execute(const std::wstring& sql, Variant* recordsAffected = nullptr,
                            std::int32_t options = adOptionUnspecified);
  // As execute, with '?' parameters bound in order.
  ComPtr<Recordset> execute(const std::wstring& sql, const std::vector<Variant>& params,
                            Variant* recordsAffected);

  // A schema rowset. adSchemaTables: TABLE_CATALOG, TABLE_SCHEMA, TABLE_NAME, TABLE_TYPE
  // ("TABLE", "VIEW", "SYSTEM TABLE"), one row per table ordered by name. Other kinds fail
  // with adErrFeatureNotAvailable.
  ComPtr<Recordset> openSchema(std::int32_t schema);

  // The open session; a closed connection throws ComError adErrObjectClosed.
  Backend& backend();

 private:
  std::unique_ptr<Backend> backend_;
  std::uint64_t session_ = 0;
  std::wstring maskedString_;
  std::int32_t connectionTimeout_ = 15;
  std::int32_t commandTimeout_ = 30;
};

// Opens the engine a connection string names (see Connection). Exposed for the catalog,
// which creates database files.
std::unique_ptr<Backend> openBackend(const std::wstring& connectionString, const std::wstring& user,
                                     const std::wstring& password, std::int32_t timeoutSeconds);

// The database file of a Jet connection string (its Data Source), or "" when the string
// names another provider or text files. A string checkConnectionString refuses throws.
std::wstring jetDatabasePath(const std::wstring& connectionString);

}  // namespace orvane::ado

// Results of execute and openSchema are complete types for every includer.
#include "platform/ado/recordset.h"  // IWYU pragma: export
