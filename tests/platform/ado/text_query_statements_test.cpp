// A statement on text tables runs when it only reads, whatever its first word: WITH, plain or
// recursive, VALUES, and comments before SELECT (holding quotes, brackets or '#') give the rows
// SQLite gives over stored tables of the same rows. Whatever writes or changes the connection
// (WITH ... INSERT, a write behind a comment or an empty statement, SELECT ... INTO, a pragma, a
// transaction, ATTACH) is refused in the words a write always was, and the tables stay the files'.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/oleaut/com_error.h"
#include "platform/oleaut/utf8.h"
#include "tests/platform/ado/text_table_test_support.h"

namespace orvane::ado {
namespace {

class TextQueryStatements : public testing::TextTablesAndStoredCopies {
 protected:
  void SetUp() override {
    TextTablesAndStoredCopies::SetUp();
    write("a.csv", "id,k,n\n1,x,10\n2,y,\n3,x,30\n4,z,40\n");
    storeCopies({L"a#csv"});
  }
};

TEST_F(TextQueryStatements, ReadingStatementsGiveSqlitesRowsWhateverTheirFirstWord) {
  const wchar_t* const statements[] = {
      L"with t as (select k, n from [a#csv] where n is not null) select k, sum(n) from t group by k",
      L"WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM c WHERE i < 6) "
      L"SELECT i, (SELECT count(*) FROM [a#csv] WHERE id <= i) FROM c",
      L"with recursive up(id, total) as (select id, n from [a#csv] where id = 1 union all "
      L"select a.id, up.total + coalesce(a.n, 0) from [a#csv] a join up on a.id = up.id + 1) select * from up",
      L"-- the analyst's count of [a#csv]\nselect count(*) from [a#csv]",
      L"/* #1/1/2004# and 'quotes */ select id from [a#csv] where k = 'x'",
      L"  \n/* one */ -- two\n with t as (select 1 as one) select one, (select max(id) from [a#csv]) from t",
      L"values (1, 'v'), (2, 'w')",
      L"explain query plan with t as (select id from [a#csv]) select * from t",
  };
  for (const wchar_t* sql : statements) {
    SCOPED_TRACE(toUtf8(sql));
    std::vector<std::string> rows;
    ASSERT_NO_THROW(rows = testing::sortedRowTexts(*streamed->execute(sql, {}, nullptr)));
    EXPECT_FALSE(rows.empty());
    if (std::wstring(sql).rfind(L"explain", 0) != 0) {
      EXPECT_EQ(rows, testing::sortedRowTexts(*stored->execute(sql, {}, nullptr)));
    }
  }
}

TEST_F(TextQueryStatements, WritesAndChangesOfTheConnectionAreRefusedAsWrites) {
  const wchar_t* const statements[] = {
      L"insert into [a#csv] values (5, 'w', 50)",
      L"with t as (select 5, 'w', 50) insert into [a#csv] select * from t",
      L"WITH t AS (SELECT 1) DELETE FROM [a#csv]",
      L"-- a comment first\nupdate [a#csv] set n = 0",
      L"/* nothing */ ; drop table [a#csv]",
      L"select * into copied from [a#csv]",
      L"-- select first\nselect id into copied from [a#csv]",
      L"create temp table t (x)",
      L"create temp view v as select 1",
      L"pragma table_info([a#csv])",
      L"pragma case_sensitive_like = 1",
      L"begin",
      L"attach ':memory:' as other",
      L"drop table [a#csv]",
  };
  for (const wchar_t* sql : statements) {
    SCOPED_TRACE(toUtf8(sql));
    try {
      streamed->execute(sql, {}, nullptr);
      ADD_FAILURE() << "ran";
    } catch (const ComError& e) {
      EXPECT_EQ(e.hr(), adErrFeatureNotAvailable);
      EXPECT_EQ(e.description(), L"Text files are read-only through this connection.");
    }
  }
  // The table is still the file's, whole.
  EXPECT_EQ(testing::sortedRowTexts(*streamed->execute(L"select count(*), sum(n) from [a#csv]", {}, nullptr)),
            (std::vector<std::string>{"3:4|3:80|"}));
}

// SQLite applies many settings while it prepares a pragma, before the statement could be judged:
// a refused one must have changed nothing, read back through the pragma's own table function.
TEST_F(TextQueryStatements, ARefusedPragmaSettingLeavesTheConnectionAsItWas) {
  const struct {
    const char* name;
    const char* value;
    bool readable;  // has a table function to read it back through
  } settings[] = {
      {"analysis_limit", "7", true},          {"application_id", "6", true},
      {"auto_vacuum", "1", true},             {"automatic_index", "0", true},
      {"cache_size", "77", true},             {"cache_spill", "99", true},
      {"cell_size_check", "1", true},         {"checkpoint_fullfsync", "1", true},
      {"default_cache_size", "88", true},     {"encoding", "'UTF-16le'", true},
      {"fullfsync", "1", true},               {"journal_size_limit", "5000", true},
      {"max_page_count", "100", true},        {"page_size", "8192", true},
      {"reverse_unordered_selects", "1", true}, {"secure_delete", "0", true},
      {"synchronous", "0", true},             {"temp_store", "2", true},
      {"threads", "3", true},                 {"user_version", "5", true},
      {"wal_autocheckpoint", "9", false},
  };
  const auto readBack = [this](const std::string& name) {
    return testing::sortedRowTexts(*streamed->execute(fromUtf8("select * from pragma_" + name), {}, nullptr));
  };
  for (const auto& setting : settings) {
    const std::string name = setting.name;
    SCOPED_TRACE(name);
    const std::vector<std::string> before = setting.readable ? readBack(name) : std::vector<std::string>{};
    for (const std::string& sql : {"pragma " + name + " = " + setting.value, "PRAGMA main." + name + "(" + setting.value + ")",
                                   "explain pragma " + name + " = " + setting.value,
                                   "/* first */ EXPLAIN QUERY PLAN PRAGMA " + name + " = " + setting.value}) {
      SCOPED_TRACE(sql);
      try {
        streamed->execute(fromUtf8(sql), {}, nullptr);
        ADD_FAILURE() << "ran";
      } catch (const ComError& e) {
        EXPECT_EQ(e.hr(), adErrFeatureNotAvailable);
        EXPECT_EQ(e.description(), L"Text files are read-only through this connection.");
      }
    }
    if (setting.readable) {
      EXPECT_EQ(readBack(name), before);
    }
  }
  // The connection's own statements still read its files.
  EXPECT_EQ(testing::sortedRowTexts(*streamed->execute(L"select count(*) from [a#csv]", {}, nullptr)),
            (std::vector<std::string>{"3:4|"}));
}

}  // namespace
}  // namespace orvane::ado
