// A new table in a Jet database file (SQLite underneath) as the data source of a family, for
// the tests of pages that read a source's columns.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "analysis/datasource/ado_connection_string.h"
#include "analysis/datasource/data_source_description.h"
#include "platform/ado/catalog.h"
#include "platform/ado/connection.h"
#include "platform/oleaut/utf8.h"

namespace orvane::testing {

// Creates database when missing and the table (columns: its column list) in it.
inline DataSourceDescription makeJetTableSource(const std::wstring& database, const std::wstring& table,
                                                const std::wstring& columns) {
  const std::wstring connectionString = L"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + database;
  if (!std::filesystem::exists(toUtf8(database))) ado::Catalog::create(connectionString);
  auto connection = makeCom<ado::Connection>();
  connection->open(connectionString);
  connection->execute(L"create table " + table + L" (" + columns + L")");
  connection->close();
  DataSourceDescription description;
  description.variety = kSourceDatabase;
  auto access = std::make_shared<MsAccessConnString>();
  access->filePath = database;
  description.connection = access;
  description.tableOrView = table;
  return description;
}

// Runs one statement on the database.
inline void executeOnJet(const std::wstring& database, const std::wstring& sql) {
  auto connection = makeCom<ado::Connection>();
  connection->open(L"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + database);
  connection->execute(sql);
  connection->close();
}

// Adds count web requests to the table "events" (bytes float, url varchar, seen datetime): the
// urls "/index", "/login" and "/logout" in turn, a few sizes each, one day apart from late 2025.
inline void insertWebEvents(const std::wstring& database, int count) {
  std::wstring sql = L"insert into events (bytes, url, seen) values ";
  const wchar_t* urls[] = {L"/index", L"/login", L"/logout"};
  for (int i = 0; i < count; ++i)
    sql += (i ? L"," : L"") + (L"(" + std::to_wstring(500 + 37 * (i % 7) + i % 5) + L",'" + urls[i % 3] + L"'," +
                               std::to_wstring(46000 + i) + L")");
  executeOnJet(database, sql);
}

}  // namespace orvane::testing
