// The lists the data-source page offers: tables of a schema rowset (fake rows and an SQLite
// file), the SQL Servers named in the settings, and the refusals of a list asked for too early.
#include "console/pages/data_source/table_discovery.h"

#include <sqlite3.h>

#include <gtest/gtest.h>

#include <algorithm>

#include "console/pages/data_source/data_source_kinds.h"
#include "platform/ado/connection.h"
#include "platform/oleaut/utf8.h"
#include "platform/oleaut/variant_arrays.h"
#include "tests/console/pages/data_source/data_source_page_fixture.h"
#include "tests/mariadb_test_server.h"
#include "tests/required_test_services.h"

namespace orvane {
namespace {

using testing::DataSourcePageTest;

// Rows whose type reads "system table" in any case are dropped, so both "SYSTEM TABLE" and "system
// table" go. The second "Orders" row is listed once. Names are sorted ignoring case first, and
// ties are then ordered by character code.
TEST(UserTableNames, KeepsUserTablesAndViewsOnceSortedIgnoringCaseThenByCharacters) {
  const std::vector<SchemaTableRow> rows = {
      {L"orders", L"TABLE"},  {L"Order", L"TABLE"},         {L"Orders", L"TABLE"},  {L"Abd", L"VIEW"},
      {L"abc", L"TABLE"},     {L"sqlite_master", L"SYSTEM TABLE"}, {L"MSysObjects", L"ACCESS TABLE"},
      {L"Orders", L"TABLE"},  {L"audit", L"system table"},
  };
  // With the flag false, the "ACCESS TABLE" row stays. "Order" sorts before "Orders" because it is
  // shorter. "Orders" and "orders" tie when case is ignored, so 'O' (0x4F) before 'o' (0x6F) puts
  // "Orders" first.
  EXPECT_EQ(userTableNames(rows, false),
            (std::vector<std::wstring>{L"abc", L"Abd", L"MSysObjects", L"Order", L"Orders", L"orders"}));
  // Setting the flag to true is the only change, and it removes the row typed "ACCESS TABLE"
  // (MSysObjects) as well.
  EXPECT_EQ(userTableNames(rows, true),
            (std::vector<std::wstring>{L"abc", L"Abd", L"Order", L"Orders", L"orders"}));
  // An empty rowset gives an empty list rather than a placeholder or an error.
  EXPECT_TRUE(userTableNames({}, true).empty());
}

// A stored name is shown on the entry spelt the same; only without one on an entry equal
// ignoring case.
TEST(UserTableNames, AStoredNameIsFoundExactlyBeforeIgnoringCase) {
  // Uppercase letters have lower character codes, so the three spellings sort as ORDERS, Orders,
  // orders, after "audit".
  const std::vector<std::wstring> names =
      userTableNames({{L"orders", L"TABLE"}, {L"Orders", L"TABLE"}, {L"ORDERS", L"VIEW"}, {L"audit", L"TABLE"}}, false);
  ASSERT_EQ(names, (std::vector<std::wstring>{L"audit", L"ORDERS", L"Orders", L"orders"}));
  // An exact spelling wins: "orders" is at 3, not at 1. "oRDERS" has no exact match, so it falls
  // back to the first entry equal ignoring case, which is "ORDERS" at 1. A name matching nothing
  // gives -1.
  const std::vector<std::pair<std::wstring, std::int32_t>> cases = {
      {L"Orders", 2}, {L"orders", 3}, {L"ORDERS", 1}, {L"oRDERS", 1}, {L"AUDIT", 0}, {L"missing", -1}};
  // The stored name is streamed so that a failing case names itself.
  for (const auto& [stored, index] : cases) EXPECT_EQ(indexOfStoredName(names, stored), index) << toUtf8(stored);
}

// The file is plain SQLite, named .mdb because that is the file the Access kind opens. The
// autoincrement column makes the engine create its own sqlite_sequence table, which must not be
// listed. "Order" is quoted because ORDER is an SQL keyword.
TEST(ListTables, AnSqliteFileListsItsTablesAndViewsButNotTheEnginesOwn) {
  testing::ScratchFolder folder;
  const std::string path = (folder.path() / "db.mdb").string();
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db,
                         "create table Orders (id integer primary key autoincrement, n int);"
                         "create table \"Order\" (n int); create view recent as select * from Orders;"
                         "insert into Orders (n) values (1);",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
  // The handle is closed before listTables opens the file through its own connection.
  sqlite3_close(db);
  MsAccessConnString connection;
  connection.filePath = fromUtf8(path);
  // The view "recent" is listed beside the two tables, and "Order" sorts before "Orders".
  EXPECT_EQ(listTables(connection, true), (std::vector<std::wstring>{L"Order", L"Orders", L"recent"}));
}

// The connection to the test server (its ODBC settings put in place).
MySQLConnString testServerConnection(const std::map<std::string, std::string>& settings) {
  // ODBCSYSINI is exported only when the settings carry it, overwriting any value already set,
  // before any connection string is built or opened.
  if (settings.count("ODBCSYSINI")) ::setenv("ODBCSYSINI", settings.at("ODBCSYSINI").c_str(), 1);
  MySQLConnString connection;
  // settings.at throws when a key is absent, so each of SERVER, DATABASE, USER and PASSWORD must
  // be present.
  connection.server = fromUtf8(settings.at("SERVER"));
  connection.database = fromUtf8(settings.at("DATABASE"));
  connection.login = fromUtf8(settings.at("USER"));
  connection.password = fromUtf8(settings.at("PASSWORD"));
  return connection;
}

TEST(ListTables, ACaseSensitiveServerListsTablesThatDifferOnlyInCase) {
  const auto settings = test_services::mariaDbSettings();
  // Without the MariaDB settings the test is skipped through the macro instead of failing.
  ORVANE_NEED_TEST_SERVICE(!settings.empty(), "the MariaDB test server is not running (scripts/test-services)");
  const MySQLConnString connection = testServerConnection(settings);
  auto db = makeCom<ado::Connection>();
  db->open(connection.connectionString());
  const std::vector<std::wstring> ours = {L"dsp_Order", L"dsp_Orders", L"dsp_orders", L"dsp_recent"};
  // The view is dropped before the tables, since it selects from dsp_Orders.
  auto drop = [&] {
    db->execute(L"DROP VIEW IF EXISTS `dsp_recent`");
    for (const wchar_t* table : {L"dsp_Order", L"dsp_Orders", L"dsp_orders"})
      db->execute(std::wstring(L"DROP TABLE IF EXISTS `") + table + L"`");
  };
  // Dropping first clears tables left behind by an earlier run that stopped before its own
  // cleanup.
  drop();
  // The creation order differs from the expected order, so the sorted result comes from listTables
  // and not from the server's order.
  for (const wchar_t* table : {L"dsp_orders", L"dsp_Order", L"dsp_Orders"})
    db->execute(std::wstring(L"CREATE TABLE `") + table + L"` (n int)");
  db->execute(L"CREATE VIEW `dsp_recent` AS SELECT n FROM `dsp_Orders`");
  std::vector<std::wstring> listed;
  // The shared database may hold other tables, so only names starting with "dsp_" are kept; rfind
  // at position 0 is a prefix test.
  for (const std::wstring& name : listTables(connection, false))
    if (name.rfind(L"dsp_", 0) == 0) listed.push_back(name);
  // Cleanup runs before the expectation so that a failing comparison still leaves the server
  // clean.
  drop();
  EXPECT_EQ(listed, ours);
}

class Discovery : public DataSourcePageTest {
 protected:
  // The list the page offers for the item, or the refusal it showed.
  std::vector<std::wstring> dropdown(std::int32_t id) {
    // The request goes through the page's "observer" object, the same path the grid control uses
    // to ask for a list.
    ComPtr<Dispatch> observer = dispatchOf(getProperty(*page->propertyList(), L"observer"));
    const Variant list = callMethod(*observer, L"OnDropdownRequest", {Variant::fromDispatch(item(id))});
    std::vector<std::wstring> texts;
    // A refusal comes back as a non-array Variant, which yields an empty list. The VT_ARRAY bit is
    // tested with a mask because vt also carries the element type.
    if (list.vt() & VT_ARRAY)
      for (const Variant& v : list.array().data()) texts.push_back(toText(v));
    return texts;
  }
};

TEST_F(Discovery, ListsAskedForTooEarlyAreRefusedWithTheirTexts) {
  open(makeFamily({L"a"}));
  struct Case {
    SourceKind kind;
    std::int32_t id;
    std::wstring refusal;
  };
  const std::vector<Case> cases = {
      {SourceKind::SqlServer, kItemSqlTable,
       L"Please select a database from the list of those available before selecting a table."},
      {SourceKind::Access, kItemAccessTable, L"Please specify a full path to an .mdb file"},
      {SourceKind::Oracle, kItemOracleTable, L"Please specify the name of the Oracle server"},
      {SourceKind::MySql, kItemMySqlTable, L"Please specify the name of the MySQL server."},
  };
  for (const Case& c : cases) {
    // Dialogs shown while switching kind are cleared, so only the dropdown's own message is
    // counted.
    ASSERT_TRUE(chooseKind(c.kind));
    dialogs.shown.clear();
    EXPECT_TRUE(dropdown(c.id).empty());
    // Exactly one dialog must appear per refused list; the item id tells which case failed.
    ASSERT_EQ(dialogs.shown.size(), 1u) << c.id;
    EXPECT_EQ(dialogs.shown[0].text, c.refusal);
  }
  // A specific logon without a name is refused before any server is asked.
  ASSERT_TRUE(chooseKind(SourceKind::SqlServer));
  // The specific-logon flag is committed while the account name stays empty, so the database list
  // is refused before any server is contacted.
  putProperty(*item(kItemSqlLogon), L"value", Variant::fromBool(true));
  ASSERT_TRUE(commit(item(kItemSqlLogon)));
  dialogs.shown.clear();
  EXPECT_TRUE(dropdown(kItemSqlDatabase).empty());
  ASSERT_EQ(dialogs.shown.size(), 1u);
  EXPECT_EQ(dialogs.shown[0].text, L"Please specify a valid account name for this Data Source.");
}

TEST_F(Discovery, AMySqlTableIsListedChosenAndSavedWithItsPasswordKeptApart) {
  const auto settings = test_services::mariaDbSettings();
  ORVANE_NEED_TEST_SERVICE(!settings.empty(), "the MariaDB test server is not running (scripts/test-services)");
  const MySQLConnString server = testServerConnection(settings);
  auto db = makeCom<ado::Connection>();
  db->open(server.connectionString());
  // The table is recreated each run so that it exists with just the model's two columns.
  db->execute(L"DROP TABLE IF EXISTS `dsp_events`");
  db->execute(L"CREATE TABLE `dsp_events` (Protocol varchar(10), Bytes int)");

  ModelFamily& family = makeFamily({L"Protocol", L"Bytes"});
  open(family);
  ASSERT_TRUE(chooseKind(SourceKind::MySql)) << lastMessage();
  // The values are put without a commit; the dropdown still lists tables using what the grid holds
  // at that moment.
  putProperty(*item(kItemMySqlServer), L"value", Variant(server.server));
  putProperty(*item(kItemMySqlUser), L"value", Variant(server.login));
  putProperty(*item(kItemMySqlPassword), L"value", Variant(server.password));
  putProperty(*item(kItemMySqlDatabase), L"value", Variant(server.database));
  const std::vector<std::wstring> tables = dropdown(kItemMySqlTable);
  ASSERT_FALSE(tables.empty()) << lastMessage();
  // The first entry is the placeholder, so real table names start at index 1.
  EXPECT_EQ(tables.front(), L"Choose a table or a view");
  const auto at = std::find(tables.begin(), tables.end(), L"dsp_events");
  ASSERT_NE(at, tables.end());
  // The choice index is the position of "dsp_events" in the full list, placeholder included.
  setChoices(*item(kItemMySqlTable), tables, static_cast<std::int32_t>(at - tables.begin()));
  commit(item(kItemMySqlTable));
  // The table is dropped before the checks, so a failed assertion leaves nothing on the server.
  db->execute(L"DROP TABLE IF EXISTS `dsp_events`");
  EXPECT_TRUE(dialogs.shown.empty()) << lastMessage();

  DataSourceDescription stored;
  // Loading with true must report success in its first member before the stored fields are read.
  ASSERT_TRUE(family.configuration().loadDataSourceFor(stored, true).first);
  EXPECT_EQ(stored.tableOrView, L"dsp_events");
  ASSERT_TRUE(stored.connection);
  // The password read back with the source equals the one typed.
  EXPECT_EQ(static_cast<MySQLConnString&>(*stored.connection).password, server.password);
  // No model file holds the password bytes, so it must be stored somewhere other than the model
  // files.
  for (const auto& [path, bytes] : modelFiles())
    EXPECT_EQ(bytes.find(settings.at("PASSWORD")), std::string::npos) << path;
}

TEST_F(Discovery, SqlServersComeFromTheSettingsOrThereAreNone) {
  open(makeFamily({L"a"}));
  // Before any settings file exists, the server item offers only "(Default)".
  EXPECT_EQ(choicesOf(item(kItemSqlServer)), std::vector<std::wstring>{L"(Default)"});
  // No servers: an empty list, which the control takes in place of "(Default)".
  const Variant none = callMethod(*dispatchOf(getProperty(*page->propertyList(), L"observer")), L"OnDropdownRequest",
                                  {Variant::fromDispatch(item(kItemSqlServer))});
  // An empty result is still an array, with zero elements in its first dimension, and not a
  // refusal.
  ASSERT_TRUE(none.vt() & VT_ARRAY);
  EXPECT_EQ(none.array().elementCount(1), 0);
  // The settings file lives under the scratch folder's config/orvane directory, which must exist
  // before the write.
  std::filesystem::create_directories(scratch.path() / "config" / "orvane");
  // " db1 " is trimmed to "db1", the empty Server2 entry is skipped, and the backslash in
  // "db2\sales" is kept as is.
  scratch.write("config/orvane/sqlservers.ini", "[SqlServers]\nServer1= db1 \nServer2=\nServer3=db2\\sales\n");
  EXPECT_EQ(dropdown(kItemSqlServer), (std::vector<std::wstring>{L"db1", L"db2\\sales"}));
}

TEST_F(Discovery, AnAccessTableListStartsWithThePlaceholderAndSelectsNothingNew) {
  testing::ScratchFolder folder;
  const std::string path = (folder.path() / "db.mdb").string();
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  // Tables "b" and "A" are created in reverse order so the listing must sort them.
  ASSERT_EQ(sqlite3_exec(db, "create table b (n int); create table A (n int);", nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(db);
  open(makeFamily({L"n"}));
  ASSERT_TRUE(chooseKind(SourceKind::Access));
  putProperty(*item(kItemAccessFile), L"value", Variant(fromUtf8(path)));
  // The placeholder comes first, then the tables sorted ignoring case: "A" before "b".
  EXPECT_EQ(dropdown(kItemAccessTable), (std::vector<std::wstring>{L"Choose a table or a view", L"A", L"b"}));
}

}  // namespace
}  // namespace orvane
