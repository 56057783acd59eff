// The data-source page over real controls and a family in a scratch models folder: what it
// shows for each stored source, how it checks and saves a chosen table or file, what it
// refuses, and a road through three kinds of source.
#include <sqlite3.h>

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <fstream>

#include "analysis/datasource/ado_connection_string.h"
#include "analysis/datasource/source_factory.h"
#include "console/pages/data_source/data_source_kinds.h"
#include "console/nodes/data_source_node.h"
#include "console/pages/common/module_strings.h"
#include "platform/oleaut/utf8.h"
#include "tests/console/pages/data_source/data_source_page_fixture.h"

namespace orvane {
namespace {

using testing::DataSourcePageTest;

// Two Cisco ASA syslog lines, a build and a teardown of one connection, that the Cisco reader
// accepts; read as a log file they give the 20 structure rows checked in the log-file test.
const std::string kCiscoLines =
    "Dec 29 2009 10:05:00: %ASA-6-302013: Built outbound TCP connection 1 for outside:192.0.2.7/80 (1.1.1.1/80) to "
    "inside:10.0.0.5/1034 (2.2.2.2/1034)\n"
    "Dec 29 2009 10:05:02: %ASA-6-302014: Teardown TCP connection 1 for outside:192.0.2.7/80 to inside:10.0.0.5/1034 "
    "duration 0:00:02 bytes 10\n";

// An SQLite database (what the page's Access kind opens) made by running the statements.
std::wstring makeDatabase(const testing::ScratchFolder& folder, const std::string& name, const std::string& sql) {
  // The database file is created inside the scratch folder, and its path goes back as a wide
  // string so it can be stored as an Access source's file path.
  const std::string path = (folder.path() / name).string();
  sqlite3* db = nullptr;
  // EXPECT rather than ASSERT, so a failed open or statement is recorded and the helper still
  // closes the handle and returns the path.
  EXPECT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  char* error = nullptr;
  // SQLite leaves error null when the statements succeed, so the stream falls back to an empty
  // text rather than streaming a null pointer.
  EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
  sqlite3_free(error);
  sqlite3_close(db);
  return fromUtf8(path);
}

// The columns a family is made with; a table or file offered as its source must hold both of them,
// or the page refuses it.
const std::vector<std::wstring> kModelColumns = {L"Protocol", L"Bytes"};

class DataSourcePage : public DataSourcePageTest {
 protected:
  // Reads the family's training source (the true argument) back from its configuration; the first
  // member of the returned pair says whether one was stored, and the test expects one.
  DataSourceDescription storedTraining(ModelFamily& family) {
    DataSourceDescription d;
    EXPECT_TRUE(family.configuration().loadDataSourceFor(d, true).first);
    return d;
  }
  // Stores a database source of the purpose.
  void storeDatabase(ModelFamily& family, std::shared_ptr<AdoConnectionString> connection, const std::wstring& table,
                     bool training = true, bool classification = false) {
    // Only the variety, connection and table are set; the training and classification flags go
    // straight to saveDataSource and pick which stored entry is written.
    DataSourceDescription d;
    d.variety = kSourceDatabase;
    d.connection = std::move(connection);
    d.tableOrView = table;
    family.configuration().saveDataSource(d, training, classification);
  }
  // One table named events holding both model columns and one row, written to a file with an .mdb
  // name although it is SQLite.
  std::wstring eventsDatabase() {
    return makeDatabase(scratch, "events.mdb",
                        "create table events (Protocol text not null, Bytes integer);"
                        "insert into events values ('tcp', 10);");
  }
};

TEST_F(DataSourcePage, ShowsTheItemsKindsAndSelectionOfTheStoredSource) {
  const std::wstring database = eventsDatabase();
  const std::wstring cisco = fromUtf8(scratch.write("pix.log", kCiscoLines).string());
  scratch.write("app.csv", "Protocol,Bytes\ntcp,1\n");

  // One stored source and what the opened page must show for it: the ids of enabled items, how
  // many kinds the kind list offers and which index is selected.
  struct Case {
    const char* what;
    // Passed to makeFamily as the family's variety; the cases with 2 get a kind list of 6 instead
    // of 10.
    int fVariety;
    bool reportPage;
    std::function<void(ModelFamily&)> store;
    std::vector<std::int32_t> enabled;
    std::size_t kindCount;
    std::int32_t kindSelected;
    // A table that cannot be opened (no server here; a plain table read as a Check Point log)
    // gives one warning.
    bool warns = false;
  };
  // No server named db1 can be reached here, so opening the page over this source gives the single
  // warning its case expects.
  auto sqlUser = [&](ModelFamily& family) {
    auto c = std::make_shared<MsSQLConnString>();
    c->server = L"db1";
    c->login = L"ana";
    c->password = L"s3cret;x=1";
    c->initialCatalog = L"sales";
    storeDatabase(family, c, L"events", true, true);
  };
  auto access = [&](ModelFamily& family) {
    auto c = std::make_shared<MsAccessConnString>();
    c->filePath = database;
    storeDatabase(family, c, L"events", true, true);
  };
  // A log file is stored as a plain path in tableOrView with no connection, unlike the database
  // kinds.
  auto ciscoFile = [&](ModelFamily& family) {
    DataSourceDescription d;
    d.variety = kSourceCiscoPix;
    d.tableOrView = cisco;
    family.configuration().saveDataSource(d, true, false);
  };
  // The table name is the file name with '#' in place of the dot, the same form the CSV test reads
  // back as data#csv.
  auto w3c = [&](ModelFamily& family) {
    auto c = std::make_shared<W3CConnString>();
    c->folder = scratch.wide();
    c->hasHeaders = true;
    storeDatabase(family, c, L"app#csv");
  };
  // Selected indexes follow the kind order: 0 for SQL Server, 1 for the SQLite file, 5 for Cisco,
  // 9 for W3C; item 29 is enabled on the baseline page but not on a report's page over the same
  // source.
  const std::vector<Case> cases = {
      {"no source", 0, false, [](ModelFamily&) {}, {3, 4, 7, 8}, 10, 0},
      {"SQL Server with a user", 0, false, sqlUser, {3, 4, 5, 6, 7, 8}, 10, 0, true},
      {"SQLite file", 0, false, access, {9, 10, 11, 12}, 10, 1},
      {"Cisco file", 0, false, ciscoFile, {24}, 10, 5},
      {"Check Point log in a table, baseline", 2, false, access, {9, 10, 11, 12, 29}, 6, 1, true},
      {"Check Point log in a table, report", 2, true, access, {9, 10, 11, 12}, 6, 1, true},
      {"W3C log", 0, false, w3c, {36, 37}, 10, 9},
  };
  for (const Case& c : cases) {
    // Each case gets its own models folder, so one case's stored source never shows up in the next
    // one's family.
    tree = std::make_unique<FileSystemSimpleModelTree>(scratch.wide("Custom Model " + std::string(c.what)));
    ModelFamily& family = makeFamily(kModelColumns, c.fVariety);
    c.store(family);
    // Cleared before opening, so the count checked below holds only what this page raised.
    dialogs.shown.clear();
    // A report's page is opened over a new classification, so its items can differ from the
    // family's baseline page.
    if (c.reportPage) openReport(family, family.createClassification(L"Daily")->second);
    else open(family);
    EXPECT_EQ(enabledIds(), c.enabled) << c.what;
    EXPECT_EQ(choicesOf(kindItem()).size(), c.kindCount) << c.what;
    EXPECT_EQ(selectedOf(kindItem()), c.kindSelected) << c.what;
    // The last message is streamed so that a warning this case did not expect shows up in the
    // failure output.
    EXPECT_EQ(dialogs.messageTexts().size(), c.warns ? 1u : 0u) << c.what << ": " << lastMessage();
  }
}

// A picture of the page for a stored source of each family of kinds: a database table, a text
// file, a firewall log kept in a table (with its trusted popup) and a firewall log file.
TEST_F(DataSourcePage, ShowsAStoredSourceOfEachFamilyOfKinds) {
  const std::wstring cisco = fromUtf8(scratch.write("pix.log", kCiscoLines).string());
  scratch.write("app.csv", "Protocol,Bytes\ntcp,1\n");
  // One screenshot and what to store before taking it; fVariety 3 with nothing stored shows the
  // page a log-table family opens with.
  struct Picture {
    const char* file;
    int fVariety;
    std::function<void(ModelFamily&)> store;
  };
  const std::vector<Picture> pictures = {
      {"data_source_page_database.png", 0,
       [&](ModelFamily& family) {
         auto c = std::make_shared<MsAccessConnString>();
         c->filePath = eventsDatabase();
         storeDatabase(family, c, L"events");
       }},
      {"data_source_page_text_file.png", 0,
       [&](ModelFamily& family) {
         auto c = std::make_shared<CsvConnString>();
         c->folder = scratch.wide();
         c->hasHeaders = true;
         storeDatabase(family, c, L"app#csv");
       }},
      {"data_source_page_log_table.png", 3, [&](ModelFamily&) {}},
      {"data_source_page_log_file.png", 0,
       [&](ModelFamily& family) {
         DataSourceDescription d;
         d.variety = kSourceCiscoPix;
         d.tableOrView = cisco;
         family.configuration().saveDataSource(d, true, false);
       }},
  };
  // Each picture also needs a fresh folder and an opening that raises no message, so the saved
  // image never shows a warning.
  for (const Picture& picture : pictures) {
    tree = std::make_unique<FileSystemSimpleModelTree>(scratch.wide(std::string("Custom Model ") + picture.file));
    ModelFamily& family = makeFamily(kModelColumns, picture.fVariety);
    picture.store(family);
    open(family);
    EXPECT_TRUE(dialogs.messageTexts().empty()) << picture.file << ": " << lastMessage();
    saveScreenshot(picture.file);
  }
}

// A family with no stored source: each SQL Server list holds only its placeholder, logon is off
// and no structure rows are shown.
TEST_F(DataSourcePage, ANewFamilyOffersTheSqlServerPlaceholders) {
  open(makeFamily(kModelColumns));
  EXPECT_EQ(choicesOf(item(kItemSqlServer)), std::vector<std::wstring>{L"(Default)"});
  EXPECT_EQ(choicesOf(item(kItemSqlDatabase)), std::vector<std::wstring>{L"Pick the name of the database"});
  EXPECT_EQ(choicesOf(item(kItemSqlTable)), std::vector<std::wstring>{L"Choose a table or a view"});
  EXPECT_FALSE(toBool(getProperty(*item(kItemSqlLogon), L"value")));
  EXPECT_TRUE(structureRows().empty());
  saveScreenshot("data_source_page_new_family.png");
}

// The password holds a ';' and a '=', so its text must come back whole, and no file in the models
// folder may contain it.
TEST_F(DataSourcePage, APasswordIsShownMaskedAndKeptOutOfTheModelsFolder) {
  ModelFamily& family = makeFamily(kModelColumns);
  auto c = std::make_shared<MySQLConnString>();
  c->server = L"127.0.0.1";
  c->login = L"ana";
  c->password = L"s3cret;x=1";
  c->database = L"sales";
  storeDatabase(family, c, L"events");
  open(family);
  // The MySQL kind enables items 17 to 21, its server, login, password and database fields among
  // them.
  EXPECT_EQ(enabledIds(), (std::vector<std::int32_t>{17, 18, 19, 20, 21}));
  // Property type 1 for the password item is what these tests count as masked display, while
  // textOf still returns the full stored text.
  EXPECT_EQ(toInt32(callMethod(*details(), L"getPropertyType", {Variant(std::int32_t{kItemMySqlPassword})})), 1);
  EXPECT_EQ(textOf(kItemMySqlPassword), L"s3cret;x=1");
  for (const auto& [path, bytes] : modelFiles()) EXPECT_EQ(bytes.find("s3cret"), std::string::npos) << path;
}

TEST_F(DataSourcePage, AStoredFirewallLogTableKeepsItsFormatAndTrustedPopupAfterSaving) {
  // A family of variety 1 keeps its log in a table, which adds the trusted popup, item 26, next to
  // the Cisco file item 24.
  ModelFamily& family = makeFamily({L"Protocol"}, 1);
  const std::wstring cisco = fromUtf8(scratch.write("pix.log", kCiscoLines).string());
  open(family);
  EXPECT_EQ(choicesOf(kindItem()).back(), L"Cisco Syslog");
  // Index 5 is the Cisco kind, the last one offered, as the check just above shows.
  ASSERT_TRUE(chooseKind(5)) << lastMessage();
  EXPECT_EQ(enabledIds(), (std::vector<std::int32_t>{24, 26}));
  ASSERT_TRUE(choosePath(kItemCiscoFile, cisco));
  EXPECT_TRUE(dialogs.messageTexts().empty());
  EXPECT_EQ(storedTraining(family).variety, kSourceCiscoPix);
  // Opening the page again rebuilds it from storage; the same items are enabled and the format
  // variety 1 comes from the family.
  open(family);
  EXPECT_EQ(enabledIds(), (std::vector<std::int32_t>{24, 26}));
  EXPECT_EQ(storedTraining(family).formatVariety, 1);
}

// The refusal names every column the model needs, sorted and separated by ",\n\t", and not just
// the missing Action column.
TEST_F(DataSourcePage, ACsvFileWithoutAModelColumnIsRefusedListingEveryRequiredColumn) {
  ModelFamily& family = makeFamily({L"Protocol", L"Bytes", L"Action"});
  const std::wstring csv = fromUtf8(scratch.write("data.csv", "Protocol,Bytes\ntcp,1\n").string());
  open(family);
  ASSERT_TRUE(chooseKind(SourceKind::Csv)) << lastMessage();
  // Taken after the kind is chosen, so the equality below shows that the refused file wrote
  // nothing.
  const auto before = modelFiles();
  EXPECT_FALSE(choosePath(kItemCsvFile, csv));
  ASSERT_EQ(dialogs.shown.size(), 1u);
  EXPECT_EQ(dialogs.shown[0].caption, L"The table or view selected has incompatible structure");
  EXPECT_EQ(dialogs.shown[0].text,
            L"The table [data#csv] is missing or doesn't have all columns required for this model. The following "
            L"columns are required for this model:\n\tAction,\n\tBytes,\n\tProtocol\nPlease select a table or view "
            L"with all the above columns");
  // The refused path is cleared from the item rather than kept beside a source that was never
  // saved.
  EXPECT_EQ(textOf(kItemCsvFile), L"");
  EXPECT_EQ(modelFiles(), before);
  EXPECT_TRUE(structureRows().empty());
}

TEST_F(DataSourcePage, ATableWithoutAModelColumnIsRefusedAndThePreviousTableStays) {
  ModelFamily& family = makeFamily(kModelColumns);
  const std::wstring database = makeDatabase(scratch, "two.mdb",
                                             "create table events (Protocol text, Bytes int);"
                                             "create table other (Protocol text);");
  open(family);
  ASSERT_TRUE(chooseKind(SourceKind::Access)) << lastMessage();
  ASSERT_TRUE(choosePath(kItemAccessFile, database));
  // The list starts with its placeholder at index 0, so 1 selects events and 2 selects other.
  EXPECT_EQ(choicesOf(item(kItemAccessTable)), (std::vector<std::wstring>{L"Choose a table or a view", L"events", L"other"}));
  putProperty(*item(kItemAccessTable), L"value", Variant(std::int32_t{1}));
  commit(item(kItemAccessTable));
  EXPECT_EQ(storedTraining(family).tableOrView, L"events");
  const auto before = modelFiles();
  // The rows for events are kept so the refusal of other can be shown to leave them unchanged.
  const auto shown = structureRows();

  putProperty(*item(kItemAccessTable), L"value", Variant(std::int32_t{2}));
  // The refused table shows one dialog, and the list goes back to index 1, the table still stored.
  EXPECT_FALSE(commit(item(kItemAccessTable)));
  ASSERT_EQ(dialogs.shown.size(), 1u);
  EXPECT_EQ(dialogs.shown[0].caption, L"The table or view selected has incompatible structure");
  EXPECT_EQ(selectedOf(item(kItemAccessTable)), 1);
  EXPECT_EQ(modelFiles(), before);
  EXPECT_EQ(structureRows(), shown);
}

TEST_F(DataSourcePage, ACsvFileWithHeadersIsSavedWithItsSchemaSection) {
  ModelFamily& family = makeFamily(kModelColumns);
  const std::wstring csv = fromUtf8(scratch.write("data.csv", "Protocol,Bytes\ntcp,1\n").string());
  open(family);
  ASSERT_TRUE(chooseKind(SourceKind::Csv)) << lastMessage();
  // The header box is turned off first; choosing the file turns it back on, and Schema.ini records
  // ColNameHeader=True in the CSV's folder.
  putProperty(*item(kItemCsvHeader), L"value", Variant::fromBool(false));
  ASSERT_TRUE(choosePath(kItemCsvFile, csv));
  EXPECT_TRUE(toBool(getProperty(*item(kItemCsvHeader), L"value")));
  const DataSourceDescription d = storedTraining(family);
  EXPECT_EQ(d.tableOrView, L"data#csv");
  ASSERT_TRUE(d.connection);
  EXPECT_EQ(d.connection->kind, kProviderCsv);
  EXPECT_NE(scratch.read("Schema.ini").find("ColNameHeader=True"), std::string::npos);
  // One structure row for each column of the file: Protocol and Bytes.
  EXPECT_EQ(structureRows().size(), 2u);
}

TEST_F(DataSourcePage, LogFilesTheReaderCannotParseAreRefusedAndGoodOnesSaved) {
  ModelFamily& family = makeFamily({L"Protocol"});
  const std::wstring bad = fromUtf8(scratch.write("bad.log", "this is no syslog\nnor is this\n").string());
  const std::wstring good = fromUtf8(scratch.write("pix.log", kCiscoLines).string());
  open(family);
  ASSERT_TRUE(chooseKind(SourceKind::Cisco)) << lastMessage();
  const auto before = modelFiles();
  EXPECT_FALSE(choosePath(kItemCiscoFile, bad));
  ASSERT_EQ(dialogs.shown.size(), 1u);
  EXPECT_EQ(dialogs.shown[0].caption, L"Invalid format of Cisco syslog file");
  // rfind with a start of 0 only matches at position 0, so this checks that the text begins with
  // the sentence naming the bad file.
  EXPECT_EQ(dialogs.shown[0].text.rfind(L"The file '" + bad + L"' does not appear to be a valid Cisco syslog.", 0), 0u);
  EXPECT_EQ(textOf(kItemCiscoFile), L"");
  EXPECT_EQ(modelFiles(), before);

  EXPECT_TRUE(choosePath(kItemCiscoFile, good));
  // Still one dialog: the accepted file adds no message to the one the bad file raised.
  EXPECT_EQ(dialogs.shown.size(), 1u);
  const DataSourceDescription d = storedTraining(family);
  EXPECT_EQ(d.variety, kSourceCiscoPix);
  EXPECT_EQ(d.tableOrView, good);
  const auto rows = structureRows();
  ASSERT_EQ(rows.size(), 20u);
  EXPECT_EQ(rows.back()[1], L"evtDateTimeUTC") << "the instant of each stamp, after the stamp's own columns";

  // A later bad file returns the item to the accepted one.
  EXPECT_FALSE(choosePath(kItemCiscoFile, bad));
  EXPECT_EQ(textOf(kItemCiscoFile), good);

  // An empty file is said to be empty.
  for (const char* blank : {"", "\n \r\n"}) {
    const std::wstring empty = fromUtf8(scratch.write("empty.log", blank).string());
    // Cleared each round, so exactly one dialog per empty file is checked.
    dialogs.shown.clear();
    EXPECT_FALSE(choosePath(kItemCiscoFile, empty));
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_NE(dialogs.shown[0].text.find(L"The file is empty."), std::wstring::npos) << toUtf8(dialogs.shown[0].text);
  }
}

TEST_F(DataSourcePage, AW3CLogIsReadThroughItsCommaSeparatedCopy) {
  ModelFamily& family = makeFamily({L"date", L"cs-uri"});
  std::filesystem::create_directories(scratch.path() / "x.logs");
  // Two #Fields lines; the copy's header comes from the first, and the last row is written under
  // it.
  const std::wstring log = fromUtf8(scratch.write("x.logs/app.log",
                                                  "#Software: IIS\n#Fields: date time cs-uri\n"
                                                  "2009-01-01 10:00:00 /a+b\n#Fields: other\n"
                                                  "2009-01-02 11:00:00 /q,r\n").string());
  open(family);
  ASSERT_TRUE(chooseKind(SourceKind::W3C)) << lastMessage();
  ASSERT_TRUE(choosePath(kItemW3CFile, log)) << (dialogs.shown.empty() ? "" : toUtf8(dialogs.shown[0].text));
  // The copy sits beside the log with a .csv extension, turns '+' into a space and quotes a value
  // that holds a comma.
  EXPECT_EQ(scratch.read("x.logs/app.csv"),
            "date,time,cs-uri\n2009-01-01,10:00:00,/a b\n2009-01-02,11:00:00,\"/q,r\"\n");
  const DataSourceDescription d = storedTraining(family);
  EXPECT_EQ(d.tableOrView, L"app#csv");
  EXPECT_EQ(d.connection->kind, kProviderW3C);
  EXPECT_EQ(structureRows().size(), 3u);
  open(family);
  // After reopening, the file item shows the comma-separated copy, not the .log file that was
  // chosen.
  EXPECT_EQ(textOf(kItemW3CFile), scratch.wide("x.logs/app.csv"));
}

TEST_F(DataSourcePage, AStructureListNumbersItsRowsAndNamesTypes) {
  ModelFamily& family = makeFamily({L"c1"});
  std::string columns;
  // Builds "c1 int, c2 text not null, ..., c12 text not null", so the first row shows a nullable
  // column and the others do not.
  for (int i = 1; i <= 12; ++i) columns += (i > 1 ? ", c" : "c") + std::to_string(i) + (i == 1 ? " int" : " text not null");
  const std::wstring database = makeDatabase(scratch, "wide.mdb", "create table wide (" + columns + ");");
  auto c = std::make_shared<MsAccessConnString>();
  c->filePath = database;
  storeDatabase(family, c, L"wide");
  open(family);
  const auto rows = structureRows();
  ASSERT_EQ(rows.size(), 12u);
  // Each row reads number, name, type, nullability; the number is right-aligned to two characters,
  // so 1 shows as " 1" and 12 as "12".
  EXPECT_EQ(rows[0], (std::vector<std::wstring>{L" 1", L"c1", L"int", L"null"}));
  EXPECT_EQ(rows[8][0], L" 9");
  EXPECT_EQ(rows[11][0], L"12");
  EXPECT_EQ(rows[11][3], L"not null");
  // Another kind empties the list; the stored source's columns can be shown again.
  ASSERT_TRUE(chooseKind(SourceKind::Csv)) << lastMessage();
  EXPECT_TRUE(structureRows().empty());
  // ShowTableStructure refills the list from the stored source although another kind is now
  // chosen.
  page->ShowTableStructure();
  EXPECT_EQ(structureRows().size(), 12u);
}

TEST_F(DataSourcePage, ADroppedTableIsReportedOnceAndThePageStillOpens) {
  ModelFamily& family = makeFamily(kModelColumns);
  auto c = std::make_shared<MsAccessConnString>();
  c->filePath = eventsDatabase();
  // The table gone is not in the events database, so opening the page has to report it.
  storeDatabase(family, c, L"gone");
  open(family);
  ASSERT_EQ(dialogs.shown.size(), 1u);
  EXPECT_EQ(dialogs.shown[0].caption, L"Table or view could not be found.");
  EXPECT_EQ(dialogs.shown[0].text, L"System could not find the specified table or view named 'gone'. ");
  // The page still opens on the SQLite file kind with its four items enabled.
  EXPECT_EQ(enabledIds(), (std::vector<std::int32_t>{9, 10, 11, 12}));
}

TEST_F(DataSourcePage, BaselineSettingsShowsTheTrainingSourcePageInASplitter) {
  ModelFamily& family = makeFamily(kModelColumns);
  // The settings a new family starts with, which the baseline part of the page reads.
  family.configuration().saveTrainingDates(TimePeriod{}, L"");
  family.configuration().saveTrafficTypeConfig(TrafficTypeConfig{});
  family.configuration().document()->saveTrainingSettings(TrainingSettings{});
  family.configuration().document()->commit();
  BaselineSettingsNode node(tree->find(L"Lab")->second, {});
  EXPECT_EQ(node.GetDisplayName(0), L"Baseline Settings");
  EXPECT_EQ(node.dataSourceNode().GetDisplayName(0), L"Data Sources");
  std::wstring view;
  long options = 0;
  EXPECT_EQ(node.GetResultViewType(view, options), S_OK);
  EXPECT_EQ(view, L"{3F8EF113-C226-4E85-B98D-75286D5173E1}");
  // The node gives a view id and options as its result view; a control made from that id must take
  // the node's OnInitOCX.
  EXPECT_EQ(options, 16);
  ComPtr<Dispatch> shown = createControl(view, &host);
  ASSERT_EQ(node.OnInitOCX(shown), S_OK);
  ComPtr<Dispatch> title = dispatchOf(getProperty(*shown, L"upperDecorator"));
  // The title read from the control's upper decorator starts with ten spaces before the node's
  // name.
  EXPECT_EQ(toText(getProperty(*title, L"titleText")), L"          Baseline Settings");
  // The control's upper pane is the same property list that the data-source node's page controller
  // owns.
  EXPECT_EQ(node.dataSourceNode().pageController()->propertyList(),
            dispatchOf(getProperty(*shown, L"upperControl")));
}

TEST_F(DataSourcePage, RoadThroughACiscoLogACsvFileAndAnSqliteTable) {
  ModelFamily& family = makeFamily(kModelColumns);
  const std::wstring cisco = fromUtf8(scratch.write("pix.log", kCiscoLines).string());
  const std::wstring csv = fromUtf8(scratch.write("events.csv", "Protocol,Bytes\nudp,7\n").string());
  const std::wstring database = eventsDatabase();
  open(family);

  ASSERT_TRUE(chooseKind(SourceKind::Cisco)) << lastMessage();
  // With a family of the default variety the Cisco kind enables only its file item, with no
  // trusted popup.
  EXPECT_EQ(enabledIds(), std::vector<std::int32_t>{kItemCiscoFile});
  EXPECT_TRUE(choosePath(kItemCiscoFile, cisco));
  EXPECT_EQ(storedTraining(family).variety, kSourceCiscoPix);

  ASSERT_TRUE(chooseKind(SourceKind::Csv)) << lastMessage();
  // Choosing another kind empties the structure list until that kind's own file is chosen.
  EXPECT_TRUE(structureRows().empty());
  EXPECT_TRUE(choosePath(kItemCsvFile, csv));
  EXPECT_EQ(storedTraining(family).tableOrView, L"events#csv");

  ASSERT_TRUE(chooseKind(SourceKind::Access)) << lastMessage();
  EXPECT_TRUE(choosePath(kItemAccessFile, database));
  EXPECT_EQ(choicesOf(item(kItemAccessTable)), (std::vector<std::wstring>{L"Choose a table or a view", L"events"}));
  EXPECT_EQ(storedTraining(family).tableOrView, L"events#csv");  // nothing saved until a table is chosen
  putProperty(*item(kItemAccessTable), L"value", Variant(std::int32_t{1}));
  // commit returns false here, yet the stored description below shows the table was saved.
  EXPECT_FALSE(commit(item(kItemAccessTable)));
  const DataSourceDescription d = storedTraining(family);
  EXPECT_EQ(d.tableOrView, L"events");
  ASSERT_TRUE(d.connection);
  EXPECT_EQ(d.connection->kind, kProviderAccess);
  EXPECT_EQ(structureRows().size(), 2u);
  EXPECT_TRUE(dialogs.messageTexts().empty());

  // The rebuilt page shows what was saved last.
  open(family);
  // The kind list's index for Access equals the enum value, so a reopened page selects it from
  // storage.
  EXPECT_EQ(selectedOf(kindItem()), static_cast<std::int32_t>(SourceKind::Access));
  EXPECT_EQ(selectedOf(item(kItemAccessTable)), 1);

  saveScreenshot("data_source_page.png");
}

// The clock a firewall log's device keeps: offered with the log kinds (and with every kind of a
// family whose log is kept in a table), "This machine's time zone" for a source that states none,
// saved at once into the entry of the page's source, shown again and read back.
TEST_F(DataSourcePage, TheDeviceClockOfAFirewallLogIsShownWithItsKindSavedAtOnceAndReadBack) {
  ModelFamily& family = makeFamily(kModelColumns);
  const std::wstring cisco = fromUtf8(scratch.write("pix.log", kCiscoLines).string());
  open(family);
  // The clock shown is the choice at the selected index, so it also reads a value not in the
  // built-in list.
  const auto clockShown = [&] { return choicesOf(item(kItemDeviceClock)).at(selectedOf(item(kItemDeviceClock))); };
  const auto clockEnabled = [&] { return toBool(getProperty(*item(kItemDeviceClock), L"enabled")); };
  const std::vector<std::wstring> choices = choicesOf(item(kItemDeviceClock));
  ASSERT_GE(choices.size(), 4u);
  EXPECT_EQ(choices[0], L"This machine's time zone");
  EXPECT_EQ(choices[1], L"UTC");
  // Fixed offsets and zone names are both offered, after the local-time and UTC entries.
  EXPECT_NE(std::find(choices.begin(), choices.end(), L"UTC+05:30"), choices.end());
  EXPECT_NE(std::find(choices.begin(), choices.end(), L"Europe/Berlin"), choices.end());
  EXPECT_FALSE(clockEnabled()) << "a database table of a family whose log is no table has no device clock";

  ASSERT_TRUE(chooseKind(SourceKind::Cisco)) << lastMessage();
  EXPECT_TRUE(clockEnabled());
  EXPECT_EQ(clockShown(), L"This machine's time zone");
  ASSERT_TRUE(choosePath(kItemCiscoFile, cisco));
  // The default clock is kept as an empty deviceClock, and the loop below shows no model file
  // holds any deviceClock text.
  EXPECT_EQ(storedTraining(family).deviceClock, L"");
  for (const auto& [path, bytes] : modelFiles()) EXPECT_EQ(bytes.find("deviceClock"), std::string::npos) << path;

  // Choosing a clock saves it at once, with no commit step, and leaves the stored file path alone.
  chooseDeviceClock(L"UTC");
  EXPECT_EQ(storedTraining(family).deviceClock, L"UTC");
  chooseDeviceClock(L"Europe/Berlin");
  EXPECT_EQ(storedTraining(family).deviceClock, L"Europe/Berlin");
  EXPECT_EQ(storedTraining(family).tableOrView, cisco);
  EXPECT_TRUE(dialogs.messageTexts().empty()) << lastMessage();
  open(family);
  EXPECT_EQ(clockShown(), L"Europe/Berlin");
  EXPECT_TRUE(clockEnabled());
  saveScreenshot("data_source_page_device_clock.png");
  ASSERT_TRUE(chooseKind(SourceKind::Csv)) << lastMessage();
  // The CSV kind has no device clock in a family whose log is not kept in a table.
  EXPECT_FALSE(clockEnabled());

  // A report's own source keeps its own clock; the family's stays as it was.
  const ClassificationPtr report = family.createClassification(L"Tuesday")->second;
  openReport(family, report);
  ASSERT_TRUE(chooseKind(SourceKind::Cisco)) << lastMessage();
  ASSERT_TRUE(choosePath(kItemCiscoFile, cisco));
  chooseDeviceClock(L"UTC+02:00");
  DataSourceDescription own;
  EXPECT_TRUE(family.configuration().loadDataSourceFor(own, false, report.get()).first);
  EXPECT_EQ(own.deviceClock, L"UTC+02:00");
  EXPECT_EQ(storedTraining(family).deviceClock, L"Europe/Berlin");
  openReport(family, report);
  EXPECT_EQ(clockShown(), L"UTC+02:00");

  // A family whose log is kept in a table states its clock with the database kinds.
  tree = std::make_unique<FileSystemSimpleModelTree>(scratch.wide("Custom Model log table"));
  open(makeFamily({L"Protocol"}, 1));
  // This family's page opens on a database kind, and the clock is enabled there.
  EXPECT_TRUE(clockEnabled());
}

// A clock no log can be read in is refused when saved, writing nothing; one edited into the file
// shows as it stands, and a run over the source ends with the reason, reading no file it names.
TEST_F(DataSourcePage, ADeviceClockThatNamesNoClockIsRefusedAndNeverReadAsAPath) {
  ModelFamily& family = makeFamily(kModelColumns);
  const std::wstring cisco = fromUtf8(scratch.write("pix.log", kCiscoLines).string());
  DataSourceDescription d;
  d.variety = kSourceCiscoPix;
  d.tableOrView = cisco;
  d.deviceClock = L"../../../etc/passwd";
  // The path-like value is no clock, so saving it throws and, as the load below shows, no source
  // is stored.
  EXPECT_THROW(family.configuration().saveDataSource(d, true, false), std::invalid_argument);
  DataSourceDescription none;
  EXPECT_FALSE(family.configuration().loadDataSourceFor(none, true).first);

  d.deviceClock = L"UTC";
  family.configuration().saveDataSource(d, true, false);
  // The family's settings live in one XML file named after its folder.
  const std::wstring file = family.folderPath() + L".xml";
  std::ifstream in(toUtf8(file), std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(in)), {});
  in.close();
  // 17 is the length of deviceClock="UTC": 11 letters, '=', two quotes and 3 letters.
  text.replace(text.find("deviceClock=\"UTC\""), 17, "deviceClock=\"Mars/Olympus_Mons\"");
  std::ofstream(toUtf8(file), std::ios::binary | std::ios::trunc) << text;
  open(family);
  // The edited value, which is no known zone, is still shown as the selected clock rather than
  // reset.
  EXPECT_EQ(choicesOf(item(kItemDeviceClock)).at(selectedOf(item(kItemDeviceClock))), L"Mars/Olympus_Mons");
  const DataSourceDescription stored = storedTraining(family);
  try {
    // Opening the source has to throw before any read; returning normally records the failure.
    openDataSource(stored, nullptr, nullptr, nullptr, nullptr, 0);
    ADD_FAILURE() << "read";
  } catch (const std::runtime_error& e) {
    EXPECT_EQ(std::string(e.what()),
              "The device clock \"Mars/Olympus_Mons\" is no time zone this machine knows: state \"UTC\", an offset "
              "such as \"UTC+02:00\", or a zone name such as \"Europe/Berlin\".");
  }
}

}  // namespace
}  // namespace orvane
