// A compound select's column keeps a declared type only where every part at the statement's top
// level declares the same one; the parts are found past quotes, brackets, comments and
// parentheses, with the statement's WITH clause and without the compound's ORDER BY and LIMIT.
#include "platform/ado/sqlite_compound_types.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <string>
#include <vector>

namespace orvane::ado {
namespace {

TEST(SqliteCompoundTypes, ADeclaredTypeHoldsOnlyWhereEveryPartDeclaresIt) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(":memory:", &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db, "create table t (k varchar(10), n int, d datetime); create table u (k INT, n varchar(5))",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
  const struct {
    const char* sql;
    std::vector<std::string> types;
  } cases[] = {
      {"select k, n, d from t", {"varchar(10)", "INT", "datetime"}},
      {"select k, n from t union all select k, n from t", {"varchar(10)", "INT"}},
      {"select k, n from t union all select n, k from u", {"", "INT"}},
      {"select k, d from t union all select 5, 2.5", {"", ""}},
      {"select d from t except select d from t intersect select 1", {""}},
      {"select k from t union select k from t order by 1 limit 3", {"varchar(10)"}},
      {"select k from t union /* a comment */ all select k from t;", {"varchar(10)"}},
      {"select k from t /* union */ union all -- union\n select 'a' union all select k from t", {""}},
      {"select 'union all' as k from t union all select k from t", {""}},
      {"select [union].k from t as [union] union all select \"k\" from t", {"varchar(10)"}},
      {"WITH c(x) AS (SELECT 1 UNION ALL SELECT 2) SELECT k FROM t UNION ALL SELECT k FROM t, c", {"varchar(10)"}},
      {"with c as (select k from t union all select k from t) select k from c", {"varchar(10)"}},
      {"select k from t where n in (select 1 union select 2)", {"varchar(10)"}},
      {"values (1) union all select n from t", {""}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sql);
    sqlite3_stmt* stmt = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, c.sql, -1, &stmt, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    EXPECT_EQ(agreedDeclaredTypes(db, stmt), c.types);
    sqlite3_finalize(stmt);
  }
  sqlite3_close(db);
}

TEST(SqliteCompoundTypes, PartsCarryTheWithClauseAndLeaveTheWholeOrderOff) {
  EXPECT_EQ(compoundSelectParts("with c as (select 1 union select 2) select x from c union all select 3 order by 1"),
            (std::vector<std::string>{"with c as (select 1 union select 2) select x from c ",
                                      "with c as (select 1 union select 2)  select 3 "}));
  EXPECT_TRUE(compoundSelectParts("select 1 from t where a in (select 2 union select 3)").empty());
  EXPECT_TRUE(compoundSelectParts("insert into t select 1 union select 2").empty());
}

}  // namespace
}  // namespace orvane::ado
