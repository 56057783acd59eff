#include "platform/ado/connection.h"

#include <algorithm>

#include "platform/ado/connection_string.h"
#include "platform/ado/odbc_backend.h"
#include "platform/ado/recordset.h"
#include "platform/ado/sqlite_backend.h"
#include "platform/ado/text_backend.h"
#include "platform/oleaut/com_error.h"

namespace orvane::ado {
namespace {

bool startsWithNoCase(const std::wstring& text, const std::wstring& prefix) {
  return text.size() >= prefix.size() && equalsAsciiNoCase(text.substr(0, prefix.size()), prefix);
}

bool isJetProvider(const std::wstring& provider) {
  return startsWithNoCase(provider, L"Microsoft.Jet.OLEDB") || startsWithNoCase(provider, L"Microsoft.ACE.OLEDB");
}

bool isTextProperties(const std::wstring& extended) {
  std::wstring e = extended;
  while (!e.empty() && e.front() == L' ') e.erase(0, 1);
  return startsWithNoCase(e, L"text");
}

// Keys with which a driver loads a library or reads connection settings from a file that could
// name one. Connection strings come from data (family files, reports, schemas), so none of them
// may turn into native code: such a key is refused wherever it stands, also inside a quoted or
// braced value (a driver that splits at every ';' reads it there), and the driver (or the data
// source naming one) is named once, at the top level, where it is checked.
void refuseNativeCodeKeys(const std::wstring& text, const ConnectionString& topLevel) {
  const std::vector<std::wstring> keys = keysAtAnyDepth(text);
  for (const wchar_t* refused : {L"LoadExt", L"FILEDSN", L"SAVEFILE", L"PLUGIN_DIR"})
    for (const std::wstring& key : keys)
      if (equalsAsciiNoCase(key, refused))
        throw ComError(adErrProviderFailed,
                       L"The connection string is refused: its key '" + std::wstring(refused) +
                           L"' would load code or settings from a file, which connection strings may not do.",
                       kAdoErrorSource);
  for (const wchar_t* once : {L"DRIVER", L"DSN"})
    if (std::count_if(keys.begin(), keys.end(), [once](const std::wstring& key) { return equalsAsciiNoCase(key, once); }) >
        (topLevel.has(once) ? 1 : 0))
      throw ComError(adErrProviderFailed,
                     L"The connection string is refused: it names its key '" + std::wstring(once) +
                         L"' more than once or inside a value, and a driver could load the library named there.",
                     kAdoErrorSource);
}

}  // namespace

std::wstring jetDatabasePath(const std::wstring& connectionString) {
  const ConnectionString cs = ConnectionString::parse(connectionString);
  if (!isJetProvider(cs.get(L"Provider")) || isTextProperties(cs.get(L"Extended Properties"))) return {};
  return cs.get(L"Data Source");
}

std::unique_ptr<Backend> openBackend(const std::wstring& connectionString, const std::wstring& user,
                                     const std::wstring& password, std::int32_t timeoutSeconds) {
  const ConnectionString cs = ConnectionString::parse(connectionString);
  refuseNativeCodeKeys(connectionString, cs);
  const std::wstring provider = cs.get(L"Provider");
  if (isJetProvider(provider)) {
    const std::wstring source = cs.get(L"Data Source");
    if (source.empty())
      throw ComError(adErrProviderFailed, L"The connection string names no Data Source.", kAdoErrorSource);
    if (isTextProperties(cs.get(L"Extended Properties"))) {
      // "text;HDR=Yes;FMT=Delimited": the header default of files without a Schema.ini entry.
      // The first item ("text") is a bare word, so the items are split by hand.
      const std::wstring props = cs.get(L"Extended Properties") + L";";
      bool headers = true;
      for (std::size_t start = 0, end; (end = props.find(L';', start)) != std::wstring::npos; start = end + 1) {
        const std::wstring item = props.substr(start, end - start);
        const std::size_t eq = item.find(L'=');
        if (eq != std::wstring::npos && equalsAsciiNoCase(item.substr(0, eq), L"HDR"))
          headers = !equalsAsciiNoCase(item.substr(eq + 1), L"No");
      }
      return openTextBackend(source, headers);
    }
    return SqliteBackend::openFile(source, false);
  }
  if (provider.empty() || startsWithNoCase(provider, L"MSDASQL") || startsWithNoCase(provider, L"SQLOLEDB") ||
      startsWithNoCase(provider, L"SQLNCLI") || startsWithNoCase(provider, L"MSDAORA") ||
      startsWithNoCase(provider, L"OraOLEDB"))
    return openOdbcBackend(cs, user, password, timeoutSeconds);
  throw ComError(adErrProviderNotFound,
                 L"Provider cannot be found. It may not be properly installed: '" + provider + L"'.",
                 kAdoErrorSource);
}

Connection::~Connection() { close(); }

void Connection::open(const std::wstring& connectionString, const std::wstring& user,
                      const std::wstring& password, std::int32_t) {
  if (backend_) throw ComError(E_FAIL, L"Operation is not allowed when the connection is open.", kAdoErrorSource);
  maskedString_ = maskSecrets(connectionString);
  backend_ = openBackend(connectionString, user, password, connectionTimeout_);
  ++session_;
  backend_->setCommandTimeout(commandTimeout_);
}

void Connection::close() noexcept { backend_.reset(); }

void Connection::setCommandTimeout(std::int32_t seconds) {
  commandTimeout_ = seconds;
  if (backend_) backend_->setCommandTimeout(seconds);
}

Backend& Connection::backend() {
  if (!backend_)
    throw ComError(adErrObjectClosed, L"Operation is not allowed when the connection is closed.", kAdoErrorSource);
  return *backend_;
}

ComPtr<Recordset> Connection::execute(const std::wstring& sql, Variant* recordsAffected, std::int32_t options) {
  if (options != adOptionUnspecified && (options & (adCmdTable | adCmdTableDirect))) {
    auto rs = makeCom<Recordset>();
    rs->open(sql, ComPtr<Connection>(this), adOpenForwardOnly, adLockReadOnly, adCmdTable);
    if (recordsAffected) *recordsAffected = Variant(std::int32_t{0});
    return rs;
  }
  return execute(sql, std::vector<Variant>{}, recordsAffected);
}

ComPtr<Recordset> Connection::execute(const std::wstring& sql, const std::vector<Variant>& params,
                                      Variant* recordsAffected) {
  std::int64_t affected = 0;
  std::unique_ptr<RowCursor> rows = backend().execute(sql, params, &affected);
  if (recordsAffected) *recordsAffected = Variant(static_cast<std::int32_t>(affected));
  if (!rows) return nullptr;
  auto rs = makeCom<Recordset>();
  Connection* const self = this;
  rs->attach(ComPtr<Connection>(this), std::move(rows),
             [self, sql, params] { return self->backend().execute(sql, params, nullptr); },
             adOpenForwardOnly);
  return rs;
}

ComPtr<Recordset> Connection::openSchema(std::int32_t schema) {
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
  rs->attach(ComPtr<Connection>(this), std::make_unique<MemoryCursor>(columns, rows), nullptr,
             adOpenStatic);
  return rs;
}

}  // namespace orvane::ado
