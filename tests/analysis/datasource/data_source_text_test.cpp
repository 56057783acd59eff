// What a user is told a source is: the file or table with where it lies, never a login or a
// password.
#include "analysis/datasource/data_source_text.h"

#include <gtest/gtest.h>

#include "analysis/datasource/ado_connection_string.h"
#include "platform/oleaut/utf8.h"

namespace orvane {
namespace {

// Builds a database-kind description over the given connection, which may be null, and table,
// leaving the other fields at their defaults.
DataSourceDescription databaseSource(std::shared_ptr<AdoConnectionString> connection, const wchar_t* table) {
  DataSourceDescription description;
  description.variety = kSourceDatabase;
  description.connection = std::move(connection);
  description.tableOrView = table;
  return description;
}

// Every database connection below carries a login or password that is searched for in the text of
// each case.
TEST(DataSourceText, NamesTheFileOrTheTableWithWhereItLiesAndNoSecret) {
  auto csv = std::make_shared<CsvConnString>();
  // A CSV table name uses '#' for the dot of its file name: "day1#csv" in /logs/web is shown as
  // /logs/web/day1.csv.
  csv->folder = L"/logs/web";
  auto sql = std::make_shared<MsSQLConnString>();
  sql->server = L"db1";
  sql->initialCatalog = L"Events";
  sql->login = L"analyst";
  sql->password = L"s3cret";
  auto mysql = std::make_shared<MySQLConnString>();
  mysql->server = L"db2:3307";
  mysql->database = L"fw";
  mysql->login = L"analyst";
  mysql->password = L"s3cret";
  auto oracle = std::make_shared<OracleConnString>();
  oracle->server = L"ora";
  oracle->login = L"analyst";
  oracle->password = L"s3cret";
  auto access = std::make_shared<MsAccessConnString>();
  access->filePath = L"/data/events.mdb";
  access->password = L"s3cret";
  // This connection has no initialCatalog, so its text drops the "of <catalog>" part and keeps
  // only "on db3".
  auto serverOnly = std::make_shared<MsSQLConnString>();
  serverOnly->server = L"db3";
  // A firewall log source is shown by its path alone.
  DataSourceDescription cisco;
  cisco.variety = kSourceCiscoPix;
  cisco.tableOrView = L"/var/log/asa/tuesday.log";

  // Each case pairs a trace name with a source and the exact text expected for it.
  const struct {
    const char* name;
    DataSourceDescription source;
    std::wstring text;
  } cases[] = {
      {"a firewall log", cisco, L"/var/log/asa/tuesday.log"},
      {"a CSV table", databaseSource(csv, L"day1#csv"), L"/logs/web/day1.csv"},
      {"an Access table", databaseSource(access, L"conn"), L"table conn of /data/events.mdb"},
      {"a SQL Server table", databaseSource(sql, L"conn"), L"table conn of Events on db1"},
      {"a SQL Server table without a catalog", databaseSource(serverOnly, L"conn"), L"table conn on db3"},
      {"a MySQL table", databaseSource(mysql, L"conn"), L"table conn of fw on db2:3307"},
      {"an Oracle table", databaseSource(oracle, L"conn"), L"table conn on ora"},
      {"a table of no known connection", databaseSource(nullptr, L"conn"), L"table conn"},
      {"no source", DataSourceDescription{}, L""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::wstring text = dataSourceText(c.source);
    EXPECT_EQ(text, c.text);
    // The secrets are looked for in every case, so a leak in any connection kind fails, not just
    // in the cases that hold one.
    EXPECT_EQ(text.find(L"s3cret"), std::wstring::npos);
    EXPECT_EQ(text.find(L"analyst"), std::wstring::npos);
  }
}

}  // namespace
}  // namespace orvane
