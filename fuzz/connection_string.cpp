// Connection strings: what parses rebuilds, with every value quoted, into a string that parses
// to the same pairs; masking hides every password; values given to the builders come back out
// of their strings unchanged (a ';' or '=' in a value never adds a keyword).
#include <string>
#include <vector>

#include "analysis/datasource/ado_connection_string.h"
#include "fuzz/support/fuzz_support.h"
#include "platform/ado/connection_string.h"
#include "platform/oleaut/com_error.h"
#include "platform/oleaut/utf8.h"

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

void expectValue(const std::wstring& built, const wchar_t* key, const std::wstring& value) {
  const ado::ConnectionString parsed = ado::ConnectionString::parse(built);
  if (parsed.get(key) != value) fuzz::fail("a value changed in its connection string:", built);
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
  if (ado::ConnectionString::parse(sqlText).get(L"Provider") != L"SQLOLEDB") fuzz::fail("provider changed", sqlText);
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
  return 0;
}
