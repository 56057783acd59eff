// A statement that sorts or groups the stored events reads them all before its first row: the
// progress of a schema's step must go on counting through it, as a pass of its own, and say
// nothing of the short statements a script runs between its rows.
#include <gtest/gtest.h>

#include <chrono>
#include <vector>

#include "analysis/base/rows_read_progress.h"
#include "analysis/datasource/ado_db_source.h"
#include "tests/platform/ado/ado_test_support.h"

namespace orvane {
namespace {

using namespace std::chrono_literals;

constexpr std::int64_t kEvents = 300000;

class StatementPassProgress : public ado::testing::TempFolder {
 protected:
  void SetUp() override {
    TempFolder::SetUp();
    connection = newDatabase("results.mdb");
    connection->execute(L"create table M (id integer primary key, addr text collate nocase, at float)");
    connection->execute(
        L"with recursive n(i) as (select 1 union all select i + 1 from n where i < 300000) "
        L"insert into M (id, addr, at) select i, '10.0.' || (i * 7919 % 251) || '.' || (i % 13), (i * 104729 % 86400) "
        L"from n");
  }

  // What the scope reported while statement ran, with a report at most every interval.
  std::vector<RowsRead> reportsOf(const std::wstring& statement, std::chrono::milliseconds every = 5ms) {
    std::vector<RowsRead> reports;
    const RowsReadScope scope([&](const RowsRead& read) { reports.push_back(read); }, every);
    connection->execute(statement);
    return reports;
  }

  ComPtr<ado::Connection> connection;
};

TEST_F(StatementPassProgress, ASortOrAGroupingIsToldAsAPassAsItReadsAndAtItsEnd) {
  const struct {
    const char* what;
    const wchar_t* statement;
  } cases[] = {
      {"a select sorted before its first row", L"select id, addr, at from M order by addr, at, id"},
      {"a grouping into a table", L"create temp table G as select addr, count(*) as calls from M group by addr, cast(at / 1200 as integer)"},
      {"an update from a grouping", L"update M set at = at + 0 where addr in (select addr from M group by addr having count(*) > 1 order by addr)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<RowsRead> reports = reportsOf(c.statement);
    ASSERT_FALSE(reports.empty()) << "no count while the statement read the events";
    for (const RowsRead& r : reports) EXPECT_EQ(r.passes, 1);
    EXPECT_GE(reports.back().rows, kEvents) << "its end is told with every event read";
    for (std::size_t i = 1; i < reports.size(); ++i) EXPECT_LE(reports[i - 1].rows, reports[i].rows);
  }
}

TEST_F(StatementPassProgress, AShortStatementIsNoPassAndTheStreamsCountGoesOnAfterALongOne) {
  // A look-up through the key is over long before half the interval.
  EXPECT_TRUE(reportsOf(L"select addr from M where id = 77", 200ms).empty());

  std::vector<RowsRead> reports;
  const RowsReadScope scope([&](const RowsRead& read) { reports.push_back(read); }, 5ms);
  countPassStarted();
  for (int i = 0; i < 10; ++i) countRowRead();
  connection->execute(L"select addr, count(*) from M group by addr order by count(*) desc");
  ASSERT_FALSE(reports.empty());
  EXPECT_EQ(reports.back().passes, 2) << "the statement after the stream's pass is a pass of its own";
  EXPECT_EQ(scope.counts().rows, 10) << "the stream's own count is kept for its next report";
}

TEST_F(StatementPassProgress, WithoutAScopeNothingListens) {
  EXPECT_EQ(statementListener(), nullptr);
  {
    const RowsReadScope scope([](const RowsRead&) {}, 1s);
    EXPECT_NE(statementListener(), nullptr);
  }
  EXPECT_EQ(statementListener(), nullptr);
  connection->execute(L"select addr from M order by addr");  // no listener, no report, no failure
}

}  // namespace
}  // namespace orvane
