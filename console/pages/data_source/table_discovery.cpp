/*
 * Lists what the data-source page offers in its drop-downs: SQL Server names from a settings file,
 * a database's user tables through an ADO schema query, and SQL Server's databases through a query
 * of SYSDATABASES. Each database listing opens its own ADO connection with the discovery login
 * timeout. userTableNames and indexOfStoredName hold the parts that need no connection: filtering
 * and sorting schema rows, and matching a stored name back to a list position.
 */
#include "console/pages/data_source/table_discovery.h"

#include <algorithm>

#include "analysis/store/settings_paths.h"
#include "platform/ado/connection.h"
#include "platform/ado/recordset.h"
#include "platform/oleaut/conversion.h"
#include "platform/oleaut/text_case.h"
#include "platform/profile/profile_document.h"
#include "platform/win32/path.h"

namespace orvane {
namespace {

constexpr const wchar_t* kServersFile = L"sqlservers.ini";
constexpr const wchar_t* kServersSection = L"SqlServers";

// Strips spaces and tabs at both ends: "  srv1\t" gives "srv1", and all-blank text gives empty.
std::wstring trimmed(const std::wstring& text) {
  const std::size_t first = text.find_first_not_of(L" \t");
  if (first == std::wstring::npos) return {};
  return text.substr(first, text.find_last_not_of(L" \t") - first + 1);
}

ComPtr<ado::Connection> openForDiscovery(const std::wstring& connectionString) {
  auto connection = makeCom<ado::Connection>();
  connection->setConnectionTimeout(kDiscoveryLoginTimeoutSeconds);
  connection->open(connectionString);
  return connection;
}

std::wstring textOf(const Variant& value) { return value.isEmptyOrNull() ? std::wstring() : toText(value); }

}  // namespace

// Each non-blank value in the SqlServers section is a server name, in the order keyNames gives;
// the key names themselves are not shown.
std::vector<std::wstring> listSqlServers() {
  const std::wstring path = joinPath(getSettingsFolder(), kServersFile);
  // One read of the file for all its keys: a read per key would cost the square of its size.
  const ProfileDocument settings = ProfileDocument::load(path);
  std::vector<std::wstring> servers;
  for (const std::wstring& key : settings.keyNames(kServersSection)) {
    const std::wstring server = trimmed(settings.getString(kServersSection, key, L""));
    if (!server.empty()) servers.push_back(server);
  }
  return servers;
}

std::vector<std::wstring> userTableNames(const std::vector<SchemaTableRow>& rows, bool leaveOutAccessTables) {
  std::vector<std::wstring> names;
  for (const auto& [name, type] : rows) {
    // System tables are always dropped; "ACCESS TABLE" rows are dropped only when asked, as for
    // Access files.
    if (equalNoCase(type, L"SYSTEM TABLE") || (leaveOutAccessTables && equalNoCase(type, L"ACCESS TABLE"))) continue;
    names.push_back(name);
  }
  // Sorted without regard to case, with exact order breaking ties, so names differing only in case
  // sit together in a fixed order. unique then drops only exact duplicates: "Log","log","Log"
  // sorts to "Log","Log","log" and ends as "Log","log".
  std::sort(names.begin(), names.end(), [](const std::wstring& a, const std::wstring& b) {
    const int order = compareNoCase(a, b);
    return order != 0 ? order < 0 : a < b;
  });
  names.erase(std::unique(names.begin(), names.end()), names.end());
  return names;
}

// An exact match wins; otherwise the first case-insensitive one counts, so stored "LOG" in
// {"Log","log"} gives 0. Neither found gives -1.
std::int32_t indexOfStoredName(const std::vector<std::wstring>& names, const std::wstring& stored) {
  const auto exact = std::find(names.begin(), names.end(), stored);
  if (exact != names.end()) return static_cast<std::int32_t>(exact - names.begin());
  const auto similar =
      std::find_if(names.begin(), names.end(), [&stored](const std::wstring& name) { return equalNoCase(name, stored); });
  return similar == names.end() ? -1 : static_cast<std::int32_t>(similar - names.begin());
}

std::vector<std::wstring> listTables(const AdoConnectionString& connection, bool leaveOutAccessTables) {
  ComPtr<ado::Connection> session = openForDiscovery(connection.connectionString());
  ComPtr<ado::Recordset> schema = session->openSchema(ado::adSchemaTables);
  std::vector<SchemaTableRow> rows;
  // One row per schema entry; textOf reads an empty or null name or type as empty text.
  for (; !schema->eof(); schema->moveNext())
    rows.emplace_back(textOf(schema->value(L"TABLE_NAME")), textOf(schema->value(L"TABLE_TYPE")));
  return userTableNames(rows, leaveOutAccessTables);
}

std::vector<std::wstring> listSqlServerDatabases(const MsSQLConnString& connection) {
  ComPtr<ado::Connection> session = openForDiscovery(connection.connectionString());
  std::vector<std::wstring> names;
  // The server orders the names, unlike table names, which userTableNames sorts. rows is checked
  // before eof, so a null recordset gives an empty list.
  ComPtr<ado::Recordset> rows = session->execute(L"SELECT Name FROM SYSDATABASES ORDER BY Name");
  for (; rows && !rows->eof(); rows->moveNext()) names.push_back(textOf(rows->value(L"Name")));
  return names;
}

}  // namespace orvane
