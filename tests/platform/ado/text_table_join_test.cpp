// A statement that looks a text table up again and again (the inner table of a join, a correlated
// subquery, an IN list) answers from an index of the looked-up column: the plan names it, the
// inner file is read about once or twice instead of once for each outer row, one index serves
// every cursor of the statement on the file, and the rows are those of the same join over stored
// tables, whatever the values' case, blanks, types and affinities. A file beyond the index's
// bound of memory is indexed in temporary files; where those cannot be written it has no
// index: each lookup reads it, and the rows are the same.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "platform/ado/recordset.h"
#include "platform/ado/sqlite_backend.h"
#include "platform/ado/text_backend.h"
#include "platform/ado/text_table_index.h"
#include "platform/oleaut/com_error.h"
#include "platform/oleaut/conversion.h"
#include "platform/win32/interruption.h"
#include "tests/platform/ado/ado_test_support.h"
#include "tests/platform/ado/text_table_test_support.h"
#include "tests/platform/win32/data_read_seams.h"

namespace orvane::ado {
namespace {

using testing::LoweredIndexBound;
using testing::sortedRowTexts;

class TextTableJoin : public testing::TextTablesAndStoredCopies {};

// While it lives, temporary files are made in folder (TMPDIR).
class TemporaryFilesIn {
 public:
  explicit TemporaryFilesIn(const std::string& folder) {
    if (const char* old = std::getenv("TMPDIR")) previous_ = old;
    ::setenv("TMPDIR", folder.c_str(), 1);
  }
  ~TemporaryFilesIn() {
    if (previous_)
      ::setenv("TMPDIR", previous_->c_str(), 1);
    else
      ::unsetenv("TMPDIR");
  }
  TemporaryFilesIn(const TemporaryFilesIn&) = delete;
  TemporaryFilesIn& operator=(const TemporaryFilesIn&) = delete;

 private:
  std::optional<std::string> previous_;
};

// Values that compare equal only by a rule of SQLite's: case (NOCASE), trailing blanks (RTRIM),
// a text that is a number against a number column, a whole day against a date, blanks (NULL,
// which equals nothing), and keys that repeat.
std::string joinLeftFile() {
  std::string text = "Host,Port,Code,At\n";
  const char* const hosts[] = {"host-1", "HOST-1", "Host-2 ", "host-2", "", "host-3", "h\xC3\xA9te"};
  const char* const codes[] = {"05", "5", "5.0", " 7", "x", "7e0", "", "0x10", "-0", "12345678901234567890"};
  for (int i = 0; i < 300; ++i)
    text += std::string(hosts[i % 7]) + "," + (i % 11 == 0 ? "" : std::to_string(i % 23)) + "," + codes[i % 10] + "," +
            (i % 3 ? "2004-01-0" + std::to_string(1 + i % 5) : "1/" + std::to_string(1 + i % 4) + "/2004 00:00") + "\n";
  return text;
}

std::string joinRightFile() {
  std::string text = "Host,Port,Code,At,Label\n";
  const char* const hosts[] = {"HOST-1", "host-2", "host-2  ", "H\xC3\x89TE", "nobody", ""};
  const char* const codes[] = {"5", "7", "16", "0", "1.2345678901234567e19", ""};
  for (int i = 0; i < 200; ++i)
    text += std::string(hosts[i % 6]) + "," + std::to_string(i % 29) + "," + codes[i % 6] + ",2004-01-0" +
            std::to_string(1 + i % 6) + "," + (i % 4 ? "x" : "y") + "\n";
  return text;
}

// Statements that look [a#csv] and [b#csv] up by equality, in every way SQLite does.
const wchar_t* const kLookingUpJoins[] = {
    L"select a.rowid, b.rowid from [a#csv] a join [b#csv] b on a.Host = b.Host",
    L"select a.rowid, b.rowid from [a#csv] a cross join [b#csv] b where b.Port = a.Port",
    L"select a.rowid, b.rowid from [a#csv] a cross join [b#csv] b where b.Code = a.Code",
    L"select a.rowid, b.rowid from [b#csv] b cross join [a#csv] a where a.Code = b.Code",
    L"select a.rowid, b.rowid from [a#csv] a cross join [b#csv] b where b.Host = a.Host collate rtrim",
    L"select a.rowid, b.rowid from [a#csv] a cross join [b#csv] b where b.At = a.At and b.Port = a.Port",
    L"select a.rowid, b.Label from [a#csv] a left join [b#csv] b on b.Port = a.Port where b.rowid is null",
    L"select * from [a#csv] where Port in (select Port from [b#csv] where Label = 'y')",
    L"select a.rowid, (select count(*) from [b#csv] b where b.Host = a.Host) from [a#csv] a",
    L"select x.rowid, y.rowid from [a#csv] x cross join [a#csv] y where y.Code = x.Code",
};

TEST_F(TextTableJoin, JoinsUseTheIndexAndAnswerAsOverStoredTables) {
  write("a.csv", joinLeftFile());
  write("b.csv", joinRightFile());
  storeCopies({L"a#csv", L"b#csv"});
  for (const wchar_t* sql : kLookingUpJoins) {
    SCOPED_TRACE(toUtf8(sql));
    const std::vector<std::string> rows = sortedRowTexts(*streamed->execute(sql, {}, nullptr));
    EXPECT_EQ(rows, sortedRowTexts(*stored->execute(sql, {}, nullptr)));
    EXPECT_FALSE(rows.empty());
    EXPECT_NE(planOf(sql).find(L"VIRTUAL TABLE INDEX"), std::wstring::npos) << toUtf8(planOf(sql));
  }
  EXPECT_NE(planOf(kLookingUpJoins[0]).find(L"Host=?"), std::wstring::npos) << toUtf8(planOf(kLookingUpJoins[0]));
}

// The inner file of a join is read whole about twice (the first lookup, the index), then only
// the records found, not once for each row of the outer one.
TEST_F(TextTableJoin, TheInnerFileIsReadOnceNotOnceForEachOuterRow) {
  std::string outer = "Key\n", inner = "Key,Value\n";
  for (int i = 0; i < 2000; ++i) {
    outer += "k" + std::to_string(i * 7 % 2000) + "\n";
    inner += "k" + std::to_string(i) + ",v" + std::to_string(i) + "\n";
  }
  write("outer.csv", outer);
  write("inner.csv", inner);
  const std::uint64_t size = std::filesystem::file_size(dir_ / "inner.csv");
  std::unique_ptr<Backend> text = openTextBackend(folder(), true);
  text->tableColumns(L"inner#csv");
  orvane::testing::CountedDataReads reads((dir_ / "inner.csv").string());
  const std::vector<std::string> rows = sortedRowTexts(*text->execute(
      L"select o.Key, i.Value from [outer#csv] o cross join [inner#csv] i where i.Key = o.Key", {}, nullptr));
  EXPECT_EQ(rows.size(), 2000u);
  EXPECT_LE(reads.bytes(), 3 * size);
}

// A file with more records than an index may hold in memory is indexed in temporary files, and
// the statement answers as over stored tables, whichever files are beyond the bound (b's 200
// records, a's 300, both). Where no temporary file can be made the file has no index: every
// lookup reads it whole, as a scan, and hands on only the records whose key may match.
TEST_F(TextTableJoin, JoinsOnFilesBeyondTheIndexBound) {
  write("a.csv", joinLeftFile());
  write("b.csv", joinRightFile());
  storeCopies({L"a#csv", L"b#csv"});
  for (const std::size_t most : {std::size_t{250}, std::size_t{150}, std::size_t{1}}) {
    const LoweredIndexBound bound(most);
    for (const wchar_t* sql : kLookingUpJoins) {
      SCOPED_TRACE(std::to_string(most) + " records: " + toUtf8(sql));
      const std::vector<std::string> rows = sortedRowTexts(*streamed->execute(sql, {}, nullptr));
      EXPECT_EQ(rows, sortedRowTexts(*stored->execute(sql, {}, nullptr)));
      EXPECT_FALSE(rows.empty());
    }
  }

  // An outer table SQLite may not choose, and no temporary folder to keep an index beyond the
  // bound in: each of its rows reads the long file whole (an index would have read it twice
  // and then the records found), and no index of more records than the bound is made on the
  // way.
  write("three.csv", "Key\n1\n2\n3\n");
  std::string big = "Key,Value\n";
  for (int i = 0; i < 20000; ++i) big += std::to_string(i % 7) + ",v" + std::to_string(i) + "\n";
  write("big.csv", big);
  const std::uint64_t size = std::filesystem::file_size(dir_ / "big.csv");
  const LoweredIndexBound bound(1000);
  const TemporaryFilesIn nowhere((dir_ / "no such folder").string());
  const wchar_t* const join =
      L"select t.Key, count(*), min(b.rowid), max(b.Value) from [three#csv] t cross join [big#csv] b "
      L"where b.Key = t.Key group by t.Key";
  {
    orvane::testing::CountedDataReads reads((dir_ / "big.csv").string());
    EXPECT_EQ(sortedRowTexts(*streamed->execute(join, {}, nullptr)),
              (std::vector<std::string>{"3:1|3:2857|3:2|8:v9997|", "3:2|3:2857|3:3|8:v9998|", "3:3|3:2857|3:4|8:v9999|"}));
    EXPECT_GE(reads.bytes(), 3 * size);
  }
  std::vector<Variant> row;
  ASSERT_TRUE(streamed->execute(L"select count(*) from [big#csv] where Key = 1", {}, nullptr)->next(row));
  EXPECT_EQ(toText(row[0]), L"2857");

  // Such a lookup hears the run's Stop as every reading does: one asked for while the second of
  // fifty lookups reads the file ends the statement there.
  std::string fifty = "Key\n";
  for (int i = 0; i < 50; ++i) fifty += std::to_string(i % 7) + "\n";
  write("fifty.csv", fifty);
  orvane::testing::CountedDataReads reads((dir_ / "big.csv").string());
  struct StopPastBytes {
    const orvane::testing::CountedDataReads* reads;
    std::uint64_t bytes;
    static bool check(const void* self) noexcept {
      const auto* stop = static_cast<const StopPastBytes*>(self);
      return stop->reads->bytes() > stop->bytes;
    }
  };
  const StopPastBytes stop{&reads, size + size / 2};
  const InterruptionScope scope(&StopPastBytes::check, &stop);
  try {
    sortedRowTexts(*streamed->execute(
        L"select count(*) from [fifty#csv] f cross join [big#csv] b where b.Key = f.Key", {}, nullptr));
    ADD_FAILURE() << "not stopped";
  } catch (const ComError& e) {
    EXPECT_EQ(e.hr(), E_ABORT) << toUtf8(e.description());
  }
  EXPECT_LT(reads.bytes(), 3 * size);
}

// What a plan says of one table: its line of EXPLAIN QUERY PLAN ("SCAN s VIRTUAL TABLE INDEX
// 1:Key=?" for a lookup).
std::wstring planLineOf(const std::wstring& plan, const std::wstring& alias) {
  const std::size_t at = plan.find(L"SCAN " + alias + L" ");
  return at == std::wstring::npos ? L"" : plan.substr(at, plan.find(L'\n', at) - at);
}

// A file whose size allows more records than an index may hold is priced as one: where SQLite
// chooses the order it is read once, as the outer table, not once for each row of a short table
// looked up in it, also when its short records make it look small. Once a reading has counted
// a file's records and found them within the bound, it is looked up again; and a join of such a
// file with itself still uses the index.
TEST_F(TextTableJoin, AFileThatMayBeBeyondTheBoundIsPlannedAsTheOuterTable) {
  const LoweredIndexBound bound(3000);
  write("three.csv", "Key\nk10\nk11\nk12\n");
  std::string shortRecords = "Key\n", within = "Key\n";
  for (int i = 0; i < 20000; ++i) shortRecords += "k" + std::to_string(10 + i % 90) + "\n";
  for (int i = 0; i < 2000; ++i) within += "k" + std::to_string(10 + i) + "\n";
  write("short.csv", shortRecords);  // 20 000 records of 4 bytes: beyond the bound
  write("within.csv", within);       // 2 000 records of about 6 bytes: within, though its size allows 5 900
  const std::uint64_t shortSize = std::filesystem::file_size(dir_ / "short.csv");
  streamed = openTextBackend(folder(), true);

  const std::wstring shortJoin = L"select count(*) from [three#csv] t join [short#csv] s on s.Key = t.Key";
  EXPECT_EQ(planLineOf(planOf(shortJoin), L"s").find(L"=?"), std::wstring::npos) << toUtf8(planOf(shortJoin));
  {
    orvane::testing::CountedDataReads reads((dir_ / "short.csv").string());
    EXPECT_EQ(sortedRowTexts(*streamed->execute(shortJoin, {}, nullptr)), (std::vector<std::string>{"3:669|"}));
    EXPECT_LE(reads.bytes(), shortSize + shortSize / 2);
  }

  const std::wstring withinJoin = L"select count(*) from [three#csv] t join [within#csv] w on w.Key = t.Key";
  EXPECT_EQ(planLineOf(planOf(withinJoin), L"w").find(L"=?"), std::wstring::npos) << toUtf8(planOf(withinJoin));
  const std::wstring selfJoin = L"select count(*) from [within#csv] x join [within#csv] y on y.Key = x.Key";
  EXPECT_NE(planOf(selfJoin).find(L"Key=?"), std::wstring::npos) << toUtf8(planOf(selfJoin));
  EXPECT_EQ(sortedRowTexts(*streamed->execute(selfJoin, {}, nullptr)), (std::vector<std::string>{"3:2000|"}));
  // The self-join read the file to its end: its 2 000 records are known now.
  EXPECT_NE(planLineOf(planOf(withinJoin), L"w").find(L"Key=?"), std::wstring::npos) << toUtf8(planOf(withinJoin));
  EXPECT_EQ(sortedRowTexts(*streamed->execute(withinJoin, {}, nullptr)), (std::vector<std::string>{"3:3|"}));
}

// A file of keys k0..k<keys - 1>, each on records / keys records, with a value each.
std::string keyedFile(int records, int keys) {
  std::string text = "Key,Value\n";
  for (int i = 0; i < records; ++i) text += "k" + std::to_string(i % keys) + ",v" + std::to_string(i) + "\n";
  return text;
}

// A statement run whole: its rows, the bytes it read of one file, the indexes it made.
struct StatementCost {
  std::vector<std::string> rows;
  std::uint64_t bytesRead = 0;
  std::uint64_t indexesMade = 0;
};

StatementCost costOf(Backend& text, const std::wstring& sql, const std::filesystem::path& file) {
  orvane::testing::CountedDataReads reads(file.string());
  const std::uint64_t indexes = textTableIndexesMade();
  StatementCost cost;
  cost.rows = sortedRowTexts(*text.execute(sql, {}, nullptr));
  cost.bytesRead = reads.bytes();
  cost.indexesMade = textTableIndexesMade() - indexes;
  return cost;
}

// A correlated subquery opens a cursor of the inner table for each outer row: the cursors share
// the statement's one index of the looked-up column, so the inner file is read about once (its
// first lookup, indexed in passing, or a first lookup cut short and the index's reading), not
// once for each of the 400 outer rows, and the rows are those over stored tables.
TEST_F(TextTableJoin, CorrelatedSubqueriesIndexTheInnerFileOnce) {
  std::string outer = "Key,Name\n";
  for (int i = 0; i < 400; ++i) outer += "k" + std::to_string(i * 7 % 2500) + ",n" + std::to_string(i) + "\n";
  write("outer.csv", outer);
  write("inner.csv", keyedFile(2000, 1000));
  storeCopies({L"outer#csv", L"inner#csv"});
  const std::uint64_t size = std::filesystem::file_size(dir_ / "inner.csv");
  const wchar_t* const statements[] = {
      L"select o.Name, (select count(*) from [inner#csv] i where i.Key = o.Key) from [outer#csv] o",
      L"select o.Name from [outer#csv] o where exists (select 1 from [inner#csv] i where i.Key = o.Key)",
      L"select o.Name from [outer#csv] o where 'v1000' in (select i.Value from [inner#csv] i where i.Key = o.Key)",
  };
  for (const wchar_t* sql : statements) {
    SCOPED_TRACE(toUtf8(sql));
    EXPECT_NE(planOf(sql).find(L"Key=?"), std::wstring::npos) << toUtf8(planOf(sql));
    const StatementCost cost = costOf(*streamed, sql, dir_ / "inner.csv");
    EXPECT_EQ(cost.rows, sortedRowTexts(*stored->execute(sql, {}, nullptr)));
    EXPECT_FALSE(cost.rows.empty());
    EXPECT_LE(cost.bytesRead, 2 * size + size / 2);
    EXPECT_EQ(cost.indexesMade, 1u);
  }
}

// A self-join under four aliases looks the file up through three cursors: one index serves them.
TEST_F(TextTableJoin, ASelfJoinUnderFourAliasesMakesOneIndex) {
  write("p.csv", keyedFile(3000, 1000));
  storeCopies({L"p#csv"});
  const wchar_t* const sql =
      L"select count(*), sum(d.rowid) from [p#csv] a cross join [p#csv] b cross join [p#csv] c cross join [p#csv] d "
      L"where b.Key = a.Key and c.Key = b.Key and d.Key = c.Key";
  const StatementCost cost = costOf(*streamed, sql, dir_ / "p.csv");
  EXPECT_EQ(cost.rows, sortedRowTexts(*stored->execute(sql, {}, nullptr)));
  EXPECT_EQ(cost.rows, (std::vector<std::string>{"3:81000|3:121540500|"}));
  EXPECT_EQ(cost.indexesMade, 1u);
}

// A file beyond the index's bound of memory is indexed all the same, its entries in temporary
// files that have no name: a LEFT join into it and a correlated subquery read it about twice
// (the first lookup, the index), not once for each of the 20 outer rows, and answer as over
// stored tables; the temporary folder holds nothing, during the statement or after it.
TEST_F(TextTableJoin, AFileBeyondTheBoundIsIndexedInTemporaryFiles) {
  std::string twenty = "Key\n";
  for (int i = 0; i < 20; ++i) twenty += "k" + std::to_string(i * 37 % 1000) + "\n";
  write("twenty.csv", twenty);
  write("big.csv", keyedFile(20000, 1000));
  storeCopies({L"twenty#csv", L"big#csv"});
  const std::uint64_t size = std::filesystem::file_size(dir_ / "big.csv");
  const std::filesystem::path temporary = dir_ / "temporary";
  std::filesystem::create_directory(temporary);
  const TemporaryFilesIn inFolder(temporary.string());
  const LoweredIndexBound bound(1000);
  const wchar_t* const statements[] = {
      L"select t.Key, count(b.rowid), max(b.Value) from [twenty#csv] t left join [big#csv] b on b.Key = t.Key "
      L"group by t.Key",
      L"select t.Key, (select max(b.rowid) from [big#csv] b where b.Key = t.Key) from [twenty#csv] t",
  };
  for (const wchar_t* sql : statements) {
    SCOPED_TRACE(toUtf8(sql));
    orvane::testing::CountedDataReads reads((dir_ / "big.csv").string());
    const std::uint64_t indexes = textTableIndexesMade();
    const std::unique_ptr<RowCursor> rows = streamed->execute(sql, {}, nullptr);
    std::vector<std::string> texts = sortedRowTexts(*rows);
    EXPECT_EQ(texts, sortedRowTexts(*stored->execute(sql, {}, nullptr)));
    EXPECT_EQ(texts.size(), 20u);
    EXPECT_LE(reads.bytes(), 2 * size + size / 4);
    EXPECT_EQ(textTableIndexesMade() - indexes, 1u);
    EXPECT_TRUE(std::filesystem::is_empty(temporary)) << "while the statement's rows are open";
  }
  EXPECT_TRUE(std::filesystem::is_empty(temporary));
}

// A lookup into a file beyond the bound, keyed on a column of two values, finds 10 000 records
// for each outer row; it hands them on as it reads them from the temporary files, a few entries
// of each key at a time, so that what it holds does not grow with the records it finds. The
// rows are those over stored tables.
TEST_F(TextTableJoin, ALookupBeyondTheBoundHoldsAFewOfTheRecordsItFinds) {
  write("two.csv", "Key\nk0\nk1\nk2\n");
  write("big.csv", keyedFile(20000, 2));
  storeCopies({L"two#csv", L"big#csv"});
  const LoweredIndexBound bound(1000);
  const wchar_t* const statements[] = {
      L"select t.Key, count(b.rowid), max(b.Value) from [two#csv] t left join [big#csv] b on b.Key = t.Key "
      L"group by t.Key",
      L"select t.Key, (select count(*) from [big#csv] b where b.Key = t.Key) from [two#csv] t",
  };
  for (const wchar_t* sql : statements) {
    SCOPED_TRACE(toUtf8(sql));
    const std::uint64_t indexes = textTableIndexesMade();
    resetMostTextLookupEntriesHeld();
    const std::vector<std::string> rows = sortedRowTexts(*streamed->execute(sql, {}, nullptr));
    EXPECT_EQ(rows, sortedRowTexts(*stored->execute(sql, {}, nullptr)));
    EXPECT_GE(textTableIndexesMade() - indexes, 1u);
    EXPECT_GT(mostTextLookupEntriesHeld(), 0u) << "the lookups read the temporary files";
    EXPECT_LE(mostTextLookupEntriesHeld(), TextIndexMatches::kMostMatchesHeld);
  }
}

// A temporary folder without room for a spill and its reserve is left as it is: the file gets no
// index (each lookup reads it), the answers stay those over stored tables, and a folder with the
// room takes the spill.
TEST_F(TextTableJoin, ASpillThatDoesNotFitLeavesTheTemporaryFolderAlone) {
  write("twenty.csv", "Key\nk1\nk2\nk3\nk500\n");
  write("big.csv", keyedFile(20000, 1000));
  storeCopies({L"twenty#csv", L"big#csv"});
  const LoweredIndexBound bound(1000);
  const wchar_t* const sql =
      L"select t.Key, count(b.rowid) from [twenty#csv] t left join [big#csv] b on b.Key = t.Key group by t.Key";
  const std::uint64_t spill = 2 * 20000 * sizeof(TextIndexEntry);
  const struct {
    const char* name;
    TemporarySpace space;
    bool indexed;
  } cases[] = {
      {"room for the spill and the reserve", {1024 * 1024 * 1024, 2048ull * 1024 * 1024}, true},
      {"room for the spill but not the reserve", {spill + 1024, 1024 * 1024 * 1024}, false},
      {"no room at all", {0, 1024 * 1024 * 1024}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    replaceTemporarySpace(c.space);
    const std::uint64_t indexes = textTableIndexesMade();
    const std::vector<std::string> rows = sortedRowTexts(*streamed->execute(sql, {}, nullptr));
    replaceTemporarySpace(std::nullopt);
    EXPECT_EQ(rows, sortedRowTexts(*stored->execute(sql, {}, nullptr)));
    EXPECT_EQ(textTableIndexesMade() - indexes, c.indexed ? 1u : 0u);
  }
}

// A file that grows beyond the bound between two statements of one connection is planned from
// its size again, not from the count an earlier reading took: SQLite reads it once as the outer
// table rather than looking it up for each row of the other.
TEST_F(TextTableJoin, AFileGrownBeyondTheBoundBetweenStatementsIsPlannedAsSuch) {
  const LoweredIndexBound bound(3000);
  write("three.csv", "Key\nk10\nk11\nk12\n");
  std::string within = "Key\n";
  for (int i = 0; i < 2000; ++i) within += "k" + std::to_string(10 + i) + "\n";
  write("within.csv", within);
  streamed = openTextBackend(folder(), true);
  const std::wstring join = L"select count(*) from [three#csv] t join [within#csv] w on w.Key = t.Key";
  EXPECT_EQ(sortedRowTexts(*streamed->execute(L"select count(*) from [within#csv]", {}, nullptr)),
            (std::vector<std::string>{"3:2000|"}));
  EXPECT_NE(planLineOf(planOf(join), L"w").find(L"Key=?"), std::wstring::npos) << toUtf8(planOf(join));

  std::string grown;
  for (int i = 0; i < 20000; ++i) grown += "k" + std::to_string(10 + i % 90) + "\n";
  std::ofstream(dir_ / "within.csv", std::ios::binary | std::ios::app) << grown;
  EXPECT_EQ(planLineOf(planOf(join), L"w").find(L"=?"), std::wstring::npos) << toUtf8(planOf(join));
  const std::uint64_t size = std::filesystem::file_size(dir_ / "within.csv");
  orvane::testing::CountedDataReads reads((dir_ / "within.csv").string());
  EXPECT_EQ(sortedRowTexts(*streamed->execute(join, {}, nullptr)), (std::vector<std::string>{"3:672|"}));
  EXPECT_LE(reads.bytes(), size + size / 2);
}

}  // namespace
}  // namespace orvane::ado
