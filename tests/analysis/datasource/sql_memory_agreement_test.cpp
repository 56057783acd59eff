// The same generated filters, run as SQL on a table and evaluated in memory over its rows, must
// select the same rows: on the Jet (SQLite) back end always, and on MySQL when the test run has
// started the MariaDB test server (scripts/test-services).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <unistd.h>

#include "analysis/base/named_data.h"
#include "analysis/datasource/ado_provider_syntax.h"
#include "analysis/filter/like_pattern.h"
#include "platform/ado/catalog.h"
#include "platform/ado/connection.h"
#include "platform/ado/like_hook.h"
#include "platform/ado/recordset.h"
#include "platform/oleaut/conversion.h"
#include "platform/oleaut/utf8.h"
#include "tests/analysis/filter/clause_test_helpers.h"
#include "tests/mariadb_test_server.h"
#include "tests/required_test_services.h"

namespace orvane {
namespace {

using testing_clauses::cond;
using testing_clauses::group;

// A row kept as a name-to-value map, so the filter evaluated in memory sees exactly the values the
// database returned; getValue uses map::at, so a name outside the five columns rowsOf copies
// throws std::out_of_range instead of giving a value.
class MapRow final : public AbstractNamedData {
 public:
  std::map<std::wstring, Variant> values;
  Variant getValue(const std::wstring& name) const override { return values.at(name); }
};

// Draws an index uniformly from 0 to size minus one; every list passed here is non-empty, which
// that upper bound needs.
Variant pick(std::mt19937& rng, const std::vector<Variant>& values) {
  return values[std::uniform_int_distribution<std::size_t>(0, values.size() - 1)(rng)];
}

// Used for both n and r in filters and, as the outer loop of the insert, as the stored n;
// integers, a fraction and NULL make comparisons cross types and nulls.
const std::vector<Variant> kNumbers = {Variant(-1), Variant(0),   Variant(2),
                                       Variant(5),  Variant(2.5), Variant::null()};
// No two texts share a prefix that ends in a character other than a letter: engines order
// punctuation against letters by their collation, which is outside what memory promises.
const std::vector<Variant> kTextValues = {Variant(L"alpha"), Variant(L"Beta"), Variant(L"gamma"),
                                          Variant(L"ALPHA"), Variant(L"it's"), Variant(L"x\\"),
                                          Variant(L""),      Variant::null()};
// Given only to operator 6 on column s; they cover a leading and a trailing %, _, a bracket range,
// a quote, a backslash and the empty pattern.
const std::vector<Variant> kPatterns = {Variant(L"a%"),   Variant(L"%A"),    Variant(L"_eta"),
                                        Variant(L"[a-c]%"), Variant(L"%'%"), Variant(L"x\\"),
                                        Variant(L"%"),    Variant(L"")};
// Rows take kDates[id % 4], so all three dates and NULL are stored.
const std::vector<Variant> kDates = {Variant::fromDate(40000.25), Variant::fromDate(40000.5),
                                     Variant::fromDate(40001.0), Variant::null()};

// Builds a clause tree: while depth is left, 4 draws in 10 make a group of zero to three children
// of one of four group kinds, the others a leaf on n, r, s or d; 3 draws in 10 negate the node.
// The draws come in a fixed order from one generator, so reordering them changes every filter a
// seed produces.
EventFilterClausePtr randomFilter(std::mt19937& rng, int depth) {
  std::uniform_int_distribution<int> coin(0, 9);
  const bool negated = coin(rng) < 3;
  if (depth > 0 && coin(rng) < 4) {
    std::vector<EventFilterClausePtr> children;
    // Zero children is allowed, so empty groups are compared too.
    const int n = std::uniform_int_distribution<int>(0, 3)(rng);
    for (int i = 0; i < n; ++i) children.push_back(randomFilter(rng, depth - 1));
    return group(std::uniform_int_distribution<int>(0, 3)(rng), children, negated);
  }
  switch (std::uniform_int_distribution<int>(0, 4)(rng)) {
    // coin % 6 folds 6 to 9 back onto 0 to 3, so operators 0 to 3 come twice as often as 4 and 5.
    case 0: return cond(coin(rng) % 6, L"n", pick(rng, kNumbers), negated);
    case 1: return cond(coin(rng) % 6, L"r", pick(rng, kNumbers), negated);
    case 2: return cond(coin(rng) % 6, L"s", pick(rng, kTextValues), negated);
    case 3: return cond(6, L"s", pick(rng, kPatterns), negated);
    default: return cond(coin(rng) % 6, L"d", pick(rng, kDates), negated);
  }
}

// Fills the table "ev t" on the connection, then checks generated filters. The part of a filter
// the dialect cannot express is evaluated in memory on what the database returned, as the
// source factory does.
void expectAgreement(ado::Connection& db, const AdoProviderSyntax& syntax) {
  // The raw create and insert statements need the quoted name; SelectQuery.table takes it unquoted
  // and selectStatement quotes it itself.
  const std::wstring table = syntax.quoteIdentifier(L"ev t");
  db.execute(L"create table " + table +
             L" (id int, n int, r double precision, s varchar(20), d datetime)");
  // One row for each pair of number and text: 6 × 8 = 48 rows with id = 8 × number index + text
  // index. Id 5 stores n -1, s "x\", r 2.5 and d kDates[1]; r is NULL wherever n is.
  int id = 0;
  for (const Variant& n : kNumbers) {
    for (const Variant& s : kTextValues) {
      // Values go in as bound parameters, so texts with quotes or backslashes reach the table
      // unaltered.
      db.execute(L"insert into " + table + L" (id, n, r, s, d) values (?, ?, ?, ?, ?)",
                 {Variant(id), n, n.isNull() ? Variant::null() : Variant(id * 0.5), s, kDates[id % 4]},
                 nullptr);
      ++id;
    }
  }

  auto rowsOf = [&](const std::wstring& sql) {
    std::vector<MapRow> rows;
    // Stops at a null recordset as well as at eof, so a statement that returns none gives an empty
    // vector.
    for (auto rs = db.execute(sql); rs && !rs->eof(); rs->moveNext()) {
      MapRow row;
      for (const wchar_t* name : {L"id", L"n", L"r", L"s", L"d"}) row.values[name] = rs->value(name);
      rows.push_back(row);
    }
    return rows;
  };
  SelectQuery all;
  all.table = L"ev t";
  all.columns = {L"id", L"n", L"r", L"s", L"d"};
  const std::vector<MapRow> rows = rowsOf(syntax.selectStatement(all));
  // All 48 inserted rows must come back, or the two sets below would be compared over part of the
  // table only.
  ASSERT_EQ(rows.size(), static_cast<std::size_t>(id));

  // A fixed seed makes the 400 filters the same on every run, so the filter number in a failure's
  // trace can be reproduced.
  std::mt19937 rng(20091231);
  int nonTrivial = 0;
  for (int i = 0; i < 400; ++i) {
    const EventFilterClausePtr filter = randomFilter(rng, 3);
    SCOPED_TRACE(::testing::Message() << "filter #" << i);
    std::set<std::int32_t> bySql, byMemory;
    // The reference: the whole filter evaluated on every row.
    for (const MapRow& row : rows)
      if (filter->evaluateOnNamedData(row)) byMemory.insert(toInt32(row.values.at(L"id")));

    // The database part becomes the query's filter and the remainder, when there is one, is
    // applied to the rows that come back, so the two together must select what the whole filter
    // does.
    const SqlFilterSplit split = splitFilterForSql(filter, syntax);
    SelectQuery q = all;
    q.filter = split.database;
    const std::wstring sql = syntax.selectStatement(q);
    for (const MapRow& row : rowsOf(sql))
      if (!split.memory || split.memory->evaluateOnNamedData(row))
        bySql.insert(toInt32(row.values.at(L"id")));
    EXPECT_EQ(bySql, byMemory) << toUtf8(sql);
    // Counts filters selecting some but not all rows, the only ones whose agreement says
    // something.
    if (!byMemory.empty() && byMemory.size() < rows.size()) ++nonTrivial;
  }
  EXPECT_GT(nonTrivial, 100);  // the generator must not only make all-or-nothing filters
}

class JetAgreement : public ::testing::Test {
 protected:
  // Routes LIKE in the ado layer to LikePattern for the fixture's life; TearDown registers an
  // empty function so the hook does not outlive it.
  void SetUp() override {
    ado::registerLikeMatcher([](std::wstring_view text, std::wstring_view pattern) {
      return LikePattern(pattern).matches(text);
    });
    // The process id keeps parallel runs apart, and removing first lets Catalog::create start
    // fresh if an earlier run left the file.
    path_ = std::filesystem::path(::testing::TempDir()) /
            ("agreement-" + std::to_string(::getpid()) + ".mdb");
    std::filesystem::remove(path_);
    const std::wstring connection =
        L"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + fromUtf8(path_.string());
    ado::Catalog::create(connection);
    db_ = makeCom<ado::Connection>();
    db_->open(connection);
  }
  void TearDown() override {
    // Closed before its file is removed.
    db_->close();
    ado::registerLikeMatcher({});
    std::filesystem::remove(path_);
  }

  std::filesystem::path path_;
  ComPtr<ado::Connection> db_;
};

TEST_F(JetAgreement, GeneratedFiltersSelectTheSameRows) {
  const MSAccessSyntax access;
  expectAgreement(*db_, access);
}

// Column names holding a semicolon and quotes must reach the database as names, and a value
// holding SQL text as a literal.
TEST_F(JetAgreement, HostileNamesStayNames) {
  const MSAccessSyntax access;
  db_->execute(L"create table [ev t] (id int, s varchar(5), [x;drop] int, [q\"uo'te] varchar(5))");
  db_->execute(L"insert into [ev t] (id, [x;drop], [q\"uo'te]) values (1, 7, 'v')");
  SelectQuery q;
  q.table = L"ev t";
  q.columns = {L"x;drop", L"q\"uo'te"};
  // The row stores 'v' and is found with "V", so this comparison ignores case.
  q.filter = group(kFilterAnd, {cond(0, L"x;drop", 7), cond(0, L"q\"uo'te", L"V")});
  auto rs = db_->execute(access.selectStatement(q));
  ASSERT_TRUE(rs && !rs->eof());
  EXPECT_EQ(rs->value(0), Variant(7));
  EXPECT_EQ(rs->value(1), Variant(L"v"));
  // No row holds this text; the count that follows shows the table is still there.
  q.filter = cond(0, L"s", L"x'; drop table [ev t]; --");
  rs = db_->execute(access.selectStatement(q));
  EXPECT_TRUE(!rs || rs->eof());
  EXPECT_NO_THROW(db_->execute(L"select count(*) from [ev t]"));
  // The Jet back end cannot quote "]": the statement is refused, not mangled.
  q.columns = {L"a]b"};
  EXPECT_THROW(access.selectStatement(q), std::invalid_argument);
}

using test_services::mariaDbSettings;

TEST(MySqlAgreement, GeneratedFiltersSelectTheSameRows) {
  auto settings = mariaDbSettings();
  ORVANE_NEED_TEST_SERVICE(!settings.empty(), "the MariaDB test server is not running (scripts/test-services)");
  // Points the ODBC driver manager at the test server's configuration, overwriting any value
  // already set.
  if (settings.count("ODBCSYSINI")) setenv("ODBCSYSINI", settings["ODBCSYSINI"].c_str(), 1);
  auto db = makeCom<ado::Connection>();
  db->open(L"DRIVER={MySQL ODBC 3.51 Driver};SERVER=" + fromUtf8(settings["SERVER"]) +
           L";DATABASE=" + fromUtf8(settings["DATABASE"]) + L";UID=" + fromUtf8(settings["USER"]) +
           L";PWD=" + fromUtf8(settings["PASSWORD"]) + L";OPTION=3");
  const MySQLSyntax mySql;
  // The table may remain from a failed run, since expectAgreement creates it unconditionally; an
  // ASSERT inside expectAgreement only returns from it, so the drop after still runs.
  db->execute(L"DROP TABLE IF EXISTS `ev t`");
  expectAgreement(*db, mySql);
  db->execute(L"DROP TABLE IF EXISTS `ev t`");
}

}  // namespace
}  // namespace orvane
