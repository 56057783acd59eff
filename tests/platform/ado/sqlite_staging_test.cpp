#include "platform/ado/sqlite_staging.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sqlite3.h>

#include "platform/ado/catalog.h"
#include "platform/ado/recordset.h"
#include "platform/oleaut/com_error.h"
#include "platform/oleaut/conversion.h"
#include "platform/oleaut/utf8.h"
#include "tests/platform/ado/ado_test_support.h"

namespace orvane::ado {
namespace {

class SqliteStagingTest : public testing::TempFolder {
 protected:
  void SetUp() override {
    TempFolder::SetUp();
    file = newDatabase("db.mdb");
    file->execute(L"create table t (id int identity, n int, x float, s varchar(50), d datetime, "
                  L"CONSTRAINT [t_PrimaryKey] PRIMARY KEY (id))");
    file->execute(L"create table a (id int, s varchar(50))");
    file->execute(L"CREATE INDEX a_id ON a (id)");
  }
  static std::vector<std::wstring> column(Connection& on, const std::wstring& sql) {
    std::vector<std::wstring> out;
    auto rs = on.execute(sql);
    while (rs && !rs->eof()) {
      out.push_back(rs->value(0).isNull() ? L"NULL" : changeType(rs->value(0), VT_BSTR).bstr());
      rs->moveNext();
    }
    return out;
  }
  // Rows of mixed values (and one text long enough to overflow a page) in the copy, from key first.
  static DatabaseImage stagedRows(Connection& copy, std::int64_t first) {
    restartStaging(copy, {L"t", L"a"}, L"t", first);
    copy.execute(L"insert into t (n, x, s, d) values (1, 0.5, 'caf\u00e9', 2.0)");
    copy.execute(L"insert into t (n, x, s, d) values (NULL, 3, '" + std::wstring(20000, L'w') + L"', NULL)");
    copy.execute(L"insert into a (id, s) select id, s from t");
    return takeStagingImage(copy);
  }
  ComPtr<Connection> file;
};

// The copy's tables are the file's (types, collations, indexes), so records copied whole
// read back exactly as rows inserted into the file itself would.
TEST_F(SqliteStagingTest, StagedRowsReachTheFileAsTheyWereStoredWithTheKeysGivenInAdvance) {
  ComPtr<Connection> copy = openStagingCopy(*file, {L"t", L"a"});
  EXPECT_EQ(column(*copy, L"select name from sqlite_master where name = 'a_id'"), (std::vector<std::wstring>{L"a_id"}));
  StagedRowsCopier copier(*file, 2);
  file->execute(L"BEGIN TRANSACTION");
  copier.load(0, stagedRows(*copy, 1));
  copier.copyAll(0, L"t");
  copier.copyAll(0, L"a");
  // A second image into the other slot in the same transaction, its keys following on.
  copier.load(1, stagedRows(*copy, 3));
  copier.copyAll(1, L"t");
  copier.copyWhere(1, L"a", L"id", 4);
  file->execute(L"COMMIT TRANSACTION");

  // The same rows inserted into the file itself, for what the file makes of each value.
  file->execute(L"insert into t (n, x, s, d) values (1, 0.5, 'caf\u00e9', 2.0)");
  file->execute(L"insert into t (n, x, s, d) values (NULL, 3, '" + std::wstring(20000, L'w') + L"', NULL)");
  const auto rendered = [&](int id) {
    return column(*file, L"select typeof(n) || ':' || typeof(x) || ':' || x || ':' || length(s) || ':' || "
                         L"typeof(d) || ':' || coalesce(d, '') from t where id = " + std::to_wstring(id)).at(0);
  };
  for (int staged : {1, 2, 3, 4}) EXPECT_EQ(rendered(staged), rendered(staged % 2 == 1 ? 5 : 6)) << staged;
  EXPECT_EQ(column(*file, L"select id from a order by rowid"),
            (std::vector<std::wstring>{L"1", L"2", L"4"}));
  // Text columns keep the file's comparison without case (of ASCII letters).
  EXPECT_EQ(column(*file, L"select count(*) from t where s = 'CAF\u00e9'").at(0), L"3");
  EXPECT_EQ(nextAutoincrementKey(*file, L"t"), 7);
  EXPECT_EQ(column(*file, L"pragma integrity_check").at(0), L"ok");
}

TEST_F(SqliteStagingTest, TheNextKeyIsOnePastTheLargestTheTableEverGave) {
  EXPECT_EQ(nextAutoincrementKey(*file, L"t"), 1);
  file->execute(L"insert into t (n) values (1)");
  file->execute(L"insert into t (n) values (2)");
  EXPECT_EQ(nextAutoincrementKey(*file, L"t"), 3);
  file->execute(L"delete from t");
  EXPECT_EQ(nextAutoincrementKey(*file, L"t"), 3);
}

// Loading an image passes SQLite's own ATTACH through the authorizer for that call alone: a
// statement that attaches a file is refused before and after it.
TEST_F(SqliteStagingTest, LoadingAnImageLetsNoStatementAttachAFile) {
  ComPtr<Connection> copy = openStagingCopy(*file, {L"t", L"a"});
  const std::wstring attach = L"ATTACH '" + path("other.db") + L"' AS other";
  EXPECT_THROW(file->execute(attach), ComError);
  StagedRowsCopier copier(*file, 1);
  copier.load(0, stagedRows(*copy, 1));
  EXPECT_THROW(file->execute(attach), ComError);
  copier.copyAll(0, L"t");
  EXPECT_EQ(column(*file, L"select count(*) from t").at(0), L"2");
}

// A table's statement is data of the file: the copy runs it only as the one CREATE statement
// SQLite itself reads when it opens the file, never a statement written after it; a definition
// SQLite itself does not take is refused when the file is read, before any copy.
TEST_F(SqliteStagingTest, AStatementWrittenAfterATablesDefinitionIsNeverRun) {
  const char* const planted[] = {
      "CREATE TABLE a (id int, s varchar(50)); CREATE TABLE planted (x)",
      "CREATE TABLE a (id int, s varchar(50)); ATTACH 'elsewhere.db' AS planted",
      "CREATE TABLE a AS SELECT load_extension('/nonexistent/planted.so') AS id",
  };
  for (const char* sql : planted) {
    SCOPED_TRACE(sql);
    file->close();
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(toUtf8(path("db.mdb")).c_str(), &db), SQLITE_OK);
    sqlite3_stmt* update = nullptr;
    ASSERT_EQ(sqlite3_exec(db, "PRAGMA writable_schema = ON", nullptr, nullptr, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_prepare_v2(db, "UPDATE sqlite_master SET sql = ?1 WHERE name = 'a'", -1, &update, nullptr),
              SQLITE_OK);
    sqlite3_bind_text(update, 1, sql, -1, SQLITE_STATIC);
    EXPECT_EQ(sqlite3_step(update), SQLITE_DONE);
    sqlite3_finalize(update);
    sqlite3_close(db);
    try {
      file->open(jet("db.mdb"));
      openStagingCopy(*file, {L"t", L"a"});
      ADD_FAILURE() << "the copy was made";
    } catch (const ComError& e) {
      const std::wstring why = e.description();
      EXPECT_TRUE(why.find(L"table definition this system does not read") != std::wstring::npos ||
                  why.find(L"malformed database schema") != std::wstring::npos)
          << toUtf8(why);
    }
    EXPECT_FALSE(std::filesystem::exists("elsewhere.db")) << "attached where the process stands";
    // Put the definition back for the next form.
    file->close();
    ASSERT_EQ(sqlite3_open(toUtf8(path("db.mdb")).c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db,
                           "PRAGMA writable_schema = ON; UPDATE sqlite_master SET sql = "
                           "'CREATE TABLE a (id int, s varchar(50))' WHERE name = 'a'",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
    file->open(jet("db.mdb"));
  }
}

}  // namespace
}  // namespace orvane::ado
