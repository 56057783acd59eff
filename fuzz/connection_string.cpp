// Connection strings: what parses rebuilds, with every value quoted, into a string that parses
// to the same pairs; masking hides every password; values given to the builders come back out
// of their strings unchanged (a ';' or '=' in a value never adds a keyword) and the strings pass
// the rules of their back end. Against unixODBC's driver manager, read as it reads
// (tests/platform/ado/odbc_driver_manager_reading.h): an ODBC string the rules allow holds no key
// the driver manager reads and the rules did not see, and the string the ODBC back end writes
// from it (for a fixed driver list, installed or not) names no SQLite driver and reads, to the
// driver manager and to its driver, as exactly the pairs it wrote.
#include <string>
#include <vector>

#include "analysis/datasource/ado_connection_string.h"
#include "fuzz/support/fuzz_support.h"
#include "platform/ado/connection_rules.h"
#include "platform/ado/connection_string.h"
#include "platform/ado/odbc_backend.h"
#include "platform/oleaut/com_error.h"
#include "platform/oleaut/utf8.h"
#include "tests/platform/ado/odbc_driver_manager_reading.h"

namespace orvane {
namespace {

bool isPasswordKey(const std::wstring& key) {
  return ado::equalsAsciiNoCase(key, L"pwd") || ado::equalsAsciiNoCase(key, L"password") ||
         ado::equalsAsciiNoCase(key, L"Jet OLEDB:Database Password") ||
         ado::equalsAsciiNoCase(key, L"Jet OLEDB:New Database Password");
}

void checkParsedText(const std::wstring& text) {
  ado::ConnectionString parsed;
  try {
    parsed = ado::ConnectionString::parse(text);
  } catch (const ComError&) {
    return;
  }
  for (const bool odbc : {false, true}) {
    std::wstring rebuilt;
    for (const auto& [key, value] : parsed.pairs())
      rebuilt += key + L"=" + (odbc ? ado::quoteOdbcValue(value) : ado::quoteValue(value)) + L";";
    if (ado::ConnectionString::parse(rebuilt).pairs() != parsed.pairs())
      fuzz::fail("quoted values do not read back:", rebuilt);
  }
  const ado::ConnectionString masked = ado::ConnectionString::parse(ado::maskSecrets(text));
  for (const auto& [key, value] : masked.pairs())
    if (isPasswordKey(key) && value != L"****") fuzz::fail("a password is not masked");
}

// Four values separated by NUL characters.
std::vector<std::wstring> fieldsOf(const std::wstring& text) {
  std::vector<std::wstring> fields(4);
  std::size_t field = 0;
  for (const wchar_t c : text) {
    if (c == L'\0') {
      if (++field == fields.size()) break;
    } else {
      fields[field] += c;
    }
  }
  return fields;
}

bool holdsControlCharacter(const std::wstring& text) {
  for (const wchar_t c : text)
    if (ado::isControlCharacter(c)) return true;
  return false;
}

// A control character in a value is refused wherever the string is read; any other value comes
// back out of the string unchanged, and the string passes the rules of its back end.
void expectValue(const std::wstring& built, const wchar_t* key, const std::wstring& value) {
  if (holdsControlCharacter(built)) {
    try {
      ado::ConnectionString::parse(built);
    } catch (const ComError&) {
      return;
    }
    fuzz::fail("a control character was read:", built);
  }
  const ado::ConnectionString parsed = ado::ConnectionString::parse(built);
  if (parsed.get(key) != value) fuzz::fail("a value changed in its connection string:", built);
  try {
    ado::checkConnectionString(built);
  } catch (const ComError& e) {
    fuzz::fail("the rules refuse a string a builder wrote:", built + L" (" + e.description() + L")");
  }
}

// The last value the driver manager reads for each key, keyed ignoring case as it does.
std::vector<std::pair<std::wstring, std::wstring>> lastValues(const std::string& odbc, bool doubledBraces) {
  std::vector<std::pair<std::wstring, std::wstring>> last;
  for (const auto& [key, value] : testing::driverManagerPairs(odbc, doubledBraces)) {
    const std::wstring k = fromUtf8(key), v = fromUtf8(value);
    bool replaced = false;
    for (auto& p : last)
      if (ado::equalsAsciiNoCase(p.first, k)) p.second = v, replaced = true;
    if (!replaced) last.emplace_back(k, v);
  }
  return last;
}

// A driver list with one driver of each way of reading braced values (and one the rules must
// never pick), named as their packages register them: every target's rules are checked wherever
// this runs, and without asking unixODBC, whose memory kept between inputs would make the leak
// check after each input scan it.
const std::vector<std::wstring> kDrivers = {L"SQLite3", L"FreeTDS", L"MariaDB Unicode", L"Oracle 21 ODBC driver"};

void checkAgainstDriverManager(const std::wstring& text) {
  ado::CheckedConnectionString checked;
  try {
    checked = ado::checkConnectionString(text);
  } catch (const ComError&) {
    return;
  }
  if (checked.target == ado::ConnectionTarget::MySql)
    for (const auto& [key, value] : testing::driverManagerPairs(toUtf8(text)))
      if (!checked.pairs.has(fromUtf8(testing::trimmedKey(key))))
        fuzz::fail("the driver manager reads a key the rules did not see:", text);
  if (checked.target != ado::ConnectionTarget::MySql && checked.target != ado::ConnectionTarget::SqlServer &&
      checked.target != ado::ConnectionTarget::Oracle)
    return;
  std::wstring odbc;
  try {
    odbc = ado::odbcConnectionString(checked, L"", L"", kDrivers);
  } catch (const ComError&) {
    return;  // refused for its driver
  }
  const ado::ConnectionString written = ado::ConnectionString::parse(odbc);
  if (ado::lowerAscii(written.get(L"DRIVER")).find(L"sqlite") != std::wstring::npos)
    fuzz::fail("a string from data was given the SQLite driver:", odbc);
  // The driver manager reads "}}" as '}'; FreeTDS, behind SQL Server strings, does not.
  for (const bool doubledBraces : {true, checked.target != ado::ConnectionTarget::SqlServer}) {
    const auto read = lastValues(toUtf8(odbc), doubledBraces);
    if (read.size() != written.pairs().size()) fuzz::fail("the driver reads other keys than were written:", odbc);
    for (const auto& [key, value] : read)
      if (!written.has(key) || written.get(key) != value) fuzz::fail("the driver reads another value:", odbc);
  }
}

void checkBuilders(const std::wstring& text) {
  const std::vector<std::wstring> f = fieldsOf(text);
  MsSQLConnString sql;
  sql.server = f[0], sql.login = f[1], sql.password = f[2], sql.initialCatalog = f[3];
  const std::wstring sqlText = sql.connectionString();
  expectValue(sqlText, L"uid", f[1]);
  if (!f[0].empty()) expectValue(sqlText, L"Server", f[0]);
  if (!f[2].empty()) expectValue(sqlText, L"pwd", f[2]);
  if (!f[3].empty()) expectValue(sqlText, L"Initial Catalog", f[3]);
  if (!holdsControlCharacter(sqlText) && ado::ConnectionString::parse(sqlText).get(L"Provider") != L"SQLOLEDB")
    fuzz::fail("provider changed", sqlText);
  MySQLConnString mysql;
  mysql.server = f[0], mysql.database = f[1], mysql.login = f[2], mysql.password = f[3];
  const std::wstring mysqlText = mysql.connectionString();
  expectValue(mysqlText, L"SERVER", f[0]);
  expectValue(mysqlText, L"DATABASE", f[1]);
  expectValue(mysqlText, L"UID", f[2]);
  expectValue(mysqlText, L"PWD", f[3]);
  expectValue(mysqlText, L"OPTION", L"3");
  OracleConnString oracle;
  oracle.server = f[0], oracle.login = f[1], oracle.password = f[2];
  const std::wstring oracleText = oracle.connectionString();
  expectValue(oracleText, L"Data Source", f[0]);
  expectValue(oracleText, L"User ID", f[1]);
  expectValue(oracleText, L"Password", f[2]);
  MsAccessConnString access;
  access.filePath = f[3];
  expectValue(access.connectionString(), L"Data Source", f[3]);
}

}  // namespace
}  // namespace orvane

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace orvane;
  const std::wstring text = fromUtf8(std::string_view(reinterpret_cast<const char*>(data), size));
  checkParsedText(text);
  checkBuilders(text);
  checkAgainstDriverManager(text);
  return 0;
}
