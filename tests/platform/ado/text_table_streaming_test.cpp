// A table of the text back end is its file read as a stream: listing its columns reads the head,
// every statement that scans it reads it once more, a record at a time, and answers as the same
// rows stored in a table would. What a scan meets past the head fails the statement, as itself.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "platform/ado/recordset.h"
#include "platform/ado/sqlite_backend.h"
#include "platform/ado/text_backend.h"
#include "platform/oleaut/com_error.h"
#include "platform/oleaut/conversion.h"
#include "platform/win32/interruption.h"
#include "platform/win32/text_line_bound.h"
#include "tests/platform/ado/ado_test_support.h"
#include "tests/platform/win32/data_read_seams.h"

namespace orvane::ado {
namespace {

constexpr std::uint64_t kHeadBytes = 256 * 1024;  // what describing a file may read: its first blocks

class TextTableStreaming : public testing::TempFolder {
 protected:
  std::wstring textString() const {
    return L"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + folder() + L";Extended Properties=\"text;HDR=Yes\"";
  }
  std::uint64_t sizeOf(const std::string& name) const { return std::filesystem::file_size(dir_ / name); }
};

// Listing a table's columns, on the data-source page among others, reads the head of its file,
// however long the file; a forward-only statement reads as far as its rows are read. Names
// from the file, quotes and SQL words in them included, stay names, of a file whose name is as
// odd.
TEST_F(TextTableStreaming, ListingColumnsReadsTheHeadAndNamesStayNames) {
  const std::string file = "odd \"name\"; [x.csv";
  const std::wstring table = L"odd \"name\"; [x#csv";
  std::string text = "\"a\"\" varchar, \"\"b\",c HIDDEN,\"d); CREATE TABLE e (f\",[g]\r\n";
  const int rows = 40000;
  for (int i = 0; i < rows; ++i)
    text += std::to_string(i) + ",host-" + std::to_string(i % 13) + ",2004-01-05 10:00:00," + std::to_string(i) + ".5\r\n";
  write(file, text);
  orvane::testing::CountedDataReads reads((dir_ / file).string());
  auto c = makeCom<Connection>();
  c->open(textString());

  const std::vector<ColumnInfo> columns = Catalog(c).columns(table);
  ASSERT_EQ(columns.size(), 4u);
  const std::vector<std::wstring> names{L"a\" varchar, \"b", L"c HIDDEN", L"d); CREATE TABLE e (f", L"[g]"};
  const std::vector<std::int32_t> types{adInteger, adVarWChar, adDate, adDouble};
  for (std::size_t i = 0; i < columns.size(); ++i) {
    EXPECT_EQ(columns[i].name, names[i]);
    EXPECT_EQ(columns[i].type, types[i]) << toUtf8(names[i]);
  }
  EXPECT_LT(reads.bytes(), kHeadBytes);

  auto rs = makeCom<Recordset>();
  rs->open(L"select * from [" + table + L"]", c, adOpenForwardOnly, adLockReadOnly);
  ASSERT_EQ(rs->fields().count(), 4);
  for (std::int32_t i = 0; i < 4; ++i) EXPECT_EQ(rs->fields().item(i)->name(), names[static_cast<std::size_t>(i)]);
  EXPECT_EQ(rs->value(L"c HIDDEN"), Variant(L"host-0"));
  EXPECT_LT(reads.bytes(), 2 * kHeadBytes);

  int read = 0;
  for (; !rs->eof(); rs->moveNext()) ++read;
  EXPECT_EQ(read, rows);
  EXPECT_GE(reads.bytes(), sizeOf(file));
  EXPECT_EQ(c->execute(L"select count(*) from [" + table + L"]")->value(0), Variant(std::int32_t{rows}));
  EXPECT_GE(reads.bytes(), 2 * sizeOf(file));
  // The tables' module is no table of its own: only the back end names a file to it.
  EXPECT_THROW(c->execute(L"select * from orvane_text_file"), ComError);
}

// Each statement reads the file as often as its plan scans the table (a TOP without ORDER BY
// stops at its last row), and answers as the same rows stored with the same declared types:
// text compares without case, numbers and dates as numbers (a whole day number as the integer
// a DATETIME column stores), blanks are NULL.
TEST_F(TextTableStreaming, StatementsAnswerAsOverAStoredTableAndReadTheFileOncePerScan) {
  std::string text = "Host,Port,At,Ratio,Note,Action\n";
  for (int i = 0; i < 20000; ++i) {
    const std::string day = std::to_string(1 + i % 28);
    text += std::string(i % 2 ? "HOST-" : "host-") + std::to_string(i % 13) + "," +
            (i % 5 ? std::to_string(i * 7 % 3000) : "") + "," +
            (i % 3 ? "2004-01-" + std::string(day.size() < 2 ? "0" : "") + day + " 1" + std::to_string(i % 10) + ":00:00"
                   : "1/" + day + "/2004") +
            "," + (i % 4 ? std::to_string(i % 100) + ".25" : std::to_string(i % 50)) + "," +
            (i % 6 ? "\"rule " + std::to_string(i % 40) + ", x\"" : "") + "," + (i % 7 ? "accept" : "Drop") + "\n";
  }
  write("t.csv", text);
  const std::uint64_t size = sizeOf("t.csv");

  std::unique_ptr<Backend> streamed = openTextBackend(folder(), true);
  std::unique_ptr<SqliteBackend> stored = SqliteBackend::openMemory();
  const std::vector<ColumnInfo> columns = streamed->tableColumns(L"t#csv");
  stored->createTable(L"t#csv", columns);
  {
    auto all = streamed->execute(L"select * from [t#csv]", {}, nullptr);
    stored->executeForEach(L"INSERT INTO \"t#csv\" VALUES (?, ?, ?, ?, ?, ?)",
                           [&](std::vector<Variant>& row) { return all->next(row); });
  }

  const struct {
    const wchar_t* sql;
    int scans;  // whole reads of the file; 0: only its head
  } queries[] = {
      {L"select * from [t#csv] where Host = 'host-3'", 1},
      {L"select Host, Port from [t#csv] where Port > '2900' order by Port desc, Host", 1},
      {L"select top 7 * from [t#csv]", 0},
      {L"select top 7 Host, Ratio from [t#csv] order by Ratio desc, At, rowid", 1},
      {L"select * from [t#csv] where At >= #1/3/2004# and At < #1/4/2004# order by At, rowid", 1},
      {L"select count(*), count(Port), min(At), max(At), sum(Ratio) from [t#csv]", 1},
      {L"select Host, count(*) from [t#csv] group by Host order by 2 desc, 1", 1},
      {L"select * from [t#csv] where Note like '%rule 1_,%'", 1},
      {L"select distinct Action from [t#csv] order by Action", 1},
      {L"select Host, Note from [t#csv] where Note is null and Port is not null order by Host desc, rowid", 1},
      {L"select * from [t#csv] where Port in (select Port from [t#csv] where Action = 'DROP' and Ratio < 3)", 2},
      {L"select rowid, typeof(At), typeof(Port), typeof(Ratio), typeof(Host), At + 0 from [t#csv] where rowid <= 4",
       1},
  };
  orvane::testing::CountedDataReads reads((dir_ / "t.csv").string());
  for (const auto& q : queries) {
    SCOPED_TRACE(toUtf8(q.sql));
    const std::uint64_t before = reads.bytes();
    const std::vector<std::string> answer = testing::rowTexts(*streamed->execute(q.sql, {}, nullptr));
    const std::uint64_t read = reads.bytes() - before;
    EXPECT_EQ(answer, testing::rowTexts(*stored->execute(q.sql, {}, nullptr)));
    EXPECT_FALSE(answer.empty());
    if (q.scans == 0) {
      EXPECT_LT(read, kHeadBytes);
    } else {
      EXPECT_GE(read, q.scans * size);
      EXPECT_LT(read, q.scans * size + kHeadBytes);
    }
  }
}

// A file whose head reads well but whose later record cannot be read, or a Stop during the scan:
// its columns are listed, and every statement that reaches the record fails with that error (its
// code, its source, the file and the line named), also after rows were read; no count or row set
// is taken from the part before it.
TEST_F(TextTableStreaming, AScanThatFailsPastTheHeadFailsItsStatementWithItsOwnError) {
  std::string head = "n,note\n";
  for (int i = 0; i < 30000; ++i) head += std::to_string(i) + ",fine\n";
  const struct {
    const char* what;
    std::string tail;
    std::wstring phrase;
    HRESULT hr;
    bool stop;
  } cases[] = {
      {"a quote never closed", "30000,\"open\n30001,x\n",
       L"is not closed at the end of the file '" + path("t.csv") + L"': it opens on line 30002", adErrProviderFailed,
       false},
      {"a line over the bound", "30000," + std::string(kLongestTextLine + 10, 'x') + "\n",
       L"Line 30002 of '" + path("t.csv") + L"' is longer than", adErrProviderFailed, false},
      {"a stop", "", L"stopped", E_ABORT, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    write("t.csv", head + c.tail);
    auto connection = makeCom<Connection>();
    connection->open(textString());
    EXPECT_EQ(Catalog(connection).columns(L"t#csv").size(), 2u);

    const auto failure = [&](const std::function<void()>& statement) {
      // The stop is asked for once the head has been read.
      orvane::testing::CountedStop stop(c.stop ? 4 : 1 << 30);
      const InterruptionScope scope(&orvane::testing::CountedStop::check, &stop);
      try {
        statement();
      } catch (const ComError& e) {
        return e;
      }
      return ComError(S_OK, L"no error");
    };
    const auto expectTheError = [&](const ComError& e) {
      EXPECT_EQ(e.hr(), c.hr) << toUtf8(e.description());
      EXPECT_NE(e.description().find(c.phrase), std::wstring::npos) << toUtf8(e.description());
      if (!c.stop) {
        EXPECT_EQ(e.source(), kTextErrorSource);
      }
    };
    expectTheError(failure([&] { connection->execute(L"select count(*) from [t#csv]"); }));
    expectTheError(failure([&] {
      auto rs = makeCom<Recordset>();
      rs->open(L"select * from [t#csv] order by n desc", connection, adOpenStatic, adLockReadOnly);
    }));
    int rowsRead = 0;
    expectTheError(failure([&] {
      auto rs = makeCom<Recordset>();
      rs->open(L"select * from [t#csv]", connection, adOpenForwardOnly, adLockReadOnly);
      for (; !rs->eof(); rs->moveNext()) ++rowsRead;
    }));
    EXPECT_GT(rowsRead, 0);
    EXPECT_LE(rowsRead, 30000);
  }
}

}  // namespace
}  // namespace orvane::ado
