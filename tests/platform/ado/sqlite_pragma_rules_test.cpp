// Pragmas that change the rules of a database's schema or the safety of its connection are refused
// on every SQLite connection a data string opens (a database file and a text folder's work
// area), set as a statement or through a pragma function; reading them, and the pragmas the system
// itself runs, still work. A refused setting changes nothing.
#include <gtest/gtest.h>

#include <string>

#include "platform/ado/recordset.h"
#include "platform/oleaut/com_error.h"
#include "platform/oleaut/conversion.h"
#include "tests/platform/ado/ado_test_support.h"

namespace orvane::ado {
namespace {

class SqlitePragmaRules : public testing::TempFolder {
 protected:
  std::wstring textFolder() const {
    return L"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + folder() + L";Extended Properties=\"text;HDR=Yes\"";
  }
  // The description of the statement's failure, "" when it ran.
  static std::wstring failureOf(Connection& c, const std::wstring& sql) {
    try {
      c.execute(sql);
    } catch (const ComError& e) {
      return e.description();
    }
    return {};
  }
  static std::wstring firstValue(Connection& c, const std::wstring& sql) {
    ComPtr<Recordset> rs = c.execute(sql);
    return rs->eof() ? L"<none>" : toText(rs->value(0));
  }
};

TEST_F(SqlitePragmaRules, PragmasThatChangeTheSchemasRulesOrTheConnectionsSafetyAreRefused) {
  const struct {
    const wchar_t* sql;
    bool runs;
    const wchar_t* read;  // a statement whose first value must be as before (null: none)
  } pragmas[] = {
      {L"PRAGMA writable_schema = ON", false, L"PRAGMA writable_schema"},
      {L"PRAGMA main.writable_schema = 1", false, L"PRAGMA writable_schema"},
      {L"PRAGMA trusted_schema = ON", false, L"PRAGMA trusted_schema"},
      {L"PRAGMA ignore_check_constraints = ON", false, L"PRAGMA ignore_check_constraints"},
      {L"PRAGMA foreign_keys = ON", false, L"PRAGMA foreign_keys"},
      {L"PRAGMA defer_foreign_keys = ON", false, L"PRAGMA defer_foreign_keys"},
      {L"PRAGMA recursive_triggers = ON", false, L"PRAGMA recursive_triggers"},
      {L"PRAGMA legacy_alter_table = ON", false, L"PRAGMA legacy_alter_table"},
      {L"PRAGMA schema_version = 99", false, L"PRAGMA schema_version"},
      {L"PRAGMA journal_mode = WAL", false, L"PRAGMA journal_mode"},
      {L"PRAGMA journal_mode = OFF", false, L"PRAGMA journal_mode"},
      {L"PRAGMA locking_mode = EXCLUSIVE", false, L"PRAGMA locking_mode"},
      {L"PRAGMA busy_timeout = 2147483647", false, L"PRAGMA busy_timeout"},
      {L"PRAGMA mmap_size = 1073741824", false, L"PRAGMA mmap_size"},
      {L"PRAGMA hard_heap_limit = 1", false, L"PRAGMA hard_heap_limit"},
      {L"PRAGMA soft_heap_limit = 1", false, L"PRAGMA soft_heap_limit"},
      {L"PRAGMA case_sensitive_like = ON", false, L"SELECT 'ABC' LIKE 'abc'"},
      {L"PRAGMA query_only = OFF", false, L"PRAGMA query_only"},
      {L"PRAGMA temp_store_directory = '/tmp'", false, nullptr},
      {L"PRAGMA no_such_pragma = 1", false, nullptr},
      // Reading, and the pragmas of storage and speed the system runs itself.
      {L"PRAGMA writable_schema", true, nullptr},
      {L"PRAGMA foreign_keys", true, nullptr},
      {L"SELECT * FROM pragma_journal_mode", true, nullptr},
      {L"PRAGMA page_size", true, nullptr},
      {L"PRAGMA synchronous = OFF", true, nullptr},
      {L"PRAGMA cache_size = -4000", true, nullptr},
      {L"PRAGMA cell_size_check = ON", true, nullptr},
      {L"PRAGMA integrity_check", true, nullptr},
      {L"PRAGMA table_info(t)", true, nullptr},
      {L"SELECT name FROM pragma_table_xinfo('t')", true, nullptr},
      {L"PRAGMA user_version = 3", true, nullptr},
  };
  ComPtr<Connection> c = newDatabase("events.db");
  c->execute(L"CREATE TABLE t (a int CHECK (a > 0), b varchar(50))");
  for (const auto& p : pragmas) {
    SCOPED_TRACE(toUtf8(p.sql));
    const std::wstring before = p.read ? firstValue(*c, p.read) : L"";
    const std::wstring failure = failureOf(*c, p.sql);
    if (p.runs) {
      EXPECT_EQ(failure, L"");
      continue;
    }
    EXPECT_NE(failure.find(L"The statement is refused"), std::wstring::npos) << toUtf8(failure);
    EXPECT_NE(failure.find(L"set a pragma that changes the rules of the schema or the safety of the connection"),
              std::wstring::npos);
    if (p.read) {
      EXPECT_EQ(firstValue(*c, p.read), before);
    }
  }

  // A text folder's work area is such a connection too; its statements are queries, so a pragma
  // reaches it only as a pragma function, which reads.
  write("events.csv", "host,n\na,1\n");
  ComPtr<Connection> text = makeCom<Connection>();
  text->open(textFolder());
  EXPECT_EQ(firstValue(*text, L"SELECT * FROM pragma_writable_schema"), L"0");
  EXPECT_EQ(firstValue(*text, L"SELECT count(*) FROM pragma_table_info('events#csv')"), L"0");
  EXPECT_NE(failureOf(*text, L"PRAGMA writable_schema = ON"), L"");
}

// A writable schema would take in what the connection refuses to make itself: a virtual table
// written into sqlite_master, or a CHECK taken away.
TEST_F(SqlitePragmaRules, NoStatementWritesTheSchemaItself) {
  ComPtr<Connection> c = newDatabase("events.db");
  c->execute(L"CREATE TABLE t (a int CHECK (a > 0))");
  for (const wchar_t* sql : {
           L"PRAGMA writable_schema=ON; INSERT INTO sqlite_master VALUES('table','v','v',0,"
           L"'CREATE VIRTUAL TABLE v USING fts5(a)')",
           L"PRAGMA writable_schema=ON; UPDATE sqlite_master SET sql = 'CREATE TABLE t (a int)' WHERE name = 't'",
       }) {
    SCOPED_TRACE(toUtf8(sql));
    EXPECT_THROW(c->execute(sql), ComError);
    EXPECT_EQ(firstValue(*c, L"SELECT count(*) FROM sqlite_master"), L"1");
    EXPECT_THROW(c->execute(L"INSERT INTO t VALUES (0)"), ComError) << "the CHECK holds";
  }
  EXPECT_THROW(c->execute(L"INSERT INTO sqlite_master VALUES('table','v','v',0,'CREATE TABLE v (a)')"), ComError);
  c->close();
  c->open(jet("events.db"));
  EXPECT_EQ(firstValue(*c, L"SELECT group_concat(name) FROM sqlite_master"), L"t");
}

}  // namespace
}  // namespace orvane::ado
