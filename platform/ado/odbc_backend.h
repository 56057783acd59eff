// The ODBC back end (unixODBC): SQL Server through FreeTDS, MySQL through the MariaDB driver
// and Oracle through a driver the user installs. It takes connection strings that
// checkConnectionString (connection_rules.h) allowed and writes the ODBC string itself, naming
// only drivers it finds in the installed list for these three roles; no string from data
// reaches the driver manager as it stands.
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
// Values are passed in ODBC braces where needed, so ';' in a password adds no keyword; a value
// the driver would end early ('}' for FreeTDS, which ends a braced value at the first one) or
// split (';', '{', '}' for a driver not known to read braces) is refused.
// Text is exchanged as UTF-8. Column types map to ADO types; unsigned and 8-bit integers
// widen to the next signed type. Driver messages reach ComError texts with the password
// removed.
//
// Thread rules: one thread at a time.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/ado/backend.h"
#include "platform/ado/connection_rules.h"

namespace orvane::ado {

// The longest ODBC connection string (in UTF-8 bytes) handed to the driver manager; a longer one
// is refused with adErrProviderFailed before any ODBC call.
inline constexpr std::size_t kLongestOdbcConnectionString = 32767;

std::unique_ptr<Backend> openOdbcBackend(const CheckedConnectionString& connection, const std::wstring& user,
                                         const std::wstring& password, std::int32_t timeoutSeconds);

// The names of the drivers unixODBC lists as installed.
std::vector<std::wstring> installedOdbcDrivers();

// The ODBC connection string a checked connection string becomes (exposed for tests), for the
// installed drivers. Throws the same ComErrors as openOdbcBackend for refused or unsupported
// strings.
std::wstring odbcConnectionString(const CheckedConnectionString& connection, const std::wstring& user,
                                  const std::wstring& password);
// The same for drivers, the names a driver list holds (installedOdbcDrivers() gives this
// machine's): the rules checked without asking unixODBC, and for drivers not installed here.
std::wstring odbcConnectionString(const CheckedConnectionString& connection, const std::wstring& user,
                                  const std::wstring& password, const std::vector<std::wstring>& drivers);

// A session on an ODBC connection string exactly as given, past every check: only for the ODBC
// back end's own tests, which reach the SQLite ODBC driver so (with Connection::open taking a
// back end). No connection string leads here; only C++ code that calls it.
std::unique_ptr<Backend> openOdbcBackendAsGiven(const std::wstring& odbcString, std::int32_t timeoutSeconds = 15);

// text with each place where the whole password stands replaced by "****", read once from
// left to right (so a password of '*' characters ends too). A place inside a longer word (the
// password "vail" in "Unavailable") is no password and stays.
std::wstring maskPassword(const std::wstring& text, const std::wstring& password);

// The ADO type of an ODBC SQL type (SQL_INTEGER ...), widening unsigned types.
std::int32_t adoTypeOfOdbc(int sqlType, bool isUnsigned);

}  // namespace orvane::ado
