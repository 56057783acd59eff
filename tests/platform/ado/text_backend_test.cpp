#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "platform/ado/recordset.h"
#include "platform/ado/text_backend.h"
#include "platform/ado/text_table_file.h"
#include "platform/oleaut/com_error.h"
#include "platform/oleaut/conversion.h"
#include "platform/oleaut/utf8.h"
#include "tests/platform/ado/ado_test_support.h"
#include "tests/support/scoped_locale.h"

namespace orvane::ado {
namespace {

class TextBackendTest : public testing::TempFolder {
 protected:
  std::wstring textString(bool headers) const {
    return L"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + folder() +
           L";Extended Properties=\"text;HDR=" + (headers ? L"Yes" : L"No") + L";FMT=Delimited\"";
  }
  ComPtr<Recordset> open(const std::wstring& sql, bool headers = true) {
    auto rs = makeCom<Recordset>();
    rs->open(sql, textString(headers), adOpenStatic, adLockReadOnly);
    return rs;
  }
};

TEST_F(TextBackendTest, ReadsQuotedCsvFieldsAndGuessesTypes) {
  write("events.csv",
        "Src IP,port,when,ratio,note\r\n"
        "10.0.0.1,80,2004-01-05 10:00:00,0.5,\"a, b\"\r\n"
        "10.0.0.2,443,1/6/2004,1,\"say \"\"hi\"\"\nnext line\"\r\n"
        "10.0.0.3,,1/7/2004,2.25,\r\n");
  auto rs = open(L"select * from [events#csv] order by port");
  EXPECT_EQ(rs->recordCount(), 3);
  Fields& f = rs->fields();
  EXPECT_EQ(f.item(L"Src IP")->type(), adVarWChar);
  EXPECT_EQ(f.item(L"port")->type(), adInteger);
  EXPECT_EQ(f.item(L"when")->type(), adDate);
  EXPECT_EQ(f.item(L"ratio")->type(), adDouble);
  EXPECT_TRUE(rs->value(L"port").isNull());  // NULL sorts first
  EXPECT_TRUE(rs->value(L"note").isNull());
  rs->moveNext();
  EXPECT_EQ(rs->value(L"note"), Variant(L"a, b"));
  EXPECT_EQ(rs->value(L"when"), Variant::fromDate(37991.0 + 10.0 / 24));
  rs->moveNext();
  EXPECT_EQ(rs->value(L"note"), Variant(L"say \"hi\"\nnext line"));
  EXPECT_EQ(rs->value(L"port"), Variant(std::int32_t{443}));
}

TEST_F(TextBackendTest, SchemaIniDecidesNamesTypesAndDelimiter) {
  write("Schema.ini",
        "[other.txt]\nColNameHeader=True\n\n"
        "[data.txt]\nColNameHeader=False\nFormat=Delimited(;)\nMaxScanRows=100\n"
        "Col1=\"Source IP\" text\nCol2=bytes long\nCol3=at DateTime\n");
  write("data.txt", "1.2.3.4;100;1/5/2004\n5.6.7.8;x;bad\n");
  auto rs = open(L"select * from data#txt");
  ASSERT_EQ(rs->fields().count(), 3);
  EXPECT_EQ(rs->fields().item(0)->name(), L"Source IP");
  EXPECT_EQ(rs->fields().item(1)->type(), adInteger);
  EXPECT_EQ(rs->value(L"bytes"), Variant(std::int32_t{100}));
  rs->moveNext();
  EXPECT_TRUE(rs->value(L"bytes").isNull());  // not a number in a long column
  EXPECT_TRUE(rs->value(L"at").isNull());
}

// Files exported on Windows often begin with a UTF-8 byte-order mark; it belongs to no name,
// no field and no Schema.ini section.
TEST_F(TextBackendTest, ByteOrderMarksAtTheStartOfFilesAreSkipped) {
  write("bom.csv", "\xEF\xBB\xBF\"Date\",\"Action\"\r\n\"1/5/2004\",\"accept\"\r\n");
  auto csv = open(L"select * from [bom#csv]");
  ASSERT_EQ(csv->fields().count(), 2);
  EXPECT_EQ(csv->fields().item(0)->name(), L"Date");
  EXPECT_EQ(csv->value(L"Action"), Variant(L"accept"));

  write("Schema.ini", "\xEF\xBB\xBF[semi.txt]\nColNameHeader=False\nFormat=Delimited(;)\nCol1=host text\nCol2=n long\n");
  write("semi.txt", "\xEF\xBB\xBF" "a;1\nb;2\n");
  auto semi = open(L"select * from [semi#txt]", false);
  ASSERT_EQ(semi->fields().count(), 2);
  EXPECT_EQ(semi->fields().item(0)->name(), L"host");
  EXPECT_EQ(semi->value(L"host"), Variant(L"a"));
  EXPECT_EQ(semi->value(L"n"), Variant(std::int32_t{1}));

  write("w3c.log", "\xEF\xBB\xBF#Software: x\n#Fields: date c-ip\n2004-01-05 10.0.0.1\n");
  auto w3c = open(L"select * from [w3c#log]");
  ASSERT_EQ(w3c->fields().count(), 2);
  EXPECT_EQ(w3c->value(L"c-ip"), Variant(L"10.0.0.1"));
}

// A German or Turkish user's process (the console takes the locale from the environment) reads
// a text table as the C locale does: numbers with their point, and Schema.ini keys and column
// names compared without the Turkish dotless i.
TEST_F(TextBackendTest, NumbersAndNamesReadTheSameUnderEveryLocale) {
  const std::string rows = "1,1.5,x\n2,2.25,y\n3,3,z\n";
  write("guessed.csv", "id,v,t\n" + rows);
  write("digits.csv", "ID,V,T\n" + rows);
  write("comma.txt", "1;1,5\n2;2,25\n3;3\n");
  write("Schema.ini",
        "[DIGITS.CSV]\nCOLNAMEHEADER=TRUE\nCOL1=ID INTEGER\nCOL2=V DOUBLE\nCOL3=T TEXT\n"
        "[COMMA.TXT]\nCOLNAMEHEADER=FALSE\nFORMAT=DELIMITED(;)\nDECIMALSYMBOL=,\nCOL1=ID LONG\nCOL2=V DOUBLE\n");
  const wchar_t* const tables[] = {L"guessed#csv", L"digits#csv", L"comma#txt"};
  const auto missing = orvane::testing::underEachTestLocale([&](const char* locale) {
    for (const wchar_t* table : tables) {
      SCOPED_TRACE(std::string(locale) + " " + toUtf8(table));
      auto all = open(std::wstring(L"select * from [") + table + L"]");
      EXPECT_EQ(all->fields().item(L"v")->type(), adDouble);
      EXPECT_EQ(all->fields().item(L"id")->type(), adInteger);
      EXPECT_EQ(all->value(L"V"), Variant(1.5));
      auto sum = open(std::wstring(L"select sum(v) as total from [") + table + L"]");
      EXPECT_EQ(toDouble(sum->value(L"total")), 6.75);
      auto above = open(std::wstring(L"select count(*) as n from [") + table + L"] where v > 2 and iD > 0");
      EXPECT_EQ(toDouble(above->value(L"n")), 2.0);
    }
  });
  if (!missing.empty())
    GTEST_SKIP() << "the locale " << missing.front() << " is not installed here (scripts/install-deps makes it)";
}

TEST_F(TextBackendTest, HeaderlessFilesGetNumberedNames) {
  write("plain.csv", "a,1\nb,2\n");
  auto rs = open(L"select F2 from [plain#csv] where F1 = 'B'", false);
  ASSERT_FALSE(rs->eof());
  EXPECT_EQ(rs->value(L"F2"), Variant(std::int32_t{2}));
}

TEST_F(TextBackendTest, W3cLogsSkipDirectivesAndUseTheirFieldNames) {
  write("ex0401.log",
        "#Software: Web server\n#Version: 1.0\n#Fields: date time c-ip sc-status\n"
        "2004-01-05 10:00:00 10.1.1.1 200\n#Fields: date time c-ip sc-status\n2004-01-05 10:00:01 10.1.1.2 404\n");
  auto rs = open(L"select * from [ex0401#log]");
  EXPECT_EQ(rs->recordCount(), 2);
  EXPECT_EQ(rs->fields().item(2)->name(), L"c-ip");
  rs->moveLast();
  EXPECT_EQ(rs->value(L"sc-status"), Variant(std::int32_t{404}));
}

TEST_F(TextBackendTest, AFileThatFailsHalfWayFailsTheSameEveryTime) {
  write("broken.csv", "a,b\n1,\"open\n2,3\n");
  auto c = makeCom<Connection>();
  c->open(textString(true));
  for (int attempt = 0; attempt < 2; ++attempt) {
    try {
      c->execute(L"select * from [broken#csv]");
      FAIL();
    } catch (const ComError& e) {
      EXPECT_NE(e.description().find(L"quoted field"), std::wstring::npos) << toUtf8(e.description());
    }
  }
}

TEST_F(TextBackendTest, TablesAndErrors) {
  write("a.csv", "x\n1\n");
  write("b.txt", "y\n2\n");
  write("Schema.ini", "");
  auto c = makeCom<Connection>();
  c->open(textString(true));
  auto schema = c->openSchema(adSchemaTables);
  std::vector<std::wstring> names;
  for (; !schema->eof(); schema->moveNext()) names.push_back(schema->value(L"TABLE_NAME").bstr());
  EXPECT_EQ(names, (std::vector<std::wstring>{L"a#csv", L"b#txt"}));
  EXPECT_THROW(c->execute(L"select * from [missing#csv]"), ComError);
  EXPECT_THROW(c->execute(L"insert into [a#csv] values (3)"), ComError);  // text files are read-only
  auto other = makeCom<Connection>();
  EXPECT_THROW(other->open(L"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + path("nowhere") +
                           L";Extended Properties=\"text;HDR=Yes;FMT=Delimited\""),
               ComError);
  EXPECT_EQ(textTableName(L"web.log"), L"web#log");
  EXPECT_EQ(textFileName(L"web#log"), L"web.log");
}

// The folder is named by data, and so is what stands at its Schema.ini: a named pipe there (which
// would block the read for good) or a link to a device fails the statement, naming the file.
TEST_F(TextBackendTest, ASchemaIniThatIsNoRegularFileFailsTheStatementWithoutWaiting) {
  write("events.csv", "host,n\na,1\n");
  for (const bool pipe : {false, true}) {
    SCOPED_TRACE(pipe ? "a named pipe" : "a link to a device");
    std::filesystem::remove(dir_ / "Schema.ini");
    if (pipe)
      ASSERT_EQ(::mkfifo((dir_ / "Schema.ini").c_str(), 0600), 0);
    else
      std::filesystem::create_symlink("/dev/null", dir_ / "Schema.ini");
    try {
      open(L"select * from [events#csv]");
      ADD_FAILURE() << "read";
    } catch (const ComError& e) {
      EXPECT_NE(e.description().find(path("Schema.ini") + L"': it is not a regular file"), std::wstring::npos)
          << toUtf8(e.description());
    }
  }
}

// The opens of one file so far, told by inotify. Its closes are watched too: between them no two
// opens are the same event in a row, which inotify would merge into one.
class FileOpens {
 public:
  explicit FileOpens(const std::filesystem::path& file) : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
    EXPECT_GE(::inotify_add_watch(fd_, file.c_str(), IN_OPEN | IN_CLOSE), 0);
  }
  ~FileOpens() { ::close(fd_); }
  FileOpens(const FileOpens&) = delete;
  FileOpens& operator=(const FileOpens&) = delete;

  int count() {
    alignas(inotify_event) char events[4096];
    for (ssize_t n; (n = ::read(fd_, events, sizeof events)) > 0;)
      for (ssize_t at = 0; at < n;) {
        const auto* event = reinterpret_cast<const inotify_event*>(events + at);
        if (event->mask & IN_OPEN) ++opens_;
        at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      }
    return opens_;
  }

 private:
  int fd_;
  int opens_ = 0;
};

// A file is checked to be a regular file when it is opened, and then read from that descriptor:
// opened again by its name, it could have been replaced in between by a named pipe, which blocks
// the read for good, or a link to a device, which feeds it without end. A link to a regular file
// reads as before.
TEST_F(TextBackendTest, AFileIsOpenedOnceForEachReadSoWhatIsReadIsWhatWasChecked) {
  write("Schema.ini", "[events.csv]\nColNameHeader=True\nMaxScanRows=0\n");
  write("events.csv", "host,n\na,1\nb,2\n");
  FileOpens opens(dir_ / "events.csv");
  auto rs = open(L"select * from [events#csv] order by n");
  EXPECT_EQ(rs->recordCount(), 2);
  EXPECT_EQ(rs->value(L"host"), Variant(L"a"));
  EXPECT_EQ(opens.count(), 1);
  EXPECT_EQ(scanTextFileColumns(folder(), L"events.csv", false).size(), 2u);
  EXPECT_EQ(opens.count(), 2);

  std::filesystem::create_symlink(dir_ / "events.csv", dir_ / "linked.csv");
  rs = open(L"select * from [linked#csv] order by n");
  EXPECT_EQ(rs->recordCount(), 2);
  EXPECT_EQ(opens.count(), 3);
}

// Two files whose names make one table name never give one of them the other's rows.
TEST_F(TextBackendTest, FilesSharingATableNameAreRefusedNamingBoth) {
  write("a#b.csv", "x\nhash\n");
  write("a.b.csv", "x\ndot\n");
  write("dup.csv", "x\nlower\n");
  write("Dup.csv", "x\nupper\n");
  write("c#d.csv", "x\nalone\n");
  const struct {
    const wchar_t* table;
    std::wstring files;
  } clashes[] = {{L"a#b#csv", L"'a#b.csv' and 'a.b.csv'"},
                 {L"A#B#CSV", L"'a#b.csv' and 'a.b.csv'"},
                 {L"dup#csv", L"'Dup.csv' and 'dup.csv'"}};
  for (const auto& c : clashes) {
    SCOPED_TRACE(toUtf8(c.table));
    try {
      open(L"select * from [" + std::wstring(c.table) + L"]");
      ADD_FAILURE() << "no error";
    } catch (const ComError& e) {
      EXPECT_NE(e.description().find(L"The files " + c.files), std::wstring::npos) << toUtf8(e.description());
      EXPECT_NE(e.description().find(L"Rename one of them"), std::wstring::npos);
    }
  }
  // A file whose name holds '#' is the table of its own name when no other file claims it.
  auto rs = open(L"select * from [c#d#csv]");
  EXPECT_EQ(rs->value(L"x"), Variant(L"alone"));
}

// A table holds at most as many columns as SQLite's tables do: a wider file (by its header, by a
// row, by its Schema.ini entries) is refused when its columns are listed, saying the limit,
// rather than listed with fields no statement can read.
TEST_F(TextBackendTest, AFileWiderThanATableIsRefusedWhenItsColumnsAreListed) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(":memory:", &db), SQLITE_OK);
  EXPECT_EQ(static_cast<std::size_t>(sqlite3_limit(db, SQLITE_LIMIT_COLUMN, -1)), kMostTextColumns);
  sqlite3_close(db);

  const auto names = [](std::size_t count, const std::string& separator) {
    std::string line;
    for (std::size_t i = 1; i <= count; ++i) line += (i > 1 ? separator : "") + "c" + std::to_string(i);
    return line;
  };
  std::string entries = "[entries.csv]\nColNameHeader=False\n";
  for (std::size_t i = 1; i <= kMostTextColumns + 1; ++i) entries += "Col" + std::to_string(i) + "=c" + std::to_string(i) + " Text\n";
  write("Schema.ini", entries);
  write("widest.csv", names(kMostTextColumns, ",") + "\n" + names(kMostTextColumns, ",") + "\n");
  write("header.csv", names(kMostTextColumns + 1, ",") + "\n1\n");
  write("row.csv", "a,b\n" + names(kMostTextColumns + 1, ",") + "\n");
  write("entries.csv", "1,2\n");
  const struct {
    const char* file;
    std::size_t columns;  // 0: refused
  } files[] = {{"widest", kMostTextColumns}, {"header", 0}, {"row", 0}, {"entries", 0}};
  auto c = makeCom<Connection>();
  c->open(textString(true));
  for (const auto& f : files) {
    SCOPED_TRACE(f.file);
    const std::wstring table = fromUtf8(f.file) + L"#csv";
    if (f.columns != 0) {
      EXPECT_EQ(Catalog(c).columns(table).size(), f.columns);
      EXPECT_EQ(open(L"select * from [" + table + L"]")->fields().count(), static_cast<std::int32_t>(f.columns));
      continue;
    }
    for (int attempt = 0; attempt < 2; ++attempt) {
      try {
        if (attempt == 0)
          Catalog(c).columns(table);
        else
          open(L"select * from [" + table + L"]");
        ADD_FAILURE() << "listed";
      } catch (const ComError& e) {
        EXPECT_NE(e.description().find(L"The text file '" + fromUtf8(f.file) + L".csv' has 2001 columns: a table can have at most 2000."),
                  std::wstring::npos)
            << toUtf8(e.description());
      }
    }
  }
}

// A file without columns and without a Schema.ini section is a table without rows and columns,
// never an SQL error of the table's making: its columns list nothing, its rows count 0, and a
// statement that asks for its columns fails naming the file and why, whatever the file's kind
// (CSV or W3C) and however it is empty.
TEST_F(TextBackendTest, AFileWithoutColumnsIsATableWithoutRows) {
  write("Schema.ini", "[other.csv]\nColNameHeader=True\n");
  const struct {
    const char* file;
    const char* content;
  } files[] = {
      {"empty.csv", ""},
      {"blank.csv", "\n\r\n\n"},
      {"mark.csv", "\xEF\xBB\xBF"},
      {"empty.log", ""},
      {"directives.log", "#Software: Web server\n#Version: 1.0\n#Date: 2004-01-05 10:00:00\n"},
  };
  for (const auto& f : files) write(f.file, f.content);
  auto c = makeCom<Connection>();
  c->open(textString(true));
  for (const auto& f : files) {
    SCOPED_TRACE(f.file);
    const std::wstring table = textTableName(fromUtf8(f.file));
    EXPECT_TRUE(Catalog(c).columns(table).empty());
    auto counted = c->execute(L"select count(*), max(rowid) from [" + table + L"]");
    EXPECT_EQ(toInt64(counted->value(std::int32_t{0})), 0);
    EXPECT_TRUE(counted->value(std::int32_t{1}).isNull());
    // The one column SQLite's table needs is hidden, and looking it up finds nothing either.
    EXPECT_EQ(toInt64(c->execute(L"select count(*) from [" + table + L"] where \"no columns\" = 1")->value(std::int32_t{0})), 0);
    for (const wchar_t* asked : {L"select * from [", L"select host from [", L"select count(host) from ["}) {
      try {
        c->execute(asked + table + L"]");
        ADD_FAILURE() << "read " << toUtf8(asked);
      } catch (const ComError& e) {
        EXPECT_NE(e.description().find(L"The text file '" + fromUtf8(f.file) + L"' in '" + folder() +
                                       L"' has no columns: it is empty or holds only blank lines"),
                  std::wstring::npos)
            << toUtf8(e.description());
      }
    }
  }
}

}  // namespace
}  // namespace orvane::ado
