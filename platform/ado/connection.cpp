/*
 * Opens and drives a database session. openBackend checks the connection string and picks the
 * engine. Connection::open stores that engine with the masked string and counts the session.
 * execute and openSchema wrap the engine's cursors in recordsets that hold a ComPtr to the
 * connection. A row-producing execute also hands its recordset a closure that reruns the same
 * statement with the same parameters. Every engine call goes through backend(), so on a closed
 * connection each of them fails with adErrObjectClosed.
 */
#include "platform/ado/connection.h"

#include "platform/ado/connection_rules.h"
#include "platform/ado/connection_string.h"
#include "platform/ado/odbc_backend.h"
#include "platform/ado/recordset.h"
#include "platform/ado/sqlite_backend.h"
#include "platform/ado/text_backend.h"
#include "platform/oleaut/com_error.h"

namespace orvane::ado {

// The string is checked first, so a refused string throws here instead of yielding a path; only
// the SQLite-file target gives its Data Source.
std::wstring jetDatabasePath(const std::wstring& connectionString) {
  const CheckedConnectionString checked = checkConnectionString(connectionString);
  return checked.target == ConnectionTarget::SqliteFile ? checked.pairs.get(L"Data Source") : std::wstring();
}

std::unique_ptr<Backend> openBackend(const std::wstring& connectionString, const std::wstring& user,
                                     const std::wstring& password, std::int32_t timeoutSeconds) {
  const CheckedConnectionString checked = checkConnectionString(connectionString);
  // The login goes into the driver's connection string like the string's own values.
  refuseControlCharacters(user, L"The user name");
  // Both logins are checked before any engine is chosen, so a bad login fails before a file or
  // driver is touched.
  refuseControlCharacters(password, L"The password");
  const ConnectionString& cs = checked.pairs;
  switch (checked.target) {
    case ConnectionTarget::SqliteFile:
    case ConnectionTarget::TextFolder: {
      const std::wstring source = cs.get(L"Data Source");
      // Both file targets need a Data Source; an empty one fails here before any engine is opened.
      if (source.empty())
        throw ComError(adErrProviderFailed, L"The connection string names no Data Source.", kAdoErrorSource);
      if (checked.target == ConnectionTarget::TextFolder)
        return openTextBackend(source, textHeadersOf(cs.get(L"Extended Properties")));
      return SqliteBackend::openFile(source, false);
    }
    default:
      // A Connect Timeout in the string wins over the connection's own: "Connect Timeout=5" gives
      // 5, and a string without it (-1) gives the connection's value, 15 by default.
      return openOdbcBackend(checked, user, password, checked.connectTimeout >= 0 ? checked.connectTimeout : timeoutSeconds);
  }
}

// Closing here releases the engine even when close() was never called.
Connection::~Connection() { close(); }

void Connection::open(const std::wstring& connectionString, const std::wstring& user,
                      const std::wstring& password, std::int32_t) {
  // Checked before openBackend, so an open connection refuses without first opening a second
  // engine.
  if (backend_) throw ComError(E_FAIL, L"Operation is not allowed when the connection is open.", kAdoErrorSource);
  // Only the masked string is kept, so connectionString() shows no password.
  open(openBackend(connectionString, user, password, connectionTimeout_), maskSecrets(connectionString));
}

void Connection::open(std::unique_ptr<Backend> backend, const std::wstring& shownString) {
  if (backend_) throw ComError(E_FAIL, L"Operation is not allowed when the connection is open.", kAdoErrorSource);
  maskedString_ = shownString;
  backend_ = std::move(backend);
  // The session number changes on each open, so work prepared on an earlier session can be told
  // apart.
  ++session_;
  // A command timeout set while closed is applied to the new engine here.
  backend_->setCommandTimeout(commandTimeout_);
}

void Connection::close() noexcept { backend_.reset(); }

void Connection::setCommandTimeout(std::int32_t seconds) {
  commandTimeout_ = seconds;
  // Stored even while closed, so the next open applies it.
  if (backend_) backend_->setCommandTimeout(seconds);
}

Backend& Connection::backend() {
  if (!backend_)
    throw ComError(adErrObjectClosed, L"Operation is not allowed when the connection is closed.", kAdoErrorSource);
  return *backend_;
}

ComPtr<Recordset> Connection::execute(const std::wstring& sql, Variant* recordsAffected, std::int32_t options) {
  // adCmdTable or adCmdTableDirect makes sql a table name, opened through Recordset::open; with
  // any other options it runs as a statement with no parameters.
  if (options != adOptionUnspecified && (options & (adCmdTable | adCmdTableDirect))) {
    auto rs = makeCom<Recordset>();
    rs->open(sql, ComPtr<Connection>(this), adOpenForwardOnly, adLockReadOnly, adCmdTable);
    // Opening a table changes no rows, so the count is 0.
    if (recordsAffected) *recordsAffected = Variant(std::int32_t{0});
    return rs;
  }
  return execute(sql, std::vector<Variant>{}, recordsAffected);
}

ComPtr<Recordset> Connection::execute(const std::wstring& sql, const std::vector<Variant>& params,
                                      Variant* recordsAffected) {
  std::int64_t affected = 0;
  // backend() throws on a closed connection before anything runs.
  std::unique_ptr<RowCursor> rows = backend().execute(sql, params, &affected);
  if (recordsAffected) *recordsAffected = Variant(static_cast<std::int32_t>(affected));
  // A statement without rows, such as an UPDATE, reports its count and returns null.
  if (!rows) return nullptr;
  auto rs = makeCom<Recordset>();
  Connection* const self = this;
  // The closure captures copies of sql and params and a raw pointer; the ComPtr passed alongside
  // keeps the connection alive while the recordset can still call it. The rerun passes no count.
  rs->attach(ComPtr<Connection>(this), std::move(rows),
             [self, sql, params] { return self->backend().execute(sql, params, nullptr); },
             adOpenForwardOnly);
  return rs;
}

ComPtr<Recordset> Connection::openSchema(std::int32_t schema) {
  // Only the tables rowset is built; any other schema number throws.
  if (schema != adSchemaTables)
    throw ComError(adErrFeatureNotAvailable,
                   L"The schema rowset " + std::to_wstring(schema) + L" is not available.", kAdoErrorSource);
  std::vector<ColumnInfo> columns;
  for (const wchar_t* name : {L"TABLE_CATALOG", L"TABLE_SCHEMA", L"TABLE_NAME", L"TABLE_TYPE"})
    columns.push_back(ColumnInfo{name, adVarWChar, 128, 0, 0, true, false});
  std::vector<std::vector<Variant>> rows;
  for (const TableInfo& t : backend().tables())
    rows.push_back({Variant::null(), Variant::null(), Variant(t.name), Variant(t.type)});
  auto rs = makeCom<Recordset>();
  // Rows are held in memory, so no rerun closure is given and the recordset is static.
  rs->attach(ComPtr<Connection>(this), std::make_unique<MemoryCursor>(columns, rows), nullptr,
             adOpenStatic);
  return rs;
}

}  // namespace orvane::ado
