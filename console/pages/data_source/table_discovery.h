// What the data-source page offers in its server, database and table drop-downs: the SQL
// Servers the user listed in the settings, the databases of a SQL Server and the tables and
// views of a database, read through platform/ado with a login time-out so that an unreachable
// server cannot hold the console for long.
//
// Failures of the database pass as ComError (connection, logon, query). GUI thread only.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "analysis/datasource/ado_connection_string.h"

namespace orvane {

// Seconds a discovery waits for a server's logon.
inline constexpr std::int32_t kDiscoveryLoginTimeoutSeconds = 15;

// The SQL Server names of section "SqlServers" of "sqlservers.ini" in the settings folder (the
// values of its entries, in file order, blanks trimmed, empty ones left out); none without the
// file. There is no network browsing here: servers are named by the user.
std::vector<std::wstring> listSqlServers();

// One row of a tables schema rowset: (name, type).
using SchemaTableRow = std::pair<std::wstring, std::wstring>;

// The names of the rows whose type is not "SYSTEM TABLE" (nor "ACCESS TABLE" when
// leaveOutAccessTables), ignoring the case of the type. A name read twice is kept once; names
// come sorted ignoring case, and names equal ignoring case ("Orders", "orders": two tables on
// a case-sensitive server) by their characters.
std::vector<std::wstring> userTableNames(const std::vector<SchemaTableRow>& rows, bool leaveOutAccessTables);

// Where a list shows a stored name: the entry spelt exactly so, else the first equal ignoring
// case; -1 when none is. Names equal ignoring case are different tables on a case-sensitive
// server, so the exact one must win.
std::int32_t indexOfStoredName(const std::vector<std::wstring>& names, const std::wstring& stored);

// The user tables and views of the connection's database, as userTableNames gives them.
std::vector<std::wstring> listTables(const AdoConnectionString& connection, bool leaveOutAccessTables);

// The databases of a SQL Server, in the server's order of their names.
std::vector<std::wstring> listSqlServerDatabases(const MsSQLConnString& connection);

}  // namespace orvane
