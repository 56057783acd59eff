/*
 * Decides whether a connection string may be opened. targetOf picks the back end from Provider or
 * DRIVER. checkConnectionString then checks each parsed key against that back end's allow-list,
 * and checkValue checks the values of the numeric keys, of OPTION and of Extended Properties.
 * Refusals throw adErrProviderFailed through refuse, while unknown providers and drivers throw
 * adErrProviderNotFound. textHeadersOf both validates a text folder's Extended Properties and
 * tells openers whether files begin with a header line. Case is ignored throughout through
 * equalsAsciiNoCase and lowerAscii.
 */
#include "platform/ado/connection_rules.h"

#include <vector>

#include "platform/ado/ado_types.h"
#include "platform/oleaut/com_error.h"

namespace orvane::ado {
namespace {

// ASCII case is ignored; a text shorter than the prefix never matches.
bool startsWithNoCase(const std::wstring& text, const wchar_t* prefix) {
  const std::wstring p = prefix;
  return text.size() >= p.size() && equalsAsciiNoCase(text.substr(0, p.size()), p);
}

// Substring test on lowered copies: "{MariaDB ODBC 3.1 Driver}" contains "mariadb".
bool containsNoCase(const std::wstring& text, const wchar_t* part) {
  return lowerAscii(text).find(lowerAscii(part)) != std::wstring::npos;
}

// Only spaces are trimmed; an empty or all-space text gives "". Example: "  text " gives "text".
std::wstring trimBlanks(const std::wstring& s) {
  const std::size_t b = s.find_first_not_of(L' ');
  if (b == std::wstring::npos) return {};
  return s.substr(b, s.find_last_not_of(L' ') - b + 1);
}

// Marked noreturn so callers may end a path with it.
[[noreturn]] void refuse(const std::wstring& why) {
  throw ComError(adErrProviderFailed, L"The connection string is refused: " + why, kAdoErrorSource);
}

// Names used in refusal texts; the empty fallback is reached only by a value outside the enum.
const wchar_t* nameOf(ConnectionTarget target) {
  switch (target) {
    case ConnectionTarget::SqliteFile: return L"a database file (Jet provider)";
    case ConnectionTarget::TextFolder: return L"a folder of text files (Jet provider, Extended Properties \"text\")";
    case ConnectionTarget::SqlServer: return L"SQL Server (Provider=SQLOLEDB)";
    case ConnectionTarget::Oracle: return L"Oracle (Provider=MSDAORA)";
    case ConnectionTarget::MySql: return L"MySQL (DRIVER={MySQL ODBC 3.51 Driver})";
  }
  return L"";
}

// The keys each back end reads, spelled as the system writes them (compared ignoring case).
const std::vector<const wchar_t*>& allowedKeys(ConnectionTarget target) {
  // Each list is built once, on first use, and holds pointers to string literals.
  static const std::vector<const wchar_t*> sqliteFile{L"Provider", L"Data Source", L"User ID", L"Password",
                                                      L"Connect Timeout"};
  static const std::vector<const wchar_t*> textFolder{L"Provider", L"Data Source", L"Extended Properties",
                                                      L"User ID",  L"Password",    L"Connect Timeout"};
  static const std::vector<const wchar_t*> sqlServer{L"Provider", L"Server",   L"Data Source", L"Initial Catalog",
                                                     L"uid",      L"pwd",      L"User ID",     L"Password",
                                                     L"Integrated Security",   L"Connect Timeout"};
  static const std::vector<const wchar_t*> oracle{L"Provider", L"Data Source", L"uid",           L"pwd",
                                                  L"User ID",  L"Password",    L"Connect Timeout"};
  static const std::vector<const wchar_t*> mySql{L"Provider", L"DRIVER",   L"SERVER",       L"PORT",
                                                 L"DATABASE", L"UID",      L"PWD",          L"User ID",
                                                 L"Password", L"OPTION",   L"CONN_TIMEOUT", L"READ_TIMEOUT",
                                                 L"WRITE_TIMEOUT"};
  // MySql breaks out to the final return, so every path returns a list.
  switch (target) {
    case ConnectionTarget::SqliteFile: return sqliteFile;
    case ConnectionTarget::TextFolder: return textFolder;
    case ConnectionTarget::SqlServer: return sqlServer;
    case ConnectionTarget::Oracle: return oracle;
    case ConnectionTarget::MySql: break;
  }
  return mySql;
}

// Linear search ignoring case: "data source" matches "Data Source".
bool isAllowed(ConnectionTarget target, const std::wstring& key) {
  for (const wchar_t* allowed : allowedKeys(target))
    if (equalsAsciiNoCase(key, allowed)) return true;
  return false;
}

// Comma-separated for refusal texts, e.g. "Provider, Data Source, User ID, ...".
std::wstring listOf(ConnectionTarget target) {
  std::wstring list;
  for (const wchar_t* allowed : allowedKeys(target)) list += (list.empty() ? L"" : L", ") + std::wstring(allowed);
  return list;
}

// Up to nine decimal digits: a port, a number of seconds or a set of flags.
bool isCount(const std::wstring& value) {
  // At most nine digits keeps a value at most 999999999, within unsigned long for stoul and within
  // int for the stoi in checkConnectionString; an empty value is refused.
  if (value.empty() || value.size() > 9) return false;
  for (const wchar_t c : value)
    if (c < L'0' || c > L'9') return false;
  return true;
}

bool isTextProperties(const std::wstring& extended) {
  // Only the first ';'-separated item counts, spaces trimmed: " Text ;HDR=No" qualifies, while
  // "textfile" does not. Without a ';', find gives npos and substr takes the whole value.
  return equalsAsciiNoCase(trimBlanks(extended.substr(0, extended.find(L';'))), L"text");
}

// The MySQL driver's OPTION flags the system may set: FIELD_LENGTH (1) and FOUND_ROWS (2). The
// others change what the driver reads and writes besides the server (USE_MYCNF reads option
// files, which may name a plugin folder; DEBUG writes a trace).
constexpr unsigned long kAllowedMySqlOptions = 1 | 2;

// The tests run in order: Jet/ACE, then SQL Server, then Oracle. Any other non-empty provider but
// MSDASQL is unknown. With no provider or with MSDASQL, the DRIVER decides.
ConnectionTarget targetOf(const ConnectionString& cs) {
  const std::wstring provider = cs.get(L"Provider");
  // A Jet string whose Extended Properties do not begin with "text" becomes a SQLite file; the key
  // check then refuses it, since that list lacks Extended Properties.
  if (startsWithNoCase(provider, L"Microsoft.Jet.OLEDB") || startsWithNoCase(provider, L"Microsoft.ACE.OLEDB"))
    return cs.has(L"Extended Properties") && isTextProperties(cs.get(L"Extended Properties")) ? ConnectionTarget::TextFolder
                                                                                            : ConnectionTarget::SqliteFile;
  if (startsWithNoCase(provider, L"SQLOLEDB") || startsWithNoCase(provider, L"SQLNCLI")) return ConnectionTarget::SqlServer;
  if (startsWithNoCase(provider, L"MSDAORA") || startsWithNoCase(provider, L"OraOLEDB")) return ConnectionTarget::Oracle;
  if (!provider.empty() && !equalsAsciiNoCase(provider, L"MSDASQL") && !startsWithNoCase(provider, L"MSDASQL."))
    throw ComError(adErrProviderNotFound,
                   L"Provider cannot be found. It may not be properly installed: '" + provider + L"'.", kAdoErrorSource);
  const std::wstring driver = cs.get(L"DRIVER");
  if (driver.empty())
    refuse(L"it names neither a provider nor an ODBC driver. Databases are named by Provider=Microsoft.Jet.OLEDB.4.0 "
           L"(database files and text folders), Provider=SQLOLEDB, Provider=MSDAORA or DRIVER={MySQL ODBC 3.51 Driver}.");
  // A slash or backslash marks a path and is refused before the name is matched.
  if (driver.find_first_of(L"/\\") != std::wstring::npos)
    throw ComError(adErrProviderNotFound,
                   L"The ODBC driver '" + driver +
                       L"' is not installed. A connection string names a driver of the ODBC driver list, never a "
                       L"library file.",
                   kAdoErrorSource);
  // Tested before the MySQL match, so a name holding both words is refused.
  if (containsNoCase(driver, L"SQLite"))
    refuse(L"it names the SQLite ODBC driver '" + driver +
           L"'. SQLite database files are read through the Jet provider: "
           L"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=<file>.");
  // Matched by substring, so any version of either driver name is accepted.
  if (containsNoCase(driver, L"MySQL") || containsNoCase(driver, L"MariaDB")) return ConnectionTarget::MySql;
  throw ComError(adErrProviderNotFound,
                 L"The ODBC driver '" + driver +
                     L"' is not one this system uses: SQL Server is named by Provider=SQLOLEDB, Oracle by "
                     L"Provider=MSDAORA and MySQL by DRIVER={MySQL ODBC 3.51 Driver}.",
                 kAdoErrorSource);
}

// Value checks chosen by key; keys not named here pass with their values unchecked.
void checkValue(ConnectionTarget target, const std::wstring& key, const std::wstring& value) {
  // Non-digits are refused before stoul runs, so stoul never throws on these values.
  const auto count = [&] {
    if (!isCount(value)) refuse(L"the value of its key '" + key + L"' is not a whole number.");
    return std::stoul(value);
  };
  if (equalsAsciiNoCase(key, L"Connect Timeout") || equalsAsciiNoCase(key, L"PORT") ||
      equalsAsciiNoCase(key, L"CONN_TIMEOUT") || equalsAsciiNoCase(key, L"READ_TIMEOUT") ||
      equalsAsciiNoCase(key, L"WRITE_TIMEOUT")) {
    count();
  } else if (equalsAsciiNoCase(key, L"OPTION")) {
    // Example: OPTION=3 gives 3 & ~3 = 0 and passes; OPTION=16 leaves 16 and is refused.
    if ((count() & ~kAllowedMySqlOptions) != 0)
      refuse(L"its key 'OPTION' sets flags other than 1 and 2, which would make the MySQL driver read option files "
             L"or write a trace.");
  } else if (target == ConnectionTarget::TextFolder && equalsAsciiNoCase(key, L"Extended Properties")) {
    // Called only for its refusals; the HDR result is discarded.
    textHeadersOf(value);
  }
}

}  // namespace

bool textHeadersOf(const std::wstring& extendedProperties) {
  if (!isTextProperties(extendedProperties))
    refuse(L"its Extended Properties do not begin with 'text', the only kind of properties this system reads.");
  bool headers = true;
  // The added ';' gives the last item a terminator, so the loop's find reaches every item.
  const std::wstring items = extendedProperties + L";";
  // Starts past the first item, which isTextProperties already accepted. For plain "text", only
  // the added ';' is found, the loop sees no item, and the result is true.
  std::size_t start = items.find(L';') + 1;
  for (std::size_t end; (end = items.find(L';', start)) != std::wstring::npos; start = end + 1) {
    const std::wstring item = trimBlanks(items.substr(start, end - start));
    // Empty items are skipped, as in "text;;HDR=No".
    if (item.empty()) continue;
    const std::size_t eq = item.find(L'=');
    const std::wstring key = trimBlanks(item.substr(0, eq));
    const std::wstring value = eq == std::wstring::npos ? L"" : trimBlanks(item.substr(eq + 1));
    // An HDR with another value, such as HDR=True, falls through to the refusal. When HDR repeats,
    // the last one wins.
    if (eq != std::wstring::npos && equalsAsciiNoCase(key, L"HDR") &&
        (equalsAsciiNoCase(value, L"Yes") || equalsAsciiNoCase(value, L"No"))) {
      headers = equalsAsciiNoCase(value, L"Yes");
    } else if (eq != std::wstring::npos && equalsAsciiNoCase(key, L"FMT")) {
      // The format is the one of the file's Schema.ini section; FMT is read by nothing here.
    } else {
      // This also catches a bare word without '=', including a bare "FMT". The key shown is the
      // text before any '='.
      refuse(L"its Extended Properties hold '" + key +
             L"', and text folders read only 'text', HDR=Yes or HDR=No, and FMT.");
    }
  }
  return headers;
}

// Steps run in order: parse (E_INVALIDARG on bad syntax), targetOf, then for each pair the key,
// quote and value checks. The first failure throws.
CheckedConnectionString checkConnectionString(const std::wstring& text) {
  CheckedConnectionString checked;
  checked.pairs = ConnectionString::parse(text);
  checked.target = targetOf(checked.pairs);
  for (const auto& [key, value] : checked.pairs.pairs()) {
    if (!isAllowed(checked.target, key))
      refuse(L"its key '" + key + L"' is not one that " + nameOf(checked.target) + L" reads here (" +
             listOf(checked.target) + L").");
    // What quotes would hide from this reading, the driver manager reads as keys of their own.
    if (checked.target == ConnectionTarget::MySql && checked.pairs.isQuoted(key))
      refuse(L"the value of its key '" + key +
             L"' is in quotes, which ODBC drivers read as part of the value: write it in braces, {...}.");
    checkValue(checked.target, key, value);
  }
  // stoi cannot fail here, because checkValue already required at most nine digits for this key.
  if (checked.pairs.has(L"Connect Timeout")) checked.connectTimeout = std::stoi(checked.pairs.get(L"Connect Timeout"));
  return checked;
}

}  // namespace orvane::ado
