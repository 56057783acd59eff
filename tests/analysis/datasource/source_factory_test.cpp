/*
 * Tests the functions that open data sources from a DataSourceDescription: firewall log files of
 * several kinds, stored logs in database tables, and plain tables read through SQL. Each test
 * writes its input into the fixture's scratch folder, opens a source with openDataSource or
 * openDistinctRows, and reads rows through readRows. countDataSourceRows, getDataSourceFields and
 * isDataSourceAvailable are checked against the same descriptions. The fixture creates the log
 * database once and adds each test's tables to it.
 */
#include "analysis/datasource/source_factory.h"

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "analysis/filter/filter_grammar.h"
#include "platform/ado/catalog.h"
#include "platform/ado/connection.h"
#include "tests/analysis/datasource/firewall_log_test_support.h"
#include "tests/platform/win32/scratch_folder.h"

namespace orvane {
namespace {

using testing::ScratchFolder;
using testing::makeChecker;
using testing::readRows;
using testing::Rows;

// Throws when the text does not parse, so a mistyped filter fails the test rather than passing a
// null filter on.
EventFilterClausePtr filterOf(const wchar_t* text) {
  FilterParseResult r = parseFilterText(text, nullptr);
  if (!r.ok) throw std::invalid_argument("bad filter in test");
  return r.filter;
}

// Header of an ISA Server log naming its eleven tab-separated columns. isaRecord writes its fields
// in this order.
const std::string kIsaFields =
    "#Fields: date\ttime\tIP protocol\tsource\tdestination\tsource network\tdestination network\taction\t"
    "bytes sent\tbytes received\tconnection time\n";

// Builds record i: its source address and bytes sent are both i, and its seconds are i mod 10, so
// records 1 to 30 differ in source and bytes. from and to fill the source network and destination
// network columns.
std::string isaRecord(int i, const std::string& from, const std::string& to) {
  return "2009-12-29\t10:05:0" + std::to_string(i % 10) + "\ttcp\t10.0.0." + std::to_string(i) + ":1034\t192.0.2.7:80\t" +
         from + "\t" + to + "\tTerminate\t" + std::to_string(i) + "\t0\t0\n";
}

// Three NetScreen traffic lines. The first and third go from zone Trust to Untrust, and the second
// the other way. Their services DNS and dns differ only in case.
const std::string kNetScreenLines =
    "Dec 29 10:00:00 ns: [Root]system-notification-00257(traffic): start_time=\"2009-12-29 10:05:00\" service=DNS "
    "proto=17 src zone=Trust dst zone=Untrust action=Permit sent=1 rcvd=2 src=10.0.0.5 dst=192.0.2.7 src_port=1 "
    "dst_port=53\n"
    "Dec 29 10:00:01 ns: [Root]system-notification-00257(traffic): start_time=\"2009-12-29 10:05:01\" service=dns "
    "proto=17 src zone=Untrust dst zone=Trust action=Permit sent=1 rcvd=2 src=192.0.2.7 dst=10.0.0.5 src_port=1 "
    "dst_port=53\n"
    "Dec 29 10:00:02 ns: [Root]system-notification-00257(traffic): start_time=\"2009-12-29 10:05:02\" service=HTTP "
    "proto=6 src zone=Trust dst zone=Untrust action=Permit sent=1 rcvd=2 src=10.0.0.5 dst=192.0.2.7 src_port=1 "
    "dst_port=80\n";

// A Check Point export with a quoted header line. Its two records arrive on eth0 and eth1.
const std::string kCheckPointLines =
    "\"Date\" \"Time\" \"Interface\" \"Service\" \"Source\" \"Destination\" \"Protocol\" \"Source Port\" \"Type\" "
    "\"Action\"\n"
    "\"29Dec2009\" \"10:05:00\" \"eth0\" \"80\" \"192.0.2.7\" \"10.0.0.5\" \"tcp\" \"1\" \"Log\" \"Accept\"\n"
    "\"29Dec2009\" \"10:05:01\" \"eth1\" \"80\" \"10.0.0.5\" \"192.0.2.7\" \"tcp\" \"2\" \"Log\" \"Accept\"\n";

// Connection 1 is built outbound and connection 2 inbound, and each later has a teardown line. The
// tests expect two rows from these four lines, one inbound.
const std::string kCiscoLines =
    "Dec 29 2009 10:05:00: %ASA-6-302013: Built outbound TCP connection 1 for outside:192.0.2.7/80 (1.1.1.1/80) to "
    "inside:10.0.0.5/1034 (2.2.2.2/1034)\n"
    "Dec 29 2009 10:05:01: %ASA-6-302013: Built inbound TCP connection 2 for outside:192.0.2.7/80 (1.1.1.1/80) to "
    "inside:10.0.0.6/25 (2.2.2.2/25)\n"
    "Dec 29 2009 10:05:02: %ASA-6-302014: Teardown TCP connection 1 for outside:192.0.2.7/80 to inside:10.0.0.5/1034 "
    "duration 0:00:02 bytes 10\n"
    "Dec 29 2009 10:05:03: %ASA-6-302014: Teardown TCP connection 2 for outside:192.0.2.7/80 to inside:10.0.0.6/25 "
    "duration 0:00:02 bytes 20\n";

class SourceFactoryTest : public ::testing::Test {
 protected:
  // Writes the log text to a file in the scratch folder and describes it as a log of the given
  // kind. The interface checker is made from "Trust" and "eth0", the names these logs use, for
  // deciding each record's direction.
  DataSourceDescription fileDescription(std::int32_t variety, const std::string& name, const std::string& text) {
    folder_.write(name, text);
    DataSourceDescription d;
    d.variety = variety;
    d.tableOrView = folder_.wide(name);
    d.interfaceChecker = makeChecker({L"Trust", L"eth0"});
    return d;
  }
  // A database (SQLite file behind the Jet provider) with the given statements run.
  DataSourceDescription tableDescription(const std::wstring& table, std::int32_t formatVariety,
                                         const std::vector<std::wstring>& statements) {
    // The catalog is created only on the first call, because every table in a test shares the one
    // logs.mdb file. Later calls just open it and run their statements.
    auto connection = std::make_shared<MsAccessConnString>();
    connection->filePath = folder_.wide("logs.mdb");
    if (!databaseMade_) {
      ado::Catalog::create(connection->connectionString());
      databaseMade_ = true;
    }
    // A separate session runs the setup statements, so the tables and rows exist before the
    // description is used.
    auto session = makeCom<ado::Connection>();
    session->open(connection->connectionString());
    for (const auto& statement : statements) session->execute(statement);
    DataSourceDescription d;
    d.variety = kSourceDatabase;
    d.connection = connection;
    d.tableOrView = table;
    d.formatVariety = formatVariety;
    d.interfaceChecker = makeChecker({L"Trust", L"eth0"});
    return d;
  }

  ScratchFolder folder_;
  // Set once logs.mdb exists, so that a second tableDescription in the same test adds to the same
  // database.
  bool databaseMade_ = false;
};

// Records whose i is not a multiple of 3 (20 of the 30) go from Internal to External and read as
// outbound; the other 10 read as inbound. The limit of 10 stops after the first ten outbound rows,
// so the first row is record 1 with bytes_sent 1. Removing the file makes the source unavailable.
TEST_F(SourceFactoryTest, IsaFileWithRowLimitAndFilterOnDirection) {
  std::string text = kIsaFields;
  for (int i = 1; i <= 30; ++i) text += isaRecord(i, i % 3 ? "Internal" : "External", i % 3 ? "External" : "Internal");
  const auto d = fileDescription(kSourceIsaServer, "isa.log", text);
  auto source = openDataSource(d, nullptr, nullptr, filterOf(L"Direction = 'outbound'"), nullptr, 10);
  const Rows rows = readRows(*source, {L"Direction", L"bytes_sent"});
  ASSERT_EQ(rows.size(), 10u);
  for (const auto& row : rows) EXPECT_EQ(row[0], L"outbound");
  EXPECT_EQ(rows[0][1], L"1");
  EXPECT_EQ(countDataSourceRows(d, L"", filterOf(L"Direction = 'inbound'"), nullptr), 10);
  EXPECT_EQ(getDataSourceFields(d).size(), 18u);
  EXPECT_TRUE(isDataSourceAvailable(d));
  std::filesystem::remove(folder_.path() / "isa.log");
  EXPECT_FALSE(isDataSourceAvailable(d));
}

// Each log kind is opened under Direction = 'inbound' and counted without a filter. The expected
// counts follow from the line sets above; the Cisco lines, for example, give two rows from four
// lines.
TEST_F(SourceFactoryTest, EveryLogFileKindOpensWithAFilter) {
  struct Case {
    std::int32_t variety;
    std::string text;
    std::size_t rows;       // rows under the filter Direction = 'inbound'
    std::size_t allRows;
  };
  const Case cases[] = {
      {kSourceCiscoPix, kCiscoLines, 1, 2},
      {kSourceCheckPoint, kCheckPointLines, 1, 2},
      {kSourceNetScreen, kNetScreenLines, 1, 3},
  };
  for (const Case& c : cases) {
    const auto d = fileDescription(c.variety, "log" + std::to_string(c.variety), c.text);
    SCOPED_TRACE(c.variety);
    auto source = openDataSource(d, nullptr, nullptr, filterOf(L"Direction = 'inbound'"), nullptr, 0);
    EXPECT_EQ(readRows(*source, {L"Direction", L"dstIPExists"}).size(), c.rows);
    EXPECT_EQ(countDataSourceRows(d, L"", nullptr, nullptr), static_cast<std::int32_t>(c.allRows));
    EXPECT_GT(getDataSourceFields(d).size(), 13u);
  }
}

// Distinct values of Service ignore case, so DNS and dns make one row, and they come sorted. A
// name that is no field throws. A stop already requested makes openDistinctRows return null and
// the count return 0.
TEST_F(SourceFactoryTest, DistinctRowsOfALogAreSortedAndIgnoreCase) {
  const auto d = fileDescription(kSourceNetScreen, "ns.log", kNetScreenLines);
  auto distinct = openDistinctRows(d, {L"Service"}, nullptr, nullptr, nullptr, nullptr);
  ASSERT_TRUE(distinct);
  EXPECT_EQ(readRows(*distinct, {L"Service"}), (Rows{{L"DNS"}, {L"HTTP"}}));
  auto protocols = openDistinctRows(d, {L"Proto", L"Direction"}, nullptr, filterOf(L"Proto = 17"), nullptr, nullptr);
  // Both proto 17 lines pass the filter but differ in direction, so they give two distinct rows.
  EXPECT_EQ(readRows(*protocols, {L"Proto", L"Direction"}), (Rows{{L"17", L"inbound"}, {L"17", L"outbound"}}));
  EXPECT_THROW(openDistinctRows(d, {L"Bogus"}, nullptr, nullptr, nullptr, nullptr), std::runtime_error);
  StopFlagNotificator stop;
  stop.requestStop();
  EXPECT_EQ(openDistinctRows(d, {L"Service"}, nullptr, nullptr, nullptr, &stop), nullptr);
  EXPECT_EQ(countDataSourceRows(d, L"", nullptr, &stop), 0);
}

// Stored logs in tables. The row whose columns are NULL yields nothing, and Hours = 22 matches the
// "10:05 PM" times.
TEST_F(SourceFactoryTest, StoredLogTablesOfEveryFormat) {
  const auto cisco = tableDescription(
      L"asa", kTableFormatCiscoPix,
      {L"create table asa (date_time varchar(40), message varchar(250))",
       L"insert into asa values ('12/29/2009 10:05:00 PM', '%ASA-6-302013: Built inbound TCP connection 9 for "
       L"outside:192.0.2.7/80 (1.1.1.1/80) to inside:10.0.0.5/25 (2.2.2.2/25)')",
       L"insert into asa values (NULL, NULL)",
       L"insert into asa values ('12/29/2009 10:05:09 PM', '%ASA-6-302014: Teardown TCP connection 9 for "
       L"outside:192.0.2.7/80 to inside:10.0.0.5/25 duration 0:00:09 bytes 90')"});
  auto rows = openDataSource(cisco, nullptr, nullptr, filterOf(L"Hours = 22"), nullptr, 0);
  // The build and teardown messages of connection 9 make one inbound row carrying the teardown's
  // 90 bytes.
  EXPECT_EQ(readRows(*rows, {L"Direction", L"dstIPExists", L"Bytes"}), (Rows{{L"inbound", L"1", L"90"}}));

  const auto netscreen = tableDescription(L"ns", kTableFormatNetScreen,
                                          {L"create table ns (id int, message varchar(250))",
                                           L"insert into ns values (1, 'boot')",
                                           L"insert into ns values (2, NULL)"});
  {
    // The first NetScreen line is inserted as row 3, with any single quote doubled for SQL. Rows 1
    // and 2, 'boot' and NULL, give no record, so only this line yields a row.
    auto session = makeCom<ado::Connection>();
    session->open(netscreen.connection->connectionString());
    std::wstring line = fromUtf8(kNetScreenLines.substr(0, kNetScreenLines.find('\n')));
    std::wstring escaped;
    for (wchar_t c : line) escaped += c == L'\'' ? std::wstring(L"''") : std::wstring(1, c);
    session->execute(L"insert into ns values (3, '" + escaped + L"')");
  }
  EXPECT_EQ(readRows(*openDataSource(netscreen, nullptr, nullptr, nullptr, nullptr, 0), {L"Src", L"Direction"}),
            (Rows{{L"10.0.0.5", L"outbound"}}));
  // Lists the stored NetScreen log's fields straight from the table and format: 18 of them.
  FieldDescriptors fields;
  getStoredLogFields(*netscreen.connection, L"ns", kTableFormatNetScreen, {}, nullptr, fields);
  EXPECT_EQ(fields.size(), 18u);

  const auto checkpoint = tableDescription(
      L"cp", kTableFormatCheckPoint,
      {L"create table cp ([Date] varchar(20), [Time] varchar(20), Interface varchar(20), Service varchar(20), "
       L"Source varchar(20), Destination varchar(20), Protocol varchar(20), [Source Port] int, Type varchar(20), "
       L"Action varchar(20), Rule int)",
       L"insert into cp values ('29Dec2009', '10:05:00', 'eth0', '80', '1.1.1.1', '10.0.0.5', 'tcp', NULL, 'Log', "
       L"'Accept', 4)"});
  // A NULL Source Port reads as -1024, and the table's extra Rule column is handed out as stored.
  EXPECT_EQ(readRows(*openDataSource(checkpoint, nullptr, nullptr, nullptr, nullptr, 0),
                     {L"Direction", L"Source_Port", L"Rule"}),
            (Rows{{L"inbound", L"-1024", L"4"}}));

  const auto isa = tableDescription(
      L"isa", kTableFormatIsaServer,
      {L"create table isa ([date] varchar(20), [time] varchar(20), [IP protocol] varchar(20), source varchar(30), "
       L"destination varchar(30), [source network] varchar(30), [destination network] varchar(30), action "
       L"varchar(20), [bytes sent] int, [bytes received] int, [connection time] int)",
       L"insert into isa values ('2009-12-29', '10:05:00', 'TCP', '10.0.0.5:1', '192.0.2.7:80', 'Internal', "
       L"'External', 'Terminate', 5, NULL, 1)"});
  // A NULL in bytes received does not drop the row.
  EXPECT_EQ(readRows(*openDataSource(isa, nullptr, nullptr, nullptr, nullptr, 0), {L"Direction", L"bytes_sent"}),
            (Rows{{L"outbound", L"5"}}));
  EXPECT_EQ(getDataSourceFields(isa).size(), 18u);
}

// A stored log whose table is a text file without columns cannot be read as the log: it is
// refused naming the file and why, not with the log's missing fields.
TEST_F(SourceFactoryTest, AStoredLogInATextFileWithoutColumnsIsRefusedNamingTheFile) {
  // Two empty lines give the CSV table no header and so no columns. Opening the table "asa#csv"
  // must fail with a message that names "asa.csv" and says it has no columns.
  folder_.write("asa.csv", "\r\n\r\n");
  auto csv = std::make_shared<CsvConnString>();
  csv->folder = folder_.wide();
  DataSourceDescription d;
  d.variety = kSourceDatabase;
  d.connection = csv;
  d.tableOrView = L"asa#csv";
  d.formatVariety = kTableFormatCiscoPix;
  d.interfaceChecker = makeChecker({L"Trust", L"eth0"});
  try {
    openDataSource(d, nullptr, nullptr, nullptr, nullptr, 0);
    ADD_FAILURE() << "opened";
  } catch (const std::exception& e) {
    const std::string said = e.what();
    EXPECT_NE(said.find("asa.csv"), std::string::npos) << said;
    EXPECT_NE(said.find("has no columns"), std::string::npos) << said;
  }
}

// Ids 2, 3 and 4 pass id > 1 and are ordered by id, so the limit of 2 returns 2 and 3. Counting a
// named field counts only non-NULL values: score is NULL for id 2, so 3 of 4.
TEST_F(SourceFactoryTest, PlainTablesGoThroughSql) {
  const auto d = tableDescription(L"ev", 0,
                                  {L"create table ev (id int, name varchar(20), score float)",
                                   L"insert into ev values (1, 'a', 1.5)", L"insert into ev values (2, 'b', NULL)",
                                   L"insert into ev values (3, 'A', 3.5)", L"insert into ev values (4, 'c', 4.5)"});
  const std::vector<OrderItem> byId = {{L"id", true}};
  auto rows = openDataSource(d, nullptr, nullptr, filterOf(L"id > 1"), &byId, 2);
  EXPECT_EQ(readRows(*rows, {L"id"}), (Rows{{L"2"}, {L"3"}}));
  EXPECT_EQ(countDataSourceRows(d, L"", filterOf(L"id > 1"), nullptr), 3);
  EXPECT_EQ(countDataSourceRows(d, L"score", nullptr, nullptr), 3);
  FieldDescriptors fields = getDataSourceFields(d);
  EXPECT_EQ(fields.size(), 3u);
  EXPECT_TRUE(isDataSourceAvailable(d));

  // A condition on another event of a sequence cannot be SQL (on a single row it never holds):
  // such a filter is evaluated here, before the row limit, so the limit still delivers two
  // passing rows.
  const auto inMemory = filterOf(L"[id](1) > 0 or id > 1");
  // The sequence position keeps this whole filter in memory, where id > 1 still decides. It is
  // applied before the limit, giving the same two rows. Counting score under it gives 2, because
  // id 2's score is NULL.
  auto split = openDataSource(d, nullptr, nullptr, inMemory, &byId, 2);
  EXPECT_EQ(readRows(*split, {L"id"}), (Rows{{L"2"}, {L"3"}}));
  EXPECT_EQ(countDataSourceRows(d, L"", inMemory, nullptr), 3);
  EXPECT_EQ(countDataSourceRows(d, L"score", inMemory, nullptr), 2);
  // Only name "a" (id 1) fails the filter, leaving A, b and c in sorted order.
  auto names = openDistinctRows(d, {L"name"}, nullptr, inMemory, nullptr, nullptr);
  EXPECT_EQ(readRows(*names, {L"name"}), (Rows{{L"A"}, {L"b"}, {L"c"}}));

  // For SQL Server the statement puts the limit as "top 10" and the filter into a where clause.
  MsSQLConnString sqlServer;
  const std::wstring statement =
      buildSelectStatement(sqlServer, L"events", nullptr, nullptr, filterOf(L"id = 1"), nullptr, 10, false);
  EXPECT_NE(statement.find(L" top 10"), std::wstring::npos) << statement;
  EXPECT_NE(statement.find(L"where"), std::wstring::npos) << statement;

  // A copy that points at a database file in a folder that does not exist is reported unavailable.
  DataSourceDescription missing = d;
  auto gone = std::make_shared<MsAccessConnString>();
  gone->filePath = folder_.wide("absent/none.mdb");
  missing.connection = gone;
  EXPECT_FALSE(isDataSourceAvailable(missing));
}

// The part of a filter evaluated in memory once met only the asked-for columns: a condition on
// another column failed ("Item cannot be found ...") and one on a column that a select item
// names was tested against the item's values instead of the table's.
TEST_F(SourceFactoryTest, SplitFiltersReadTheTableAndHandOutTheAskedForColumns) {
  const auto d = tableDescription(L"ev", 0,
                                  {L"create table ev (id int, name varchar(20), score float)",
                                   L"insert into ev values (1, 'a', 1.5)", L"insert into ev values (2, 'b', NULL)",
                                   L"insert into ev values (3, 'A', 3.5)", L"insert into ev values (4, 'c', 4.5)"});
  // A sequence position keeps the whole filter in memory.
  const auto onScore = filterOf(L"[score](1) > 100 or score > 2");
  const std::vector<std::wstring> idOnly = {L"id"};
  // Only id is asked for, but the filter reads score: ids 3 and 4 pass with scores 3.5 and 4.5,
  // and the source hands out a single field.
  auto rows = openDataSource(d, &idOnly, nullptr, onScore, nullptr, 0);
  EXPECT_EQ(rows->fieldCount(), 1);
  EXPECT_EQ(readRows(*rows, {L"id"}), (Rows{{L"3"}, {L"4"}}));

  // A select item whose alias is a table column: the filter reads the table's score.
  const std::vector<std::wstring> scoreAlias = {L"score"};
  const std::vector<SelectItem> tenfold = {SelectItem{1, L"id * 10"}};
  const std::vector<OrderItem> byAliasDown = {{L"score", false}};
  // The select item id * 10 is named score, yet the filter still tests the table's score. Ordering
  // by the alias descending gives 40, then 30.
  auto items = openDataSource(d, &scoreAlias, &tenfold, onScore, &byAliasDown, 0);
  FieldDescriptors fields;
  EXPECT_EQ(items->fieldDescriptors(fields).size(), 1u);
  EXPECT_EQ(fields[0].name, L"score");
  EXPECT_EQ(readRows(*items, {L"score"}), (Rows{{L"40"}, {L"30"}}));
  // The limit still counts passing rows.
  EXPECT_EQ(readRows(*openDataSource(d, &scoreAlias, &tenfold, onScore, &byAliasDown, 1), {L"score"}),
            (Rows{{L"40"}}));

  // Distinct rows of a select item under a filter that reads another column.
  const std::vector<SelectItem> upper = {SelectItem{1, L"upper(name)"}};
  // Ids 1, 3 and 4 pass the filter, and upper(name) gives A, A and C, so two distinct rows remain.
  auto distinct = openDistinctRows(d, {L"name"}, &upper, filterOf(L"[id](1) > 100 or id <> 2"), nullptr, nullptr);
  EXPECT_EQ(readRows(*distinct, {L"name"}), (Rows{{L"A"}, {L"C"}}));
  // A column the caller did not ask for cannot be read from the source, even though the filter
  // used it.
  EXPECT_THROW(openDataSource(d, &idOnly, nullptr, onScore, nullptr, 0)->getValue(L"score"), std::runtime_error);
}

// Varieties 0 and 6 are outside the known kinds. Each function gives an empty list, null, zero or
// false rather than throwing.
TEST_F(SourceFactoryTest, VarietiesOutsideOneToFiveGiveNothing) {
  for (const std::int32_t variety : {0, 6}) {
    DataSourceDescription d;
    d.variety = variety;
    EXPECT_TRUE(getDataSourceFields(d).empty());
    EXPECT_EQ(openDataSource(d, nullptr, nullptr, nullptr, nullptr, 0), nullptr);
    EXPECT_EQ(openDistinctRows(d, {L"x"}, nullptr, nullptr, nullptr, nullptr), nullptr);
    EXPECT_EQ(countDataSourceRows(d, L"", nullptr, nullptr), 0);
    EXPECT_FALSE(isDataSourceAvailable(d));
  }
}

}  // namespace
}  // namespace orvane
