// The ODBC back end (unixODBC): SQL Server through FreeTDS, MySQL through the MariaDB
// driver, Oracle through a driver the user installs, and DRIVER=/DSN= strings as given, where
// DRIVER names a driver of the installed list (compared ignoring case; a name that is not
// there, or any path, is refused with adErrProviderNotFound before a library is loaded).
// A statement that runs while the thread's work is interruptible (platform/win32/
// interruption.h) is cancelled when the interruption asks, and fails with E_ABORT.
//
// Connection strings are translated to the installed drivers:
// - Provider=SQLOLEDB (uid, pwd, Server, Initial Catalog) -> the FreeTDS driver;
//   "Integrated Security=SSPI" is refused: Windows logons do not exist here.
// - DRIVER={MySQL ODBC ... Driver} -> the installed MariaDB (or MySQL) driver; a SERVER of
//   the form host:port gives the port.
// - Provider=MSDAORA (Data Source, User ID, Password) -> the installed driver whose name
//   holds "Oracle"; without one a clear error says so.
// Values are passed in ODBC braces where needed, so ';' in a password adds no keyword.
// Text is exchanged as UTF-8. Column types map to ADO types; unsigned and 8-bit integers
// widen to the next signed type. Driver messages reach ComError texts with the password
// removed.
//
// Thread rules: one thread at a time.
#pragma once

#include <memory>
#include <string>

#include "platform/ado/backend.h"
#include "platform/ado/connection_string.h"

namespace orvane::ado {

std::unique_ptr<Backend> openOdbcBackend(const ConnectionString& connection, const std::wstring& user,
                                         const std::wstring& password, std::int32_t timeoutSeconds);

// The ODBC connection string a connection string becomes (exposed for tests). Throws the
// same ComErrors as openOdbcBackend for refused or unsupported strings.
std::wstring odbcConnectionString(const ConnectionString& connection, const std::wstring& user,
                                  const std::wstring& password);

// text with each place where the whole password stands replaced by "****", read once from
// left to right (so a password of '*' characters ends too). A place inside a longer word (the
// password "vail" in "Unavailable") is no password and stays.
std::wstring maskPassword(const std::wstring& text, const std::wstring& password);

// The ADO type of an ODBC SQL type (SQL_INTEGER ...), widening unsigned types.
std::int32_t adoTypeOfOdbc(int sqlType, bool isUnsigned);

}  // namespace orvane::ado
