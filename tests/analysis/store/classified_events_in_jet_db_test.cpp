/*
 * Checks ClassifiedEventsInJetDB, which writes classified events into a results file as three
 * tables: the main table, its _Seq table for further rows of a sequence, and its _Aspects table.
 * It also checks the helpers for file paths, table names, column types and number lists.
 * StoreFixture builds a two-column model with two raw columns, makes events from tuples, and adds
 * them with fixed coordinates. Results are read back through a separate query, and several tests
 * reach the SQLite file directly. The tests cover the verdict columns, keeping or restarting a
 * file, page size, commits at flush and every kCommitInterval events, discarding, identities given
 * in advance, and failures reaching the caller.
 */
#include "analysis/store/classified_events_in_jet_db.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <thread>

#include "analysis/base/model_columns.h"
#include "analysis/datasource/field_descriptors.h"
#include "platform/ado/connection_string.h"
#include "platform/win32/interruption.h"
#include "platform/win32/path_utilities.h"
#include "analysis/datasource/stl_based_data_source.h"
#include "analysis/engine/compiled_event.h"
#include "analysis/engine/event_accessor.h"
#include "analysis/engine/model_statistics.h"
#include "analysis/engine/precedent_set.h"
#include "analysis/engine/raw_column_set.h"
#include "analysis/filter/event_rule.h"
#include "analysis/store/concrete_model.h"
#include "platform/ado/catalog.h"
#include "platform/ado/connection.h"
#include "platform/ado/recordset.h"
#include "platform/oleaut/com_error.h"
#include "platform/oleaut/conversion.h"
#include "platform/oleaut/utf8.h"
#include "results_database_query.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;

// These texts are what the verdict columns show. The tests expect "Typical Event", "Reclassified
// Event" for a precedent, "Basis Event", and "Impossible to estimate" as the summary when nothing
// explains the event.
StandardTopmostNames runNames() {
  return {L"Basis Event", L"Typical Event", L"Reclassified Event", L"Classified by Rule ",
          L"Impossible to estimate"};
}

// Model columns src (discrete text) and port (continuous integer); raw columns note (text of
// 300) and bytes (64-bit integer).
struct StoreFixture : ::testing::Test {
  StoreFixture() {
    // The folder is named by process id and test name so concurrent tests never share a file. It
    // is cleared first, so a leftover file is never taken for kept data.
    folder = fs::temp_directory_path() / ("orvane-store-" + std::to_string(::getpid()) + "-" +
                                          ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(folder);
    fs::create_directories(folder);
    path = concatPath(folder.wstring(), L"cluster-web.mdb");
    ColumnDefinition src;
    src.name = L"src";
    src.type = MiningDataType::kDiscreteText;
    ColumnDefinition port;
    port.name = L"port";
    port.type = MiningDataType::kContinuousInteger;
    columns.push_back(src);
    columns.push_back(port);
    statistics = ModelStatistics(columns);
    statistics[0].dictionary.add(Variant(L"10.0.0.1"));
    statistics[0].dictionary.add(Variant(L"10.0.0.2"));
    // The numbers are ADO type codes: 20 is a 64-bit integer, 202 variable wide text and 3 a
    // 32-bit integer. The note is 300 characters long, too long for a 250-character column.
    raw = RawColumnSet({L"note", L"bytes"}, {FieldType::forText(), FieldType{20, 8, 19, 0, true}});
    sourceFields = FieldDescriptors{{L"src", FieldType{202, 50, 0, 0, true}},
                                    {L"port", FieldType{3, 4, 10, 0, true}},
                                    {L"note", FieldType{202, 300, 0, 0, true}},
                                    {L"bytes", FieldType{20, 8, 19, 0, true}}};
  }
  ~StoreFixture() override { fs::remove_all(folder); }

  // keepExisting chooses between appending to the file's tables and starting the file again;
  // mainTable names the main table, and the other two tables take their names from it.
  std::unique_ptr<ClassifiedEventsInJetDB> open(bool keepExisting, bool omitRows = true,
                                                const std::wstring& mainTable = L"M_web") {
    return std::make_unique<ClassifiedEventsInJetDB>(ClassifiedEventsInJetDB::Options{.databasePath = path,
                                                                                      .mainTable = mainTable,
                                                                                      .columns = columns,
                                                                                      .omitRows = omitRows,
                                                                                      .rawColumns = &raw,
                                                                                      .sourceFields = sourceFields,
                                                                                      .keepExisting = keepExisting,
                                                                                      .names = runNames()});
  }

  // An event of one row per (src index, port, note, bytes).
  CompiledEvent event(const std::vector<std::tuple<int, int, std::wstring, std::int64_t>>& rows) {
    // Each row gets two model values and two raw values. The compiled values are 0.5 and port/4,
    // so port 443 is stored as "0.5 110.75 ".
    CompiledEvent e(2, 2);
    for (const auto& [s, p, note, bytes] : rows) {
      EventRow row(2, 2);
      row.values = {static_cast<float>(s), static_cast<float>(p)};
      // Indexes are looked up by name because the raw set orders its columns by name, so bytes
      // comes before note whatever order they were given in.
      const std::int32_t n = raw.indexOf(L"note"), b = raw.indexOf(L"bytes");
      row.rawValues[static_cast<std::size_t>(n)] = raw.encodeValue(n, Variant(note));
      row.rawValues[static_cast<std::size_t>(b)] = raw.encodeValue(b, Variant(bytes));
      const float compiled[2] = {0.5f, static_cast<float>(p) / 4};
      e.appendRow(row, compiled);
    }
    return e;
  }

  void add(ClassifiedEventsInJetDB& store, const CompiledEvent& e, float m, const TopmostResult* verdict,
           const float* impacts = nullptr) {
    // Coordinates 1 to 6 fill orvane_chartX through orvane_polarZ, so chartX reads 1 and polarZ
    // reads 6.
    store.add(EventAccessor(e, statistics, &raw), m, verdict, EventCoordinates{1, 2, 3, 4, 5, 6}, impacts);
  }

  std::vector<std::vector<Variant>> query(const std::wstring& sql, const std::vector<std::wstring>& names) {
    // The file is read by path, apart from the store's own connection, so only committed rows
    // show; several tests rely on that.
    return testing::queryResults(path, sql, names);
  }

  fs::path folder;
  std::wstring path;
  ModelColumns columns;
  ModelStatistics statistics;
  RawColumnSet raw;
  FieldDescriptors sourceFields;
};

TEST_F(StoreFixture, WritesOneMainAndOneAspectsRowPerEventWithTheVerdictColumns) {
  const ColumnDefinition& port = columns[1];
  TopmostResult explained;
  // Entries hold a column, a row index and a share. They are summarized in the order given, as
  // "port(75%),src(25%)", and row index 0 adds no suffix.
  explained.entries = {{&port, 0, 0.75f}, {&columns[0], 0, 0.25f}};
  Precedent precedent(2, 0.9f, false, 0.0);
  TopmostResult byPrecedent;
  byPrecedent.precedent = &precedent;
  EventRule rule;
  // A 300-character rule name does not fit the 250-character variety column, so it is cut to 246
  // characters plus "...", which is 249 in all.
  rule.name = std::wstring(300, L'r');
  TopmostResult byRule;
  byRule.rule = &rule;
  const float impacts[2] = {0.25f, 0.75f};
  {
    auto store = open(false);
    add(*store, event({{0, 80, L"first", 1}}), 0.75f, &typicalEventVerdict);
    add(*store, event({{1, 443, L"second", std::int64_t{1} << 40}}), 0.125f, &explained, impacts);
    add(*store, event({{0, 22, L"third", 3}}), 0.9f, &byPrecedent);
    add(*store, event({{1, 25, L"fourth", 4}}), 0.3f, &byRule);
    add(*store, event({{1, 25, L"fifth", 5}}), 0.4f, &basisEventVerdict);
    // count counts events, not rows.
    EXPECT_EQ(store->count, 5);
    EXPECT_EQ(store->mainTableName(), L"M_web");
  }
  const auto main = query(L"select * from [M_web] order by orvane_EventID",
                          {L"orvane_EventID", L"indexInSequence", L"membership", L"src", L"port", L"note", L"bytes",
                           L"orvane_TopmostVariety", L"orvane_TopmostSummary", L"orvane_ClassifiedByAgent",
                           L"orvane_SequenceLength", L"orvane_TokenizedData", L"orvane_CompiledData",
                           L"orvane_chartX", L"orvane_polarZ", L"orvane_Impacts", L"orvane_postY"});
  ASSERT_EQ(main.size(), 5u);
  EXPECT_EQ(main[0][0].i4(), 1);
  EXPECT_EQ(main[1][0].i4(), 2);
  EXPECT_EQ(main[0][1].i4(), 0);
  EXPECT_DOUBLE_EQ(main[1][2].r8(), 0.125);
  EXPECT_EQ(main[1][3].bstr(), L"10.0.0.2");
  EXPECT_EQ(main[1][4].i4(), 443);
  EXPECT_EQ(main[1][5].bstr(), L"second");
  EXPECT_EQ(main[1][6].vt(), VT_I8);
  EXPECT_EQ(main[1][6].i8(), std::int64_t{1} << 40);
  // Typical: its text, agent 1, no explanation.
  EXPECT_EQ(main[0][7].bstr(), L"Typical Event");
  EXPECT_EQ(main[0][8].bstr(), L"Impossible to estimate");
  // Agent codes as stored: 1 for a typical event, 4 for a precedent, 2 for a rule, and null for an
  // explained event.
  EXPECT_EQ(main[0][9].i4(), 1);
  EXPECT_TRUE(main[0][15].isNull());
  // Explained: no variety or agent, the summary without rows, the impacts.
  EXPECT_TRUE(main[1][7].isNull());
  EXPECT_TRUE(main[1][9].isNull());
  EXPECT_EQ(main[1][8].bstr(), L"port(75%),src(25%)");
  // The impacts are written as a number list, each value followed by a space.
  EXPECT_EQ(main[1][15].bstr(), L"0.25 0.75 ");
  EXPECT_EQ(main[1][10].i4(), 1);
  // The tokenized data is the event's model values (src index 1, port 443); the compiled data is
  // 0.5 and 443/4 = 110.75.
  EXPECT_EQ(main[1][11].bstr(), L"1 443 ");
  EXPECT_EQ(main[1][12].bstr(), L"0.5 110.75 ");
  EXPECT_DOUBLE_EQ(main[1][13].r8(), 1.0);
  EXPECT_DOUBLE_EQ(main[1][14].r8(), 6.0);
  EXPECT_DOUBLE_EQ(main[1][16].r8(), 0.0);
  // Precedent, rule (name cut to 246 characters and "..."), basis event.
  EXPECT_EQ(main[2][7].bstr(), L"Reclassified Event");
  EXPECT_EQ(main[2][9].i4(), 4);
  EXPECT_EQ(main[3][7].bstr(), std::wstring(246, L'r') + L"...");
  EXPECT_EQ(main[3][9].i4(), 2);
  EXPECT_EQ(main[3][8].bstr(), L"Impossible to estimate");
  EXPECT_EQ(main[4][7].bstr(), L"Basis Event");

  const auto aspects = query(L"select * from [M_web_Aspects] order by orvane_EventID",
                             {L"orvane_EventID", L"membership", L"orvane_ClassifiedByAgent", L"orvane_TopmostSummary"});
  ASSERT_EQ(aspects.size(), 5u);
  EXPECT_EQ(aspects[1][0].i4(), 2);
  EXPECT_DOUBLE_EQ(aspects[1][1].r8(), 0.125);
  // The aspects table keeps the agent as text, so an explained event's agent is an empty string
  // there, while it is null in the main table.
  EXPECT_EQ(aspects[1][2].bstr(), L"");
  EXPECT_EQ(aspects[1][3].bstr(), L"port(75%),src(25%)");
  // Single-row events put nothing into the sequence table.
  EXPECT_TRUE(query(L"select * from [M_web_Seq]", {L"orvane_EventID"}).empty());
}

TEST_F(StoreFixture, SequencesPutTheirFurtherRowsInTheSequenceTable) {
  TopmostResult explained;
  // Row index 2 is summarized as "port.3".
  explained.entries = {{&columns[1], 2, 1.0f}};
  {
    auto store = open(false, false);
    add(*store, event({{0, 80, L"a", 1}}), 0.9f, &typicalEventVerdict);
    // The second event has three rows. Its first row goes into the main table with sequence length
    // 3, and the other two go into _Seq with indexInSequence 1 and 2.
    add(*store, event({{0, 80, L"b", 1}, {1, 81, L"c", 2}, {0, 82, L"d", 3}}), 0.2f, &explained);
  }
  const auto main = query(L"select * from [M_web] where orvane_EventID = 2",
                          {L"orvane_SequenceLength", L"orvane_TopmostSummary", L"note"});
  ASSERT_EQ(main.size(), 1u);
  EXPECT_EQ(main[0][0].i4(), 3);
  EXPECT_EQ(main[0][1].bstr(), L"port.3(100%)");
  EXPECT_EQ(main[0][2].bstr(), L"b");
  const auto seq = query(L"select * from [M_web_Seq] order by indexInSequence",
                         {L"orvane_EventID", L"indexInSequence", L"port", L"note", L"orvane_Impacts", L"membership"});
  ASSERT_EQ(seq.size(), 2u);
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(seq[i][0].i4(), 2);
    EXPECT_EQ(seq[i][1].i4(), i + 1);
    EXPECT_TRUE(seq[i][4].isNull());
    // The stored membership is the float 0.2f widened to double, so it is compared with 0.2f and
    // not with 0.2.
    EXPECT_DOUBLE_EQ(seq[i][5].r8(), 0.2f);
  }
  EXPECT_EQ(seq[1][2].i4(), 82);
  EXPECT_EQ(seq[1][3].bstr(), L"d");
}

TEST_F(StoreFixture, KeepExistingAppendsAndOtherwiseTheFileStartsAgain) {
  auto countRows = [&] { return query(L"select * from [M_web]", {L"orvane_EventID"}).size(); };
  {
    auto store = open(false);
    add(*store, event({{0, 80, L"a", 1}}), 0.9f, &typicalEventVerdict);
    add(*store, event({{0, 81, L"b", 1}}), 0.9f, &typicalEventVerdict);
  }
  {
    // Kept tables take one more event after ids 1 and 2, so it gets id 3.
    auto store = open(true);
    add(*store, event({{0, 82, L"c", 1}}), 0.9f, &typicalEventVerdict);
  }
  EXPECT_EQ(countRows(), 3u);
  EXPECT_EQ(query(L"select max(orvane_EventID) as top from [M_web]", {L"top"})[0][0].i4(), 3);
  { auto store = open(false); }
  EXPECT_EQ(countRows(), 0u);
}

// The page size holds from a file's first table on: a new results file gets the store's, one
// kept with its events keeps its own.
TEST_F(StoreFixture, ANewFileTakesTheStoresPageSizeAndAKeptFileItsOwn) {
  auto pageSize = [&] {
    sqlite3* db = nullptr;
    EXPECT_EQ(sqlite3_open_v2(toUtf8(path).c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db, "PRAGMA page_size", -1, &stmt, nullptr);
    const int size = sqlite3_step(stmt) == SQLITE_ROW ? sqlite3_column_int(stmt, 0) : 0;
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return size;
  };
  {
    auto store = open(false);
    add(*store, event({{0, 80, L"a", 1}}), 0.9f, &typicalEventVerdict);
  }
  EXPECT_EQ(pageSize(), ClassifiedEventsInJetDB::kPageSize);

  // A file made by the ADO catalog, with one table of its own, gets a page size chosen without the
  // store. The ASSERT_NE makes sure it differs from kPageSize, or the test would show nothing.
  fs::remove(toUtf8(path));
  ado::Catalog::create(ado::makeJetConnectionString(path));
  auto connection = makeCom<ado::Connection>();
  connection->open(ado::makeJetConnectionString(path));
  connection->execute(L"create table [older] (n int)");
  connection->close();
  const int own = pageSize();
  ASSERT_NE(own, ClassifiedEventsInJetDB::kPageSize);
  {
    auto store = open(true);
    add(*store, event({{0, 81, L"b", 1}}), 0.9f, &typicalEventVerdict);
  }
  EXPECT_EQ(pageSize(), own);
  // The recreated file had no M_web, so the kept store created it and it holds only port 81.
  EXPECT_EQ(query(L"select * from [M_web]", {L"port"}), (std::vector<std::vector<Variant>>{{Variant(std::int32_t{81})}}));
}

// flush commits while the store stays open. The fourth event reaches the file only once the store
// is destroyed, so destruction commits too.
TEST_F(StoreFixture, WrittenEventsReachTheFileOnFlushWithoutClosing) {
  auto store = open(false);
  for (int i = 0; i < 3; ++i) add(*store, event({{0, 80 + i, L"a", 1}}), 0.9f, &typicalEventVerdict);
  store->flush();
  EXPECT_EQ(query(L"select * from [M_web]", {L"orvane_EventID"}).size(), 3u);
  add(*store, event({{0, 90, L"a", 1}}), 0.9f, &typicalEventVerdict);
  store.reset();
  EXPECT_EQ(query(L"select * from [M_web]", {L"orvane_EventID"}).size(), 4u);
}

// A store writing results in place, where another connection of the same process reads them,
// leaves that reader's lock to it when it closes: another process still cannot write under
// the reader. (A descriptor of the file's own, closed by the store, would drop every lock of
// the process on the file.)
TEST_F(StoreFixture, ClosingAStoreInPlaceLeavesTheLocksOfOtherConnectionsInTheProcess) {
  {
    auto store = open(false);
    add(*store, event({{0, 80, L"a", 1}}), 0.9f, &typicalEventVerdict);
  }
  // The store runs in place on the file written just before, keeping its rows.
  auto store = open(true);
  add(*store, event({{0, 81, L"a", 1}}), 0.9f, &typicalEventVerdict);
  store->flush();
  const std::string file = toUtf8(path);
  sqlite3* reader = nullptr;
  ASSERT_EQ(sqlite3_open_v2(file.c_str(), &reader, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
  // A read transaction on a second connection of the same process.
  ASSERT_EQ(sqlite3_exec(reader, "BEGIN", nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_stmt* reading = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(reader, "SELECT count(*) FROM [M_web]", -1, &reading, nullptr), SQLITE_OK);
  ASSERT_EQ(sqlite3_step(reading), SQLITE_ROW);  // holds the file's shared lock from here
  // POSIX record locks belong to the process and are all released when any descriptor of the file
  // is closed. That is why closing the store here is the step under test.
  store.reset();

  // Another process asks the system whether the readers' lock bytes of the file (SQLite's
  // shared range, after its pending and reserved bytes at 1 GiB) could be written under. The
  // child touches no SQLite: what it copied of this process's connections is not its own.
  const pid_t other = ::fork();
  ASSERT_GE(other, 0);
  if (other == 0) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    // F_GETLK fills the structure with the first lock that would block a write lock on the range,
    // or sets F_UNLCK if none would.
    struct flock probe{};
    probe.l_type = F_WRLCK;
    probe.l_whence = SEEK_SET;
    probe.l_start = (off_t{1} << 30) + 2;
    probe.l_len = 510;
    const bool asked = fd >= 0 && ::fcntl(fd, F_GETLK, &probe) == 0;
    ::_exit(asked && probe.l_type == F_RDLCK ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(other, &status, 0), other);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the reader's lock is gone";
  sqlite3_finalize(reading);
  sqlite3_exec(reader, "COMMIT", nullptr, nullptr, nullptr);
  sqlite3_close(reader);
}

// The aspects index is made with the tables and kept up row by row; a kept file that lacks it
// (an older run's, cut before it was built at its end) gets it back at its first flush.
TEST_F(StoreFixture, TheAspectsIndexIsMadeWithTheTablesAndAKeptFileThatLacksItGetsItBack) {
  // The aspects index is looked up by name in sqlite_master.
  auto indexed = [&] {
    return query(L"select name from sqlite_master where type = 'index' and name = 'idx_M_web_Aspects'", {L"name"})
               .size() == 1;
  };
  auto store = open(false);
  EXPECT_TRUE(indexed()) << "before any row";
  for (int i = 0; i < 3; ++i) add(*store, event({{0, 80 + i, L"a", 1}}), 0.9f, &typicalEventVerdict);
  store->flush();
  // SQLite fails a query whose INDEXED BY index is missing or unusable, so a result here shows the
  // index serves the lookup.
  EXPECT_EQ(query(L"select orvane_EventID from [M_web_Aspects] indexed by [idx_M_web_Aspects] where "
                  L"orvane_EventID = 2",
                  {L"orvane_EventID"}),
            (std::vector<std::vector<Variant>>{{Variant(std::int32_t{2})}}));
  add(*store, event({{0, 90, L"a", 1}}), 0.9f, &typicalEventVerdict);
  store.reset();
  // Events 3 and 4 straddle the flush and the close, and both aspects rows are in the file.
  const auto ids = query(L"select orvane_EventID from [M_web_Aspects] where orvane_EventID >= 3 order by 1",
                         {L"orvane_EventID"});
  EXPECT_EQ(ids, (std::vector<std::vector<Variant>>{{Variant(std::int32_t{3})}, {Variant(std::int32_t{4})}}));

  {
    auto connection = makeCom<ado::Connection>();
    connection->open(ado::makeJetConnectionString(path));
    // The index is dropped through another connection, giving a file like one from a run cut
    // before its index was built.
    connection->execute(L"drop index [idx_M_web_Aspects]");
  }
  {
    auto kept = open(true);
    add(*kept, event({{0, 91, L"a", 1}}), 0.9f, &typicalEventVerdict);
  }
  EXPECT_TRUE(indexed());
  // The five aspects rows are the four of the first store plus one of the kept store.
  EXPECT_EQ(query(L"select * from [M_web_Aspects]", {L"orvane_EventID"}).size(), 5u);
}

TEST_F(StoreFixture, LongSummariesAndNumberListsAreStoredWhole) {
  // 200-character column names push the summary past 250 characters.
  columns[0].name = std::wstring(200, L's');
  columns[1].name = std::wstring(200, L'p');
  sourceFields = FieldDescriptors{{columns[0].name, FieldType{202, 50, 0, 0, true}},
                                  {columns[1].name, FieldType{3, 4, 10, 0, true}},
                                  {L"note", FieldType{202, 300, 0, 0, true}},
                                  {L"bytes", FieldType{20, 8, 19, 0, true}}};
  TopmostResult explained;
  explained.entries = {{&columns[1], 0, 0.5f}, {&columns[0], 0, 0.5f}};
  {
    auto store = open(false);
    add(*store, event({{0, 80, std::wstring(300, L'n'), 1}}), 0.1f, &explained);
  }
  const auto main = query(L"select * from [M_web]", {L"orvane_TopmostSummary", L"note"});
  ASSERT_EQ(main.size(), 1u);
  // Two names of 200 characters, two "(50%)" of 5 characters and one comma give 411 characters,
  // all stored.
  EXPECT_EQ(main[0][0].bstr().size(), 2 * 200 + 2 * 5 + 1u);
  EXPECT_EQ(main[0][1].bstr(), std::wstring(300, L'n'));
}

TEST_F(StoreFixture, StartNewSequenceWritesTheSourceColumnsAndTokens) {
  VariantRowSet rows;
  rows.insert({Variant(L"10.0.0.9"), Variant(std::int32_t{8080}), Variant::null(), Variant(std::int64_t{7})});
  STLBasedDataSource source(std::move(rows), sourceFields);
  const float tokens[2] = {3.0f, 8080.0f};
  std::int32_t id = 0;
  {
    auto store = open(false);
    add(*store, event({{0, 80, L"a", 1}}), 0.9f, &typicalEventVerdict);
    // The new sequence is written from the source's current row and the tokens. It takes the next
    // identity after the one event, 2.
    id = store->startNewSequence(source, {L"src", L"port", L"note"}, tokens, 2);
  }
  EXPECT_EQ(id, 2);
  const auto main = query(L"select * from [M_web] where orvane_EventID = 2",
                          {L"src", L"port", L"note", L"orvane_TokenizedData", L"orvane_SequenceLength", L"membership"});
  ASSERT_EQ(main.size(), 1u);
  EXPECT_EQ(main[0][0].bstr(), L"10.0.0.9");
  EXPECT_EQ(main[0][1].i4(), 8080);
  // A null source value stays null, and the new sequence has no membership.
  EXPECT_TRUE(main[0][2].isNull());
  EXPECT_EQ(main[0][3].bstr(), L"3 8080 ");
  EXPECT_EQ(main[0][4].i4(), 1);
  EXPECT_TRUE(main[0][5].isNull());
}

TEST_F(StoreFixture, ADisplayNameWithDotsAndSeparatorsNamesTheTables) {
  // The main table name comes from the model's display name, so "=", "/" and ".." appear in it;
  // brackets quote it in SQL.
  auto store = open(false, true, clusterMainTableName(ConcreteModel(L"host=web/01..09", L"{5F1C}")));
  add(*store, event({{0, 80, L"first", 1}}), 0.75f, &typicalEventVerdict);
  store.reset();
  EXPECT_EQ(query(L"select src from [M_host=web/01..09_Aspects] a inner join [M_host=web/01..09] m "
                  L"on a.orvane_EventID = m.orvane_EventID",
                  {L"src"}).size(),
            1u);
}

TEST_F(StoreFixture, NamesThatCannotBecomeFilesOrColumnsAreRefusedBeforeAnythingIsCreated) {
  // The GUID names the file, so it is refused when empty, when it holds a separator, a tab or a
  // bracket, or when it holds "..", even inside as in "x..y".
  for (const wchar_t* bad : {L"", L"a/b", L"a\\b", L"..", L"x..y", L"tab\there", L"br[ack]et"})
    EXPECT_THROW(clusterDatabasePath(folder.wstring(), ConcreteModel(L"model", bad)), std::runtime_error) << bad;
  // The display name names the table, so only tabs and brackets are refused there, a lone "]"
  // included.
  for (const wchar_t* bad : {L"tab\there", L"br[ack]et", L"end]"})
    EXPECT_THROW(clusterMainTableName(ConcreteModel(bad, L"guid")), std::runtime_error) << bad;
  // The file is named by the GUID; the table keeps the display name, dots and separators included.
  const ConcreteModel web(L"host=web/01..09", L"{5F1C}");
  EXPECT_EQ(clusterDatabasePath(L"/r", web), L"/r/cluster-{5F1C}.mdb");
  EXPECT_EQ(clusterMainTableName(web), L"M_host=web/01..09");
  // The unnamed miscellaneous cluster a built-in family starts with.
  EXPECT_EQ(clusterMainTableName(ConcreteModel(L"", L"guid")), L"M_");

  // A raw column named like a result column is refused whatever its case, as ORVANE_EVENTID shows.
  // The refusal happens before the file exists, as the check after the loop confirms.
  for (const wchar_t* clash : {L"membership", L"ORVANE_EVENTID", L"indexInSequence", L"orvane_postZ"}) {
    raw = RawColumnSet({clash}, {FieldType::forText()});
    try {
      open(false);
      ADD_FAILURE() << "accepted " << clash;
    } catch (const std::runtime_error& e) {
      EXPECT_NE(std::string(e.what()).find("name of a column of the classification results"), std::string::npos);
    }
  }
  EXPECT_FALSE(fs::exists(path));
  raw = RawColumnSet();
  sourceFields = FieldDescriptors{{L"src", FieldType::forText()}};
  // Every model column must be a source column; here port is missing.
  EXPECT_THROW(open(false), std::runtime_error);  // port is not a source column
}

// The tables as the result views and the summary SQL read them: names and order of the
// columns and the kind of each (summaries and number lists are long text so that no event
// fails at 250 characters).
TEST_F(StoreFixture, TheStoredMainTableIsTheRulesNameElseTheOneSetOfResultsTablesTheFileHolds) {
  // finish on a store with no events leaves a file holding the M_web table set.
  open(false)->finish();
  auto connection = makeCom<ado::Connection>();
  connection->open(ado::makeJetConnectionString(path));
  struct Case {
    std::vector<const wchar_t*> tablesAdded;  // before the lookup
    const wchar_t* rule;
    const wchar_t* found;
  };
  // Cases run in order on one connection, so the tables each one adds stay for the cases after it.
  // A rule name that exists is returned as given, even in another case. When the rule's table is
  // absent, the one complete set found is returned; when there are two sets, the rule's name is.
  for (const Case& c : {Case{{}, L"M_web", L"M_web"}, Case{{}, L"M_WEB", L"M_WEB"}, Case{{}, L"M_edge", L"M_web"},
                        // a lone table without its "_Seq" and "_Aspects" is no set of results
                        Case{{L"M_lone"}, L"M_edge", L"M_web"},
                        // two sets: nothing tells which, so the rule's name stands
                        Case{{L"M_b", L"M_b_Seq", L"M_b_Aspects"}, L"M_edge", L"M_edge"}}) {
    SCOPED_TRACE(toUtf8(c.rule));
    for (const wchar_t* table : c.tablesAdded) connection->execute(L"create table [" + std::wstring(table) + L"] (x int)");
    EXPECT_EQ(storedMainTable(*connection, c.rule), c.found);
  }
}

TEST_F(StoreFixture, TablesHaveTheResultColumnsInOrderWithTheirTypes) {
  { auto store = open(false); }
  auto connection = makeCom<ado::Connection>();
  connection->open(ado::makeJetConnectionString(path));
  const ado::Catalog catalog(connection);
  using Column = std::pair<std::wstring, std::int32_t>;
  // Variable wide text is recorded as its negative defined size, so v250 (-250) tells a
  // 250-character column apart from long text.
  auto columnsOf = [&](const std::wstring& table) {
    std::vector<Column> out;
    for (const ado::ColumnInfo& c : catalog.columns(table))
      out.emplace_back(c.name, c.type == ado::adVarWChar ? -c.definedSize : c.type);
    return out;
  };
  const std::int32_t i4 = ado::adInteger, r8 = ado::adDouble, memo = ado::adLongVarWChar, v250 = -250;
  // Model columns in model order, then the raw columns in the raw column set's order (by name).
  const std::vector<Column> source = {{L"src", v250}, {L"port", i4}, {L"bytes", ado::adBigInt}, {L"note", memo}};
  const std::vector<Column> coordinates = {{L"orvane_chartX", r8}, {L"orvane_chartY", r8}, {L"orvane_chartZ", r8},
                                           {L"orvane_polarX", r8}, {L"orvane_polarY", r8}, {L"orvane_polarZ", r8}};
  const std::vector<Column> post = {{L"orvane_postX", r8}, {L"orvane_postY", r8}, {L"orvane_postZ", r8}};
  auto join = [](std::initializer_list<std::vector<Column>> parts) {
    std::vector<Column> out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
  };
  const std::vector<Column> head = {{L"orvane_EventID", i4}, {L"indexInSequence", i4}, {L"membership", r8}};
  EXPECT_EQ(columnsOf(L"M_web"),
            join({head, source,
                  {{L"orvane_TopmostVariety", v250}, {L"orvane_TopmostSummary", memo}, {L"orvane_CompiledData", memo},
                   {L"orvane_TokenizedData", memo}, {L"orvane_ClassifiedByAgent", i4}, {L"orvane_SequenceLength", i4}},
                  coordinates, {{L"orvane_Impacts", memo}}, post}));
  // Only the main table's identity is auto-increment; _Seq rows carry their event's id.
  EXPECT_TRUE(catalog.columns(L"M_web")[0].autoIncrement);
  EXPECT_EQ(columnsOf(L"M_web_Seq"),
            join({head, source,
                  {{L"orvane_TopmostVariety", v250}, {L"orvane_CompiledData", memo}, {L"orvane_TokenizedData", memo},
                   {L"orvane_ClassifiedByAgent", i4}},
                  coordinates, {{L"orvane_Impacts", memo}}, post}));
  EXPECT_FALSE(catalog.columns(L"M_web_Seq")[0].autoIncrement);
  EXPECT_EQ(columnsOf(L"M_web_Aspects"),
            (std::vector<Column>{{L"orvane_EventID", i4}, {L"membership", r8}, {L"orvane_ClassifiedByAgent", v250},
                                 {L"orvane_TopmostSummary", memo}}));
}

// Rows are written inside a transaction, committed in groups rather than synced one by one: a
// reader sees none of them before the commit.
TEST_F(StoreFixture, RowsStayUncommittedUntilFlush) {
  auto store = open(false);
  for (int i = 0; i < 3; ++i) add(*store, event({{0, 80 + i, L"a", 1}}), 0.9f, &typicalEventVerdict);
  // All three events were added, yet nothing is visible before the flush.
  EXPECT_TRUE(query(L"select * from [M_web]", {L"orvane_EventID"}).empty());
  store->flush();
  EXPECT_EQ(query(L"select * from [M_web]", {L"orvane_EventID"}).size(), 3u);
}

// What an analysis writes through the store's connection after a flush is dropped whole, also
// when SQLite has already rolled the transaction back itself (as an interrupted write makes it),
// and the store goes on writing and committing.
TEST_F(StoreFixture, DiscardingDropsWhatCameAfterTheLastFlushAndTheStoreGoesOn) {
  auto store = open(false);
  for (int i = 0; i < 2; ++i) add(*store, event({{0, 80 + i, L"a", 1}}), 0.9f, &typicalEventVerdict);
  store->flush();
  const auto finding = [&](int event) {
    // The insert runs through the store's own connection, inside its open transaction, after the
    // last flush.
    store->connection->execute(L"insert into [M_web_Aspects] (orvane_EventID, membership, orvane_ClassifiedByAgent, "
                               L"orvane_TopmostSummary) values (" + std::to_wstring(event) + L", 0, 'scan', 'found')");
  };
  const auto findings = [&] {
    return query(L"select orvane_EventID from [M_web_Aspects] where orvane_ClassifiedByAgent = 'scan'",
                 {L"orvane_EventID"}).size();
  };
  finding(1);
  // The first finding is dropped here.
  store->discardUncommitted();
  {
    finding(2);
    // An interruption check that always answers true makes the long recursive update fail with
    // ComError; finding 2 is lost with that transaction.
    const InterruptionScope interrupted([](const void*) noexcept { return true; }, nullptr);
    EXPECT_THROW(store->connection->execute(L"update [M_web_Aspects] set membership = (with recursive n(i) as "
                                            L"(select 1 union all select i + 1 from n where i < 100000) "
                                            L"select count(*) from n)"),
                 ComError);
  }
  // The transaction is already rolled back at this point, and discarding must still succeed.
  store->discardUncommitted();
  finding(1);
  add(*store, event({{1, 90, L"b", 2}}), 0.5f, &typicalEventVerdict);
  store->flush();
  // Only the last finding(1) survives. The main table has the two events from before the first
  // flush plus the one after.
  EXPECT_EQ(findings(), 1u);
  EXPECT_EQ(query(L"select * from [M_web]", {L"orvane_EventID"}).size(), 3u);
}

// The writing thread inserts many events' rows together, yet commits after every
// kCommitInterval events as before: a power loss loses at most that many.
TEST_F(StoreFixture, CommitsComeEveryCommitIntervalEventsHoweverTheRowsAreGrouped) {
  // Commits must show exactly kCommitInterval events, with the remaining 300 held back until
  // flush.
  constexpr int kEvents = ClassifiedEventsInJetDB::kCommitInterval + 300;
  auto store = open(false);
  for (int i = 0; i < kEvents; ++i) add(*store, event({{0, i, L"a", 1}}), 0.5f, &typicalEventVerdict);
  const auto count = [&](const wchar_t* table) {
    return query(std::wstring(L"select count(*) as n from [") + table + L"]", {L"n"}).at(0).at(0);
  };
  // Only the writing thread's commit shows rows to another connection.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  // Commits come from the writing thread, so the test polls for up to 60 seconds until the first
  // rows appear.
  while (count(L"M_web") == Variant(std::int32_t{0}) && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(count(L"M_web"), Variant(std::int32_t{ClassifiedEventsInJetDB::kCommitInterval}));
  EXPECT_EQ(count(L"M_web_Aspects"), Variant(std::int32_t{ClassifiedEventsInJetDB::kCommitInterval}));
  store->flush();
  EXPECT_EQ(count(L"M_web"), Variant(std::int32_t{kEvents}));
}

// Events are built in memory kImageEvents at a time on several threads and their records copied
// into the file in order, their identities given in advance: every event keeps its identity,
// its sequence and aspects rows name it, across images, transactions and threads.
TEST_F(StoreFixture, EventsBuiltInMemoryKeepTheirOrderAndIdentitiesAcrossImagesAndTransactions) {
  // The count crosses one commit and two full images and leaves 17 over, so every boundary is
  // crossed.
  constexpr int kEvents = ClassifiedEventsInJetDB::kCommitInterval + 2 * ClassifiedEventsInJetDB::kImageEvents + 17;
  {
    auto store = open(false);
    for (int i = 0; i < kEvents; ++i) {
      // Every event with i % 1000 == 999 has a second row with port i + 1, which goes to _Seq.
      if (i % 1000 == 999)
        add(*store, event({{0, i, L"n", 1}, {1, i + 1, L"second", 2}}), 0.5f, &typicalEventVerdict);
      else
        add(*store, event({{0, i, L"n", 1}}), 0.5f, &typicalEventVerdict);
    }
    store->finish();
  }
  // Event i has port i and should get id i + 1, so any row with port <> id - 1 is out of order.
  const auto wrong = query(L"select count(*) as n from [M_web] where port <> orvane_EventID - 1", {L"n"});
  EXPECT_EQ(wrong.at(0).at(0), Variant(std::int32_t{0}));
  EXPECT_EQ(query(L"select count(*) as n, max(orvane_EventID) as top from [M_web]", {L"n", L"top"}).at(0),
            (std::vector<Variant>{Variant(std::int32_t{kEvents}), Variant(std::int32_t{kEvents})}));
  const auto aspects = query(L"select count(*) as n from [M_web_Aspects] a join [M_web] m on "
                             L"a.orvane_EventID = m.orvane_EventID and a.membership = m.membership",
                             {L"n"});
  EXPECT_EQ(aspects.at(0).at(0), Variant(std::int32_t{kEvents}));
  const auto seq = query(L"select count(*) as n from [M_web_Seq] s join [M_web] m on s.orvane_EventID = "
                         L"m.orvane_EventID where s.port = m.port + 1 and m.port % 1000 = 999",
                         {L"n"});
  // kEvents/1000 counts the two-row events, one for each i with i % 1000 == 999 below kEvents.
  EXPECT_EQ(seq.at(0).at(0), Variant(std::int32_t{kEvents / 1000}));
}

// Identities given in advance count on from what the file holds: rows of a kept file, rows a
// new sequence added, and keys of deleted rows, which an AUTOINCREMENT identity never gives again.
TEST_F(StoreFixture, IdentitiesCountOnFromTheFileAfterAppendsNewSequencesAndDeletions) {
  VariantRowSet rows;
  rows.insert({Variant(L"10.0.0.9"), Variant(std::int32_t{8080}), Variant::null(), Variant(std::int64_t{7})});
  STLBasedDataSource source(std::move(rows), sourceFields);
  const float tokens[1] = {3.0f};
  {
    auto store = open(false);
    for (int port = 1; port <= 3; ++port) add(*store, event({{0, port, L"a", 1}}), 0.9f, &typicalEventVerdict);
    // Ids 1 to 3 went to the events, so the new sequence gets 4.
    EXPECT_EQ(store->startNewSequence(source, {L"src"}, tokens, 1), 4);
    // This event gets id 5, with its second row (port 55) in _Seq.
    add(*store, event({{0, 5, L"a", 1}, {0, 55, L"b", 1}}), 0.9f, &typicalEventVerdict);
    store->flush();
    add(*store, event({{0, 6, L"a", 1}}), 0.9f, &typicalEventVerdict);
  }
  {
    auto store = open(true);
    add(*store, event({{0, 7, L"a", 1}}), 0.9f, &typicalEventVerdict);
  }
  {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(toUtf8(path).c_str(), &db), SQLITE_OK);
    // Deleting ids 6 and 7 directly in the file must not let them be given again.
    EXPECT_EQ(sqlite3_exec(db, "DELETE FROM M_web WHERE orvane_EventID >= 6", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
    auto store = open(true);
    add(*store, event({{0, 8, L"a", 1}}), 0.9f, &typicalEventVerdict);
  }
  const auto main = query(L"select * from [M_web] order by orvane_EventID", {L"orvane_EventID", L"port"});
  std::vector<std::pair<int, int>> got;
  // The new sequence's row has a null port, recorded as -1.
  for (const auto& row : main) got.emplace_back(toInt64(row[0]), row[1].isNull() ? -1 : toInt64(row[1]));
  // The new sequence's row has only its source address.
  EXPECT_EQ(got, (std::vector<std::pair<int, int>>{{1, 1}, {2, 2}, {3, 3}, {4, -1}, {5, 5}, {8, 8}}));
  EXPECT_EQ(toInt64(query(L"select orvane_EventID from [M_web_Seq]", {L"orvane_EventID"}).at(0).at(0)), 5);
  const auto aspects = query(L"select orvane_EventID from [M_web_Aspects] order by rowid", {L"orvane_EventID"});
  std::vector<int> aspectIds;
  for (const auto& row : aspects) aspectIds.push_back(static_cast<int>(toInt64(row[0])));
  // The new sequence wrote no aspects row, and the main-table deletion left the aspects rows of 6
  // and 7 in place.
  EXPECT_EQ(aspectIds, (std::vector<int>{1, 2, 3, 5, 6, 7, 8}));
}

// A day of events must not pile up in memory: the store's recordsets keep none of the rows
// they add, and every row still reaches the file with its own identity.
TEST_F(StoreFixture, AddingManyEventsKeepsNoRowInTheRecordsets) {
  constexpr int kEvents = 3000;
  {
    auto store = open(false);
    for (int i = 0; i < kEvents; ++i)
      add(*store, event({{i % 2, i, L"n", i}, {0, i + 1, L"second", 1}}), 0.5f, &typicalEventVerdict);
    // heldRowCount is 0 on each recordset after 3000 two-row events, so no added row is kept in
    // memory.
    for (const auto* rs : {store->mainRecordset.get(), store->seqRecordset.get(), store->aspectsRecordset.get()})
      EXPECT_EQ(rs->heldRowCount(), 0u);
  }
  const auto main = query(L"select * from [M_web] order by orvane_EventID", {L"orvane_EventID", L"port"});
  ASSERT_EQ(main.size(), static_cast<std::size_t>(kEvents));
  EXPECT_EQ(main.back()[0], Variant(std::int32_t{kEvents}));
  // Event 1234 is i = 1233: its main port is 1233, and its second row, in _Seq, has port 1234.
  const auto seq = query(L"select * from [M_web_Seq] where orvane_EventID = 1234", {L"port"});
  ASSERT_EQ(seq.size(), 1u);
  EXPECT_EQ(seq[0][0], Variant(std::int32_t{1234}));
  const auto aspects = query(L"select * from [M_web_Aspects] where orvane_EventID = " + std::to_wstring(kEvents),
                             {L"membership"});
  EXPECT_EQ(aspects.size(), 1u);
}

// Rows are inserted behind the caller: a failure of the database there must still reach it,
// at the next event or at the end of the run, and nothing behind the failure is stored. The
// events before it are whole, also where the rows of many events go in together: refused by
// the main table, the failing event leaves nothing; by its aspects table, its main row.
TEST_F(StoreFixture, AFailedWriteReachesTheCallerAndNothingAfterItIsStored) {
  // Three whole write batches plus 5, so the refused event falls partway through a batch.
  constexpr int kRefused = 3 * static_cast<int>(ClassifiedEventsInJetDB::kWriteBatch) + 5;
  // New tables whose database refuses the port 99999, or the aspects row of the event after
  // the first kRefused.
  auto refusingTables = [&](const char* trigger) {
    // Fresh tables are made and the store is closed before the trigger is added, so the kept store
    // below writes under it.
    open(false).reset();
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(toUtf8(path).c_str(), &db), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db, trigger, nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
  };
  struct Refusal {
    const char* trigger;
    std::size_t mainRows;
  };
  const std::string refusedId = std::to_string(kRefused + 1);
  const std::string aspectsTrigger = "CREATE TRIGGER refuse BEFORE INSERT ON M_web_Aspects WHEN NEW.orvane_EventID = " +
                                     refusedId + " BEGIN SELECT RAISE(ABORT, 'refused'); END";
  // With the main table refusing, the failing event leaves no row: kRefused main rows. With the
  // aspects table refusing event kRefused+1, its main row stays: kRefused+1. Both cases leave
  // kRefused aspects rows.
  for (const Refusal& refusal :
       {Refusal{"CREATE TRIGGER refuse BEFORE INSERT ON M_web WHEN NEW.port = 99999 "
                "BEGIN SELECT RAISE(ABORT, 'refused'); END",
                kRefused},
        Refusal{aspectsTrigger.c_str(), kRefused + 1}}) {
    for (const bool atTheEnd : {true, false}) {
      SCOPED_TRACE(std::string(refusal.trigger) + (atTheEnd ? ", raised by finish" : ", raised by a later add"));
      refusingTables(refusal.trigger);
      {
        auto store = open(true);
        for (int i = 0; i < kRefused; ++i) add(*store, event({{0, i, L"a", 1}}), 0.5f, &typicalEventVerdict);
        add(*store, event({{0, 99999, L"refused", 1}}), 0.5f, &typicalEventVerdict);
        if (atTheEnd) {
          EXPECT_THROW(store->finish(), ComError);
        } else {
          // Some add within 100 batches must throw the failure from behind; none of these later
          // events may be stored.
          EXPECT_THROW(
              for (int i = 0; i < 100 * static_cast<int>(ClassifiedEventsInJetDB::kWriteBatch); ++i)
                  add(*store, event({{0, 100000 + i, L"after", 1}}), 0.5f, &typicalEventVerdict),
              ComError);
        }
        // The failure stays in the store, so a flush after it throws again.
        EXPECT_THROW(store->flush(), ComError);
      }
      EXPECT_EQ(query(L"select * from [M_web]", {L"orvane_EventID"}).size(), refusal.mainRows);
      EXPECT_EQ(query(L"select * from [M_web_Aspects]", {L"orvane_EventID"}).size(), static_cast<std::size_t>(kRefused));
    }
  }
}

TEST_F(StoreFixture, AFailedStartNewSequenceLeavesNoHalfWrittenRow) {
  VariantRowSet rows;
  rows.insert({Variant(L"10.0.0.9"), Variant(std::int32_t{8080}), Variant(L"n"), Variant(std::int64_t{7})});
  STLBasedDataSource source(std::move(rows), sourceFields);
  const float tokens[1] = {3.0f};
  {
    auto store = open(false);
    // An unknown column makes startNewSequence throw. The event added next is then the only main
    // row, with src index 1 stored as 10.0.0.2.
    EXPECT_ANY_THROW(store->startNewSequence(source, {L"src", L"no such column"}, tokens, 1));
    add(*store, event({{1, 443, L"after", 2}}), 0.5f, &typicalEventVerdict);
  }
  const auto main = query(L"select * from [M_web]", {L"src", L"port", L"note"});
  ASSERT_EQ(main.size(), 1u);
  EXPECT_EQ(main[0][0].bstr(), L"10.0.0.2");
  EXPECT_EQ(main[0][2].bstr(), L"after");
}

// The raw columns of an event are matched by name, also when a later raw column set of
// another layout takes the place in memory of one that is gone.
TEST_F(StoreFixture, RawColumnsAreMatchedByNameWhateverSetTheEventCarries) {
  std::unique_ptr<ClassifiedEventsInJetDB> store;
  std::optional<RawColumnSet> eventColumns;
  auto addWith = [&](const std::vector<std::wstring>& names, const std::wstring& note, std::int64_t bytes) {
    std::vector<FieldType> types;
    for (const std::wstring& n : names) types.push_back(n == L"bytes" ? FieldType{20, 8, 19, 0, true} : FieldType::forText());
    // The old set is destroyed before the new one is built, so the new set may take its memory.
    eventColumns.reset();
    eventColumns.emplace(names, types);
    CompiledEvent e(2, eventColumns->size());
    EventRow row(2, eventColumns->size());
    row.values = {0.0f, 80.0f};
    for (std::int32_t j = 0; j < eventColumns->size(); ++j) {
      const std::wstring& name = eventColumns->column(j).name;
      row.rawValues[static_cast<std::size_t>(j)] = eventColumns->encodeValue(
          j, name == L"bytes" ? Variant(bytes) : name == L"note" ? Variant(note) : Variant(L"other"));
    }
    const float compiled[2] = {0.5f, 20.0f};
    e.appendRow(row, compiled);
    store->add(EventAccessor(e, statistics, &*eventColumns), 0.9f, &typicalEventVerdict, EventCoordinates{}, nullptr);
  };
  store = open(false);
  addWith({L"note", L"bytes"}, L"first", 1);
  // "aaa" sorts first, so note and bytes sit at other indexes than in the first set. The store
  // must still find them by name; aaa has no column in the table.
  addWith({L"note", L"bytes", L"aaa"}, L"second", 2);  // "aaa" comes first in the set
  store.reset();
  const auto main = query(L"select * from [M_web] order by orvane_EventID", {L"note", L"bytes"});
  ASSERT_EQ(main.size(), 2u);
  EXPECT_EQ(main[0][0].bstr(), L"first");
  EXPECT_EQ(main[1][0].bstr(), L"second");
  EXPECT_EQ(main[1][1].i8(), 2);
}

TEST(JetColumnType, HoldsEveryTypeOfSourceColumn) {
  struct Case {
    std::int32_t adoType, size;
    const wchar_t* expected;
  };
  // Wide text of up to 249 characters becomes varchar(250), and 250 or more becomes text. The
  // 64-bit codes 20 and 21 map to bigint.
  const Case cases[] = {{3, 4, L"int"},          {11, 2, L"int"},          {2, 2, L"int"},
                        {20, 8, L"bigint"},      {21, 8, L"bigint"},       {19, 4, L"bigint"},
                        {5, 8, L"float"},        {131, 19, L"float"},      {6, 8, L"currency"},
                        {7, 8, L"timestamp"},    {135, 16, L"timestamp"},  {202, 250, L"text"},
                        {202, 249, L"varchar(250)"}, {129, 10, L"varchar(250)"}, {203, 0, L"varchar(250)"},
                        {72, 16, L"text"},       {128, 10, L"text"}};
  for (const Case& c : cases) EXPECT_EQ(jetColumnType(c.adoType, c.size), c.expected) << c.adoType << " " << c.size;
}

TEST(NumberList, WritesEachNumberWithG) {
  const float values[] = {1.0f, 0.5f, 3.25f, 1234567.0f, -0.0001f};
  // Each value is written with six significant digits, so 1234567 becomes 1.23457e+06, and each is
  // followed by a space; a count of 0 gives an empty string.
  EXPECT_EQ(numberList(values, 5), L"1 0.5 3.25 1.23457e+06 -0.0001 ");
  EXPECT_EQ(numberList(values, 0), L"");
}

}  // namespace
}  // namespace orvane
