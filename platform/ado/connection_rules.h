// What a connection string may name. Connection strings come from data (family files,
// reports, list settings), pages and scripts, and every one of them is judged here, once, on
// the pairs ConnectionString::parse reads: the back end it chooses, then each key against that
// back end's allow-list (the keys the system's own pages and builders write, logins and
// timeouts). A key of no list is refused naming it, wherever it comes from: a driver reads
// keys that load libraries (LoadExt, PLUGIN_DIR), read settings from files (FILEDSN, DSN,
// USE_MYCNF) or write files (SAVEFILE, tracefile, DumpFile), and no list can know them all.
//
//   back end      chosen by                                   keys besides Provider
//   SQLite file   Provider=Microsoft.Jet.OLEDB.* or           Data Source, User ID, Password,
//                 Microsoft.ACE.OLEDB.*                       Connect Timeout
//   text folder   the same, Extended Properties="text;..."    Data Source, Extended Properties
//                                                             (text, HDR=Yes|No, FMT), User ID,
//                                                             Password, Connect Timeout
//   SQL Server    Provider=SQLOLEDB or SQLNCLI*               Server, Data Source, Initial
//                                                             Catalog, uid, pwd, User ID,
//                                                             Password, Integrated Security,
//                                                             Connect Timeout
//   Oracle        Provider=MSDAORA or OraOLEDB*               Data Source, uid, pwd, User ID,
//                                                             Password, Connect Timeout
//   MySQL         DRIVER={MySQL ...} or {MariaDB ...}, with   DRIVER, SERVER, PORT, DATABASE,
//                 no Provider or Provider=MSDASQL             UID, PWD, User ID, Password,
//                                                             OPTION, CONN_TIMEOUT,
//                                                             READ_TIMEOUT, WRITE_TIMEOUT
//
// Values that choose what a reader does are checked too: ports and timeouts are numbers,
// OPTION holds only the flags 1 and 2 (the system writes 3; other flags make the driver read
// option files or write a trace), HDR is Yes or No, a driver is a name, never a path, and the
// values of an ODBC string (MySQL) are plain or in braces: ODBC's readers take quotes as part
// of a value, so what quotes would hide they read as keys, and quoted values are refused. The
// SQLite ODBC drivers are refused with a pointer to the Jet provider: SQLite files are read by
// the system's own SQLite back end, which loads no extension and writes no other file. DSN and
// every other driver are refused: the back end only uses the drivers it names itself.
//
// Failures are ComError adErrProviderFailed (adErrProviderNotFound for an unknown provider)
// naming the key and the back end; no value is shown but the provider's or driver's name.
// Stateless.
#pragma once

#include <cstdint>
#include <string>

#include "platform/ado/connection_string.h"

namespace orvane::ado {

enum class ConnectionTarget { SqliteFile, TextFolder, SqlServer, Oracle, MySql };

struct CheckedConnectionString {
  ConnectionTarget target = ConnectionTarget::SqliteFile;
  ConnectionString pairs;
  // Seconds from "Connect Timeout"; -1 when the string gives none.
  std::int32_t connectTimeout = -1;
};

// The string parsed and judged as above; throws ComError for a string that may not be opened.
CheckedConnectionString checkConnectionString(const std::wstring& text);

// The items of a text folder's Extended Properties ("text;HDR=Yes;FMT=Delimited"): whether the
// first line of a file without a Schema.ini section holds the names (HDR, Yes by default).
// Throws ComError naming an item that is not text, HDR or FMT.
bool textHeadersOf(const std::wstring& extendedProperties);

}  // namespace orvane::ado
