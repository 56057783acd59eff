#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <random>
#include <set>

#include "analysis/datasource/ado_provider_syntax.h"
#include "analysis/datasource/named_data.h"
#include "analysis/filter/like_pattern.h"
#include "platform/ado/catalog.h"
#include "platform/ado/connection.h"
#include "platform/ado/like_hook.h"
#include "platform/ado/recordset.h"
#include "platform/oleaut/com_error.h"
#include "platform/oleaut/conversion.h"
#include "platform/oleaut/locale.h"

namespace orvane {
namespace {

EventFilterClausePtr cond(int code, const std::wstring& name, Variant value, bool negated = false,
                          int offset = 0) {
  auto c = makeConditionClause(code, FilterCondition{true, offset, 0, name, std::move(value)});
  c->setNegated(negated);
  return c;
}

EventFilterClausePtr group(int op, std::vector<EventFilterClausePtr> children, bool negated = false) {
  auto g = makeGroupingClause(op);
  for (auto& c : children) dynamic_cast<EventFilterGroupingBase&>(*g).add(c);
  g->setNegated(negated);
  return g;
}

const MSSqlServerSyntax kSqlServer;
const MSAccessSyntax kAccess;
const OracleSyntax kOracle;
const MySQLSyntax kMySql;

TEST(SqlDialects, IdentifiersAreQuotedAndEscaped) {
  struct Case {
    const wchar_t* name;
    const wchar_t* sqlServer;
    const wchar_t* oracle;
    const wchar_t* mySql;
  };
  const Case cases[] = {
      {L"Source IP", L"[Source IP]", L"\"Source IP\"", L"`Source IP`"},
      {L"a]b", L"[a]]b]", L"\"a]b\"", L"`a]b`"},
      {L"x;drop table t;--", L"[x;drop table t;--]", L"\"x;drop table t;--\"",
       L"`x;drop table t;--`"},
      {L"q\"uo`te'", L"[q\"uo`te']", L"\"q\"\"uo`te'\"", L"`q\"uo``te'`"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(kSqlServer.quoteIdentifier(c.name), c.sqlServer);
    EXPECT_EQ(kOracle.quoteIdentifier(c.name), c.oracle);
    EXPECT_EQ(kMySql.quoteIdentifier(c.name), c.mySql);
  }
  EXPECT_EQ(kAccess.quoteIdentifier(L"x;drop"), L"[x;drop]");
  EXPECT_EQ(kAccess.quoteIdentifier(L"a[b"), L"[a[b]");
  EXPECT_THROW(kAccess.quoteIdentifier(L"a]b"), std::invalid_argument);
  for (const AdoProviderSyntax* s :
       std::initializer_list<const AdoProviderSyntax*>{&kSqlServer, &kAccess, &kOracle, &kMySql}) {
    EXPECT_THROW(s->quoteIdentifier(L""), std::invalid_argument);
    EXPECT_THROW(s->quoteIdentifier(std::wstring(L"a\0b", 3)), std::invalid_argument);
  }
}

TEST(SqlDialects, ValueLiterals) {
  const double date = 40178.92017361111;  // 2009-12-31 22:05:03
  struct Case {
    const char* what;
    Variant value;
    const wchar_t* sqlServer;
    const wchar_t* access;
    const wchar_t* oracle;
    const wchar_t* mySql;
  };
  const Case cases[] = {
      {"null", Variant::null(), L"NULL", L"NULL", L"NULL", L"NULL"},
      {"quote", Variant(L"O'Brien"), L"'O''Brien'", L"'O''Brien'", L"'O''Brien'", L"'O''Brien'"},
      {"backslash", Variant(L"a\\'; drop"), L"'a\\''; drop'", L"'a\\''; drop'", L"'a\\''; drop'",
       L"'a\\\\''; drop'"},
      {"trailing backslash", Variant(L"x\\"), L"'x\\'", L"'x\\'", L"'x\\'", L"'x\\\\'"},
      {"unicode", Variant(L"\u00e9t\u00e9"), L"N'\u00e9t\u00e9'", L"'\u00e9t\u00e9'",
       L"'\u00e9t\u00e9'", L"'\u00e9t\u00e9'"},
      {"empty", Variant(), L"''", L"''", L"''", L"''"},
      {"int", Variant(-42), L"-42", L"-42", L"-42", L"-42"},
      {"double", Variant(1.5), L"1.5", L"1.5", L"1.5", L"1.5"},
      {"exact double", Variant(0.1 + 0.2), L"0.30000000000000004", L"0.30000000000000004",
       L"0.30000000000000004", L"0.30000000000000004"},
      {"float", Variant(0.5f), L"0.5", L"0.5", L"0.5", L"0.5"},
      {"int64", Variant(std::int64_t{-9000000000}), L"-9000000000", L"-9000000000",
       L"-9000000000", L"-9000000000"},
      {"currency", Variant::fromCurrency(Currency{12345}), L"1.2345", L"1.2345", L"1.2345",
       L"1.2345"},
      {"true", Variant::fromBool(true), L"1", L"-1", L"1", L"1"},
      {"false", Variant::fromBool(false), L"0", L"0", L"0", L"0"},
      {"date", Variant::fromDate(date), L"'2009-12-31T22:05:03'", L"40178.92017361111",
       L"to_date('2009-12-31 22:05:03', 'YYYY-MM-DD HH24:MI:SS')",
       L"CAST('2009-12-31 22:05:03' AS DATETIME)"},
      {"date only", Variant::fromDate(40178.0), L"'2009-12-31T00:00:00'", L"40178",
       L"to_date('2009-12-31 00:00:00', 'YYYY-MM-DD HH24:MI:SS')",
       L"CAST('2009-12-31 00:00:00' AS DATETIME)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(kSqlServer.valueLiteral(c.value), c.sqlServer);
    EXPECT_EQ(kAccess.valueLiteral(c.value), c.access);
    EXPECT_EQ(kOracle.valueLiteral(c.value), c.oracle);
    EXPECT_EQ(kMySql.valueLiteral(c.value), c.mySql);
  }
  EXPECT_THROW(kSqlServer.valueLiteral(Variant(std::wstring(L"a\0b", 3))), std::invalid_argument);
  EXPECT_THROW(kMySql.valueLiteral(Variant(std::numeric_limits<double>::infinity())), ComError);
}

TEST(SqlDialects, LiteralsIgnoreTheUserLocale) {
  const Lcid before = userLocale();
  try {
    setUserLocale(1031);
  } catch (...) {
    GTEST_SKIP() << "no German locale data";
  }
  const std::wstring number = kSqlServer.valueLiteral(Variant(1234.5));
  const std::wstring date = kSqlServer.valueLiteral(Variant::fromDate(40178.5));
  setUserLocale(before);
  EXPECT_EQ(number, L"1234.5");
  EXPECT_EQ(date, L"'2009-12-31T12:00:00'");
}

TEST(SqlDialects, WhereClausesAreNullAware) {
  struct Case {
    const char* what;
    EventFilterClausePtr filter;
    const wchar_t* sqlServer;
  };
  const Case cases[] = {
      {"equal", cond(0, L"a", 1), L"([a] IS NOT NULL AND [a] = 1)"},
      {"not equal", cond(1, L"a", 1), L"([a] IS NULL OR [a] <> 1)"},
      {"less", cond(2, L"a", 1), L"([a] IS NULL OR [a] < 1)"},
      {"less or equal", cond(3, L"a", 1), L"([a] IS NULL OR [a] <= 1)"},
      {"greater", cond(4, L"a", 1), L"([a] IS NOT NULL AND [a] > 1)"},
      {"greater or equal", cond(5, L"a", 1), L"([a] IS NOT NULL AND [a] >= 1)"},
      {"like", cond(6, L"Action", L"drop%"), L"([Action] IS NOT NULL AND [Action] LIKE 'drop%')"},
      {"negated", cond(0, L"a", 1, true), L"NOT ([a] IS NOT NULL AND [a] = 1)"},
      {"equal null", cond(0, L"a", Variant::null()), L"[a] IS NULL"},
      {"not equal null", cond(1, L"a", Variant::null()), L"[a] IS NOT NULL"},
      {"less than null", cond(2, L"a", Variant::null()), L"1=0"},
      {"at most null", cond(3, L"a", Variant::null()), L"[a] IS NULL"},
      {"above null", cond(4, L"a", Variant::null()), L"[a] IS NOT NULL"},
      {"at least null", cond(5, L"a", Variant()), L"1=1"},
      {"and", group(0, {cond(0, L"a", 1), cond(0, L"b", L"x")}),
       L"(([a] IS NOT NULL AND [a] = 1) AND ([b] IS NOT NULL AND [b] = 'x'))"},
      {"not-or", group(3, {cond(0, L"a", Variant::null()), cond(0, L"b", Variant::null())}),
       L"NOT ([a] IS NULL OR [b] IS NULL)"},
      {"negated not-and", group(2, {cond(0, L"a", Variant::null())}, true), L"([a] IS NULL)"},
      {"empty groups", group(1, {group(0, {}), group(1, {}), group(2, {}), group(3, {})}),
       L"((1=1) OR (1=0) OR NOT (1=1) OR NOT (1=0))"},
      {"hostile column and value", cond(0, L"x];drop table t;--", L"'; drop table t; --"),
       L"([x]];drop table t;--] IS NOT NULL AND [x]];drop table t;--] = '''; drop table t; --')"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(kSqlServer.whereClause(*c.filter), c.sqlServer);
  }
  EXPECT_EQ(kMySql.whereClause(*cond(0, L"a`b", L"x\\")), L"(`a``b` IS NOT NULL AND `a``b` = 'x\\\\')");
}

TEST(SqlDialects, WhatMemoryMustEvaluate) {
  struct Case {
    const char* what;
    EventFilterClausePtr filter;
    bool sqlServer, access, oracle, mySql;
  };
  const Case cases[] = {
      {"plain", cond(0, L"a", 1), true, true, true, true},
      {"sequence offset", cond(0, L"a", 1, false, 1), false, false, false, false},
      {"like set", cond(6, L"a", L"[a-c]%"), false, true, false, false},
      {"like backslash", cond(6, L"a", L"a\\%"), true, true, false, false},
      {"text on oracle", cond(0, L"a", L"x"), true, true, false, true},
      {"date", cond(4, L"d", Variant::fromDate(40000.5)), true, true, true, true},
      {"infinite", cond(2, L"a", std::numeric_limits<double>::infinity()), false, false, false,
       false},
      {"bracket name on Jet", cond(0, L"a]b", 1), true, false, true, true},
      {"NUL in text", cond(0, L"a", std::wstring(L"x\0y", 3)), false, false, false, false},
      {"one bad child", group(1, {cond(0, L"a", 1), cond(0, L"b", 2, false, 2)}), false, false,
       false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(kSqlServer.canExpress(*c.filter), c.sqlServer);
    EXPECT_EQ(kAccess.canExpress(*c.filter), c.access);
    EXPECT_EQ(kOracle.canExpress(*c.filter), c.oracle);
    EXPECT_EQ(kMySql.canExpress(*c.filter), c.mySql);
  }
  EXPECT_THROW(kSqlServer.whereClause(*cond(0, L"a", 1, false, 1)), SqlFilterNotExpressible);
  SelectQuery q;
  q.table = L"t";
  q.filter = cond(6, L"a", L"[x]");
  EXPECT_THROW(kMySql.selectStatement(q), SqlFilterNotExpressible);
}

TEST(SqlDialects, SplitSendsWhatTheDatabaseCanEvaluate) {
  auto sqlPart = cond(0, L"a", 1);
  auto memoryPart = cond(0, L"b", 2, false, 1);
  SqlFilterSplit split = splitFilterForSql(group(0, {sqlPart, memoryPart}), kSqlServer);
  EXPECT_EQ(split.database, sqlPart);
  EXPECT_EQ(split.memory, memoryPart);

  auto whole = group(1, {sqlPart, memoryPart});
  split = splitFilterForSql(whole, kSqlServer);
  EXPECT_FALSE(split.database);
  EXPECT_EQ(split.memory, whole);

  auto negatedAnd = group(0, {sqlPart, memoryPart}, true);
  split = splitFilterForSql(negatedAnd, kSqlServer);
  EXPECT_EQ(split.memory, negatedAnd);

  split = splitFilterForSql(sqlPart, kSqlServer);
  EXPECT_EQ(split.database, sqlPart);
  EXPECT_FALSE(split.memory);
  split = splitFilterForSql(nullptr, kSqlServer);
  EXPECT_FALSE(split.database || split.memory);

  auto text = cond(0, L"s", L"x");
  auto number = cond(4, L"n", 3);
  auto other = cond(0, L"s2", L"y");
  split = splitFilterForSql(group(0, {text, number, other}), kOracle);
  EXPECT_EQ(split.database, number);
  ASSERT_TRUE(split.memory);
  EXPECT_EQ(kSqlServer.whereClause(*split.memory),
            L"(([s] IS NOT NULL AND [s] = 'x') AND ([s2] IS NOT NULL AND [s2] = 'y'))");
}

SelectQuery eventsQuery() {
  SelectQuery q;
  q.table = L"Events";
  q.columns = {L"SrcIP", L"DstIP"};
  q.filter = cond(0, L"Proto", L"udp");
  q.distinct = true;
  q.rowLimit = 100;
  return q;
}

TEST(SqlDialects, SelectStatements) {
  const SelectQuery q = eventsQuery();
  EXPECT_EQ(kSqlServer.selectStatement(q),
            L"select distinct top 100\n\t[SrcIP],\n\t[DstIP]\nfrom [Events]\n"
            L"where ([Proto] IS NOT NULL AND [Proto] = 'udp')");
  EXPECT_EQ(kMySql.selectStatement(q),
            L"select distinct\n\t`SrcIP`,\n\t`DstIP`\nfrom `Events`\n"
            L"where (`Proto` IS NOT NULL AND `Proto` = 'udp') limit 100");

  SelectQuery plain;
  plain.table = L"x;drop";
  EXPECT_EQ(kAccess.selectStatement(plain), L"select *\nfrom [x;drop]");
  plain.distinct = true;
  EXPECT_EQ(kOracle.selectStatement(plain), L"select distinct *\nfrom \"x;drop\"");

  SelectQuery counted;
  counted.table = L"t";
  counted.columns = {L"n", L"e"};
  counted.selectItems = {{2, L""}, {1, L"max(x)"}};
  EXPECT_EQ(kSqlServer.selectStatement(counted),
            L"select\n\tcount(*) [n],\n\tmax(x) [e]\nfrom [t]");
  EXPECT_EQ(kAccess.selectStatement(counted),
            L"select\n\tcount(*) as [n],\n\tmax(x) as [e]\nfrom [t]");
  EXPECT_EQ(kOracle.selectStatement(counted),
            L"select\n\tcount(*) \"n\",\n\tmax(x) \"e\"\nfrom \"t\"");
  counted.selectItems = {{2, L"a]b"}, {3, L"ignored"}};
  EXPECT_EQ(kMySql.selectStatement(counted), L"select\n\tcount(`a]b`) `n`,\n\t`e`\nfrom `t`");
  counted.selectItems = {{2, L""}};
  EXPECT_THROW(kMySql.selectStatement(counted), std::invalid_argument);
}

TEST(SqlDialects, RowLimitsApplyAfterOrdering) {
  SelectQuery q;
  q.table = L"t";
  q.rowLimit = 10;
  EXPECT_EQ(kOracle.selectStatement(q), L"select *\nfrom \"t\"\nwhere rownum <= 10");
  q.filter = cond(4, L"n", 3);
  EXPECT_EQ(kOracle.selectStatement(q),
            L"select *\nfrom \"t\"\nwhere (rownum <= 10) and ((\"n\" IS NOT NULL AND \"n\" > 3))");
  appendOrderByColumns(q.orderBy, {L"a", L"b"}, true);
  q.orderBy.push_back(OrderItem{L"c", false});
  EXPECT_EQ(kOracle.selectStatement(q),
            L"select * from (\nselect *\nfrom \"t\"\nwhere (\"n\" IS NOT NULL AND \"n\" > 3)"
            L"\norder by \"a\",\"b\",\"c\" desc\n) where rownum <= 10");
  EXPECT_EQ(kMySql.selectStatement(q),
            L"select *\nfrom `t`\nwhere (`n` IS NOT NULL AND `n` > 3)\norder by `a`,`b`,`c` desc "
            L"limit 10");
  EXPECT_EQ(kSqlServer.selectStatement(q),
            L"select top 10 *\nfrom [t]\nwhere ([n] IS NOT NULL AND [n] > 3)\norder by "
            L"[a],[b],[c] desc");
  q.orderBy.clear();
  q.filter.reset();
  q.distinct = true;
  EXPECT_EQ(kOracle.selectStatement(q),
            L"select * from (\nselect distinct *\nfrom \"t\"\n) where rownum <= 10");
}

TEST(SqlDialects, DialectPerConnectionKind) {
  EXPECT_TRUE(dynamic_cast<MSSqlServerSyntax*>(syntaxForConnectionKind(0).get()));
  for (int kind : {1, 3, 9})
    EXPECT_TRUE(dynamic_cast<MSAccessSyntax*>(syntaxForConnectionKind(kind).get()));
  EXPECT_TRUE(dynamic_cast<OracleSyntax*>(syntaxForConnectionKind(2).get()));
  EXPECT_TRUE(dynamic_cast<MySQLSyntax*>(syntaxForConnectionKind(4).get()));
  EXPECT_THROW(syntaxForConnectionKind(5), std::invalid_argument);
}

// ---- SQL and memory agree ----

class MapRow final : public AbstractNamedData {
 public:
  std::map<std::wstring, Variant> values;
  Variant getValue(const std::wstring& name) const override { return values.at(name); }
};

class SqlMemoryAgreement : public testing::Test {
 protected:
  void SetUp() override {
    ado::registerLikeMatcher([](std::wstring_view text, std::wstring_view pattern) {
      return LikePattern(pattern).matches(text);
    });
    path_ = std::filesystem::path(testing::TempDir()) /
            ("agreement-" + std::to_string(::getpid()) + ".mdb");
    std::filesystem::remove(path_);
    const std::wstring connection =
        L"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + path_.wstring();
    ado::Catalog::create(connection);
    db_ = makeCom<ado::Connection>();
    db_->open(connection);
    db_->execute(L"create table [ev t] (id int, n int, r double, s varchar(20), d datetime, "
                 L"[x;drop] int, [q\"uo'te] varchar(5))");
  }
  void TearDown() override {
    db_->close();
    ado::registerLikeMatcher({});
    std::filesystem::remove(path_);
  }

  void insert(int id, Variant n, Variant r, Variant s, Variant d) {
    db_->execute(L"insert into [ev t] (id, n, r, s, d) values (?, ?, ?, ?, ?)",
                 {Variant(id), n, r, s, d}, nullptr);
  }

  std::filesystem::path path_;
  ComPtr<ado::Connection> db_;
};

Variant pick(std::mt19937& rng, const std::vector<Variant>& values) {
  return values[std::uniform_int_distribution<std::size_t>(0, values.size() - 1)(rng)];
}

const std::vector<Variant>& numbers() {
  static const std::vector<Variant> v = {Variant(-1), Variant(0), Variant(2), Variant(5),
                                         Variant(2.5), Variant::null()};
  return v;
}
const std::vector<Variant>& texts() {
  static const std::vector<Variant> v = {Variant(L"alpha"), Variant(L"Beta"), Variant(L"gamma"),
                                         Variant(L"ALPHA"), Variant(L"it's"), Variant(L"a_b"),
                                         Variant(L""), Variant::null()};
  return v;
}
const std::vector<Variant>& patterns() {
  static const std::vector<Variant> v = {Variant(L"a%"), Variant(L"%A"), Variant(L"_eta"),
                                         Variant(L"[a-c]%"), Variant(L"%'%"), Variant(L"a[_]b"),
                                         Variant(L"%"), Variant(L"")};
  return v;
}
const std::vector<Variant>& dates() {
  static const std::vector<Variant> v = {Variant::fromDate(40000.25), Variant::fromDate(40000.5),
                                         Variant::fromDate(40001.0), Variant::null()};
  return v;
}

EventFilterClausePtr randomFilter(std::mt19937& rng, int depth) {
  std::uniform_int_distribution<int> coin(0, 9);
  const bool negated = coin(rng) < 3;
  if (depth > 0 && coin(rng) < 4) {
    std::vector<EventFilterClausePtr> children;
    const int n = std::uniform_int_distribution<int>(0, 3)(rng);
    for (int i = 0; i < n; ++i) children.push_back(randomFilter(rng, depth - 1));
    return group(std::uniform_int_distribution<int>(0, 3)(rng), children, negated);
  }
  switch (std::uniform_int_distribution<int>(0, 4)(rng)) {
    case 0: return cond(coin(rng) % 6, L"n", pick(rng, numbers()), negated);
    case 1: return cond(coin(rng) % 6, L"r", pick(rng, numbers()), negated);
    case 2: return cond(coin(rng) % 6, L"s", pick(rng, texts()), negated);
    case 3: return cond(6, L"s", pick(rng, patterns()), negated);
    default: return cond(coin(rng) % 6, L"d", pick(rng, dates()), negated);
  }
}

TEST_F(SqlMemoryAgreement, GeneratedFiltersSelectTheSameRows) {
  int id = 0;
  for (const Variant& n : numbers()) {
    for (const Variant& s : texts()) {
      insert(id, n, n.isNull() ? Variant::null() : Variant(id * 0.5), s, dates()[id % 4]);
      ++id;
    }
  }

  std::vector<MapRow> rows;
  auto all = db_->execute(L"select * from [ev t] order by id");
  for (; !all->eof(); all->moveNext()) {
    MapRow row;
    for (const wchar_t* name : {L"id", L"n", L"r", L"s", L"d"}) row.values[name] = all->value(name);
    rows.push_back(row);
  }
  ASSERT_EQ(rows.size(), static_cast<std::size_t>(id));

  std::mt19937 rng(20091231);
  int nonTrivial = 0;
  for (int i = 0; i < 400; ++i) {
    const EventFilterClausePtr filter = randomFilter(rng, 3);
    SCOPED_TRACE(testing::Message() << "filter #" << i);
    ASSERT_TRUE(kAccess.canExpress(*filter));
    SelectQuery q;
    q.table = L"ev t";
    q.columns = {L"id"};
    q.filter = filter;
    const std::wstring sql = kAccess.selectStatement(q);
    std::set<std::int32_t> bySql, byMemory;
    for (auto rs = db_->execute(sql); rs && !rs->eof(); rs->moveNext())
      bySql.insert(toInt32(rs->value(L"id")));
    for (const MapRow& row : rows)
      if (filter->evaluateOnNamedData(row)) byMemory.insert(toInt32(row.values.at(L"id")));
    EXPECT_EQ(bySql, byMemory) << testing::PrintToString(sql);
    if (!byMemory.empty() && byMemory.size() < rows.size()) ++nonTrivial;
  }
  EXPECT_GT(nonTrivial, 100);  // the generator must not only make all-or-nothing filters
}

TEST_F(SqlMemoryAgreement, HostileNamesStayNames) {
  db_->execute(L"insert into [ev t] (id, [x;drop], [q\"uo'te]) values (1, 7, 'v')");
  SelectQuery q;
  q.table = L"ev t";
  q.columns = {L"x;drop", L"q\"uo'te"};
  q.filter = group(kFilterAnd, {cond(0, L"x;drop", 7), cond(0, L"q\"uo'te", L"V")});
  auto rs = db_->execute(kAccess.selectStatement(q));
  ASSERT_TRUE(rs && !rs->eof());
  EXPECT_EQ(rs->value(0), Variant(7));
  EXPECT_EQ(rs->value(1), Variant(L"v"));
  q.filter = cond(0, L"s", L"x'; drop table [ev t]; --");
  rs = db_->execute(kAccess.selectStatement(q));
  EXPECT_TRUE(!rs || rs->eof());
  EXPECT_NO_THROW(db_->execute(L"select count(*) from [ev t]"));
  // The Jet back end cannot quote "]": the statement is refused, not mangled.
  q.columns = {L"a]b"};
  EXPECT_THROW(kAccess.selectStatement(q), std::invalid_argument);
}

}  // namespace
}  // namespace orvane
