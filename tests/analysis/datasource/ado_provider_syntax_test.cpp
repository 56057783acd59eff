/*
 * Checks the four SQL dialects used to build statements for ADO providers. The tests cover quoting
 * of identifiers and values, WHERE clauses built from event filter trees, and which filters each
 * database can evaluate versus what must be evaluated in memory. They also cover how
 * splitFilterForSql divides a filter between the two, full select statements with distinct,
 * aggregates, ordering and row limits, and the choice of dialect by connection kind. Filters come
 * from the cond and group helpers, where a small integer picks the comparison or group kind that
 * each case's label names. The dialect objects are shared constants used only through const
 * methods.
 */
#include <gtest/gtest.h>


#include "analysis/datasource/ado_provider_syntax.h"
#include "tests/analysis/filter/clause_test_helpers.h"
#include "platform/oleaut/com_error.h"
#include "platform/oleaut/locale.h"

namespace orvane {
namespace {

using testing_clauses::cond;
using testing_clauses::group;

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
  // SQL Server brackets a name and doubles a closing bracket. Oracle uses double quotes and
  // doubles an inner double quote. MySQL uses backticks and doubles an inner backtick. A character
  // special to one dialect passes unchanged in the others, and semicolons and comment markers stay
  // inside the quoted name.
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
  // Access brackets names too but doubles nothing, so a name containing ] is refused with
  // invalid_argument, while an opening bracket passes through.
  EXPECT_THROW(kAccess.quoteIdentifier(L"a]b"), std::invalid_argument);
  for (const AdoProviderSyntax* s :
       std::initializer_list<const AdoProviderSyntax*>{&kSqlServer, &kAccess, &kOracle, &kMySql}) {
    EXPECT_THROW(s->quoteIdentifier(L""), std::invalid_argument);
    // The explicit length 3 keeps the NUL inside the string; every dialect refuses it, as it
    // refuses an empty name.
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
  // Every dialect doubles a single quote in text, and only MySQL also doubles backslashes, so a
  // trailing backslash cannot reach the closing quote. SQL Server marks the accented text with N;
  // plain ASCII text gets no prefix. A default Variant gives '' here, unlike null. Doubles keep
  // full round-trip digits (0.1+0.2 shows all 17), and currency 12345 prints as 1.2345. True is 1
  // except in Access, where it is -1. Dates take four shapes: an ISO string, the raw serial number
  // for Access, to_date for Oracle, and CAST for MySQL.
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
  // Text with a NUL has no literal and is refused with invalid_argument; an infinite double fails
  // with a ComError instead.
  EXPECT_THROW(kSqlServer.valueLiteral(Variant(std::wstring(L"a\0b", 3))), std::invalid_argument);
  EXPECT_THROW(kMySql.valueLiteral(Variant(std::numeric_limits<double>::infinity())), ComError);
}

TEST(SqlDialects, LiteralsIgnoreTheUserLocale) {
  // The current locale is saved so it can be put back after the literals are taken.
  const Lcid before = userLocale();
  try {
    // Where the locale cannot be set, the test is skipped rather than failed.
    setUserLocale(1031);
  } catch (...) {
    GTEST_SKIP() << "no German locale data";
  }
  const std::wstring number = kSqlServer.valueLiteral(Variant(1234.5));
  const std::wstring date = kSqlServer.valueLiteral(Variant::fromDate(40178.5));
  // The locale is restored before the checks run. The expected texts keep the point as decimal
  // separator and the ISO date, whatever the locale's formats.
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
  // Conditions on a column that may be NULL place NULL rows as if NULL sorted below every value.
  // Equal, greater and LIKE exclude NULL; not-equal, less and less-or-equal include it. Against a
  // NULL value, a comparison reduces to IS NULL, IS NOT NULL, or a constant: nothing is less than
  // NULL (1=0), and everything is at least NULL (1=1). Group kinds 0 and 1 join with AND and OR,
  // and 2 and 3 are their NOT forms. An empty AND is 1=1 and an empty OR is 1=0. Negating a
  // not-and cancels its NOT.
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
  // MySQL doubles the backtick in the name and the backslash in the value.
  EXPECT_EQ(kMySql.whereClause(*cond(0, L"a`b", L"x\\")), L"(`a``b` IS NOT NULL AND `a``b` = 'x\\\\')");
}

TEST(SqlDialects, WhatMemoryMustEvaluate) {
  struct Case {
    const char* what;
    EventFilterClausePtr filter;
    bool sqlServer, access, oracle, mySql;
  };
  // A sequence offset (the fifth cond argument) is never expressible. Character sets in LIKE are
  // accepted only by Access, and a backslash in a LIKE pattern only by SQL Server and Access.
  // Oracle refuses text comparisons. Infinity, NUL in text and ordering on booleans are refused
  // everywhere. A ] in a name is refused only by Access, matching its quoteIdentifier. A group is
  // expressible only if all its children are.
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
      {"boolean equality", cond(1, L"f", Variant::fromBool(true)), true, true, true, true},
      // Memory orders true below false, the engines their 1 above 0.
      {"boolean ordering", cond(4, L"f", Variant::fromBool(false)), false, false, false, false},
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
  // What canExpress rejects, whereClause refuses with SqlFilterNotExpressible. selectStatement
  // refuses it the same way through its filter, here MySQL's LIKE set.
  EXPECT_THROW(kSqlServer.whereClause(*cond(0, L"a", 1, false, 1)), SqlFilterNotExpressible);
  SelectQuery q;
  q.table = L"t";
  q.filter = cond(6, L"a", L"[x]");
  EXPECT_THROW(kMySql.selectStatement(q), SqlFilterNotExpressible);
}

TEST(SqlDialects, SplitSendsWhatTheDatabaseCanEvaluate) {
  auto sqlPart = cond(0, L"a", 1);
  auto memoryPart = cond(0, L"b", 2, false, 1);
  // In an AND group, the expressible child goes to the database and the other stays for memory. A
  // group of two gives back the child pointers themselves.
  SqlFilterSplit split = splitFilterForSql(group(0, {sqlPart, memoryPart}), kSqlServer);
  EXPECT_EQ(split.database, sqlPart);
  EXPECT_EQ(split.memory, memoryPart);

  auto whole = group(1, {sqlPart, memoryPart});
  // An OR cannot be divided, because a row the database drops could still pass the other branch,
  // so the whole group stays in memory.
  split = splitFilterForSql(whole, kSqlServer);
  EXPECT_FALSE(split.database);
  EXPECT_EQ(split.memory, whole);

  auto negatedAnd = group(0, {sqlPart, memoryPart}, true);
  // A negated AND is kept whole too, since the NOT of one part is not a part of the NOT.
  split = splitFilterForSql(negatedAnd, kSqlServer);
  EXPECT_EQ(split.memory, negatedAnd);

  split = splitFilterForSql(sqlPart, kSqlServer);
  EXPECT_EQ(split.database, sqlPart);
  EXPECT_FALSE(split.memory);
  // No filter gives two empty halves.
  split = splitFilterForSql(nullptr, kSqlServer);
  EXPECT_FALSE(split.database || split.memory);

  auto text = cond(0, L"s", L"x");
  auto number = cond(4, L"n", 3);
  auto other = cond(0, L"s2", L"y");
  // Oracle refuses text, so only the numeric child goes to it. The two text children stay for
  // memory, regrouped as an AND in their original order.
  split = splitFilterForSql(group(0, {text, number, other}), kOracle);
  EXPECT_EQ(split.database, number);
  ASSERT_TRUE(split.memory);
  // SQL Server renders the memory part only to show its shape.
  EXPECT_EQ(kSqlServer.whereClause(*split.memory),
            L"(([s] IS NOT NULL AND [s] = 'x') AND ([s2] IS NOT NULL AND [s2] = 'y'))");
}

// Uses every option of a simple query: listed columns, a filter, distinct and a row limit.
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
  // SQL Server writes the limit as top, after distinct. MySQL appends limit after the where
  // clause.
  EXPECT_EQ(kSqlServer.selectStatement(q),
            L"select distinct top 100\n\t[SrcIP],\n\t[DstIP]\nfrom [Events]\n"
            L"where ([Proto] IS NOT NULL AND [Proto] = 'udp')");
  EXPECT_EQ(kMySql.selectStatement(q),
            L"select distinct\n\t`SrcIP`,\n\t`DstIP`\nfrom `Events`\n"
            L"where (`Proto` IS NOT NULL AND `Proto` = 'udp') limit 100");

  SelectQuery plain;
  plain.table = L"x;drop";
  // No columns means select *. The table name is quoted whole, semicolon included.
  EXPECT_EQ(kAccess.selectStatement(plain), L"select *\nfrom [x;drop]");
  plain.distinct = true;
  EXPECT_EQ(kOracle.selectStatement(plain), L"select distinct *\nfrom \"x;drop\"");

  SelectQuery counted;
  counted.table = L"t";
  counted.columns = {L"n", L"e"};
  // selectItems pair with columns by position, and the column name becomes the alias. Kind 2 with
  // empty text gives count(*), and with text gives count of that quoted name. Kind 1 writes its
  // text as given, and kind 3 ignores its text and selects the column itself. Access needs as
  // before the alias; the others do not.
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
  // With one select item for two columns, MySQL refuses the query.
  EXPECT_THROW(kMySql.selectStatement(counted), std::invalid_argument);
}

TEST(SqlDialects, RowLimitsApplyAfterOrdering) {
  SelectQuery q;
  q.table = L"t";
  q.rowLimit = 10;
  // Oracle has no top or limit, so the limit becomes a rownum condition, ANDed in front of the
  // filter when there is one.
  EXPECT_EQ(kOracle.selectStatement(q), L"select *\nfrom \"t\"\nwhere rownum <= 10");
  q.filter = cond(4, L"n", 3);
  EXPECT_EQ(kOracle.selectStatement(q),
            L"select *\nfrom \"t\"\nwhere (rownum <= 10) and ((\"n\" IS NOT NULL AND \"n\" > 3))");
  // appendOrderByColumns with true adds a and b without desc; the pushed item with false is
  // written with desc.
  appendOrderByColumns(q.orderBy, {L"a", L"b"}, true);
  q.orderBy.push_back(OrderItem{L"c", false});
  // rownum is assigned before ordering, so with order by (or distinct, below) Oracle wraps the
  // query and applies rownum outside it.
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
  // Kind 0 is SQL Server; 1, 3 and 9 are Access; 2 is Oracle; 4 is MySQL; 5 is refused with
  // invalid_argument.
  EXPECT_TRUE(dynamic_cast<MSSqlServerSyntax*>(syntaxForConnectionKind(0).get()));
  for (int kind : {1, 3, 9})
    EXPECT_TRUE(dynamic_cast<MSAccessSyntax*>(syntaxForConnectionKind(kind).get()));
  EXPECT_TRUE(dynamic_cast<OracleSyntax*>(syntaxForConnectionKind(2).get()));
  EXPECT_TRUE(dynamic_cast<MySQLSyntax*>(syntaxForConnectionKind(4).get()));
  EXPECT_THROW(syntaxForConnectionKind(5), std::invalid_argument);
}

}  // namespace
}  // namespace orvane
