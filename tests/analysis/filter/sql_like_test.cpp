#include "analysis/filter/sql_like.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/ado/catalog.h"
#include "platform/ado/connection.h"
#include "platform/ado/recordset.h"
#include "platform/oleaut/conversion.h"
#include "platform/oleaut/utf8.h"

namespace orvane {
namespace {

// SQLite's own LIKE knows no [...] sets and takes "_" after "%" loosely enough to differ from
// memory; once registered, a statement must select exactly what the in-memory matcher does.
TEST(SqlLike, StatementsUseTheFilterMatcher) {
  useFilterLikeInSql();
  const auto path = std::filesystem::path(::testing::TempDir()) /
                    ("sql-like-" + std::to_string(::getpid()) + ".mdb");
  std::filesystem::remove(path);
  const std::wstring connection =
      L"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + fromUtf8(path.string());
  ado::Catalog::create(connection);
  auto db = makeCom<ado::Connection>();
  db->open(connection);
  db->execute(L"CREATE TABLE t (name VARCHAR(20))");
  for (const wchar_t* name : {L"alpha", L"beta", L"gamma", L"[x]", L"cab"})
    db->execute(L"INSERT INTO t (name) VALUES (?)", {Variant(name)}, nullptr);

  struct Case {
    const wchar_t* pattern;
    int expected;
  };
  const Case cases[] = {
      {L"[a-c]%", 3},    // alpha, beta, cab
      {L"[^a-c]%", 2},   // gamma, [x]
      {L"[[]x]", 1},     // the literal [x]
      {L"%a_", 1},       // only cab has 'a' just before its last character
      {L"%a", 3},
  };
  for (const Case& c : cases) {
    auto rs = db->execute(L"SELECT COUNT(*) FROM t WHERE name LIKE ?", {Variant(c.pattern)}, nullptr);
    EXPECT_EQ(toInt64(rs->value(0)), c.expected)
        << toUtf8(c.pattern);
  }
  db->close();
  std::filesystem::remove(path);
}

}  // namespace
}  // namespace orvane
