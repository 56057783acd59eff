/*
 * Tests the conversion of Jet SQL text into SQLite SQL by translateJetSql, and the Jet date
 * helpers parseJetDate and formatIsoDate. translateJetSql returns a JetStatement holding the
 * rewritten sql and, for SELECT ... INTO, the target in intoTable. Malformed input throws
 * ComError, and some tests check that its description names the cause. A parameterised table
 * covers the plain rewrites, while separate tests cover CREATE TABLE, SELECT INTO, comments,
 * errors, the TOP range and date parsing.
 */
#include "platform/ado/jet_sql.h"

#include <gtest/gtest.h>

#include "platform/ado/jet_date.h"
#include "platform/oleaut/com_error.h"
#include "platform/oleaut/utf8.h"

namespace orvane::ado {
namespace {

// One case pairs a Jet statement with the exact SQLite text expected for it, compared whole.
struct RewriteCase {
  const wchar_t* jet;
  const wchar_t* sqlite;
};

class JetSqlRewrite : public ::testing::TestWithParam<RewriteCase> {};

TEST_P(JetSqlRewrite, GivesSqlite) {
  EXPECT_EQ(translateJetSql(GetParam().jet).sql, GetParam().sqlite);
}

// The cases show several rules. TOP n becomes LIMIT n at the end of its own select, so a
// subquery's limit stays inside its parentheses. #1/5/2004# becomes day 37991, and noon adds 0.5.
// True and false become -1 and 0, and & becomes ||. A double-quoted string becomes single-quoted,
// with its apostrophe doubled. A bracketed name becomes double-quoted, with any inner quote
// doubled. Text inside single quotes is left alone.
INSTANTIATE_TEST_SUITE_P(
    Cases, JetSqlRewrite,
    ::testing::Values(
        RewriteCase{L"select top 1 * from [M_a b]", L"select * from \"M_a b\" LIMIT 1"},
        RewriteCase{L"SELECT DISTINCT TOP 5 x FROM t ORDER BY x", L"SELECT DISTINCT x FROM t ORDER BY x LIMIT 5"},
        RewriteCase{L"select a from t where b in (select top 2 c from u)",
                    L"select a from t where b in (select c from u LIMIT 2)"},
        RewriteCase{L"select * from t where d > #1/5/2004#", L"select * from t where d > 37991"},
        RewriteCase{L"select * from t where d = #2004-01-05 12:00:00#", L"select * from t where d = 37991.5"},
        RewriteCase{L"update [x_Dictionary] set itemCounter = itemCounter + 1 where ISNULL(itemValue)",
                    L"update \"x_Dictionary\" set itemCounter = itemCounter + 1 where ((itemValue) IS NULL)"},
        RewriteCase{L"select * from t where isnull([a]) and f = True or g = false",
                    L"select * from t where ((\"a\") IS NULL) and f = -1 or g = 0"},
        RewriteCase{L"select \"it's\" & name from t", L"select 'it''s' || name from t"},
        RewriteCase{L"select * from log#csv", L"select * from \"log#csv\""},
        RewriteCase{L"select * from [a\"b]", L"select * from \"a\"\"b\""},
        RewriteCase{L"select 'top 3 #x# [y]' from t", L"select 'top 3 #x# [y]' from t"},
        RewriteCase{L"insert into t (a) values(?)", L"insert into t (a) values(?)"},
        RewriteCase{L"CREATE INDEX [idx_T_Seq] ON [T_Seq] (orvane_EventID)",
                    L"CREATE INDEX \"idx_T_Seq\" ON \"T_Seq\" (orvane_EventID)"}));

// An identity column becomes INTEGER PRIMARY KEY AUTOINCREMENT, and the named PRIMARY KEY
// constraint on that same column is dropped. varchar and text columns gain COLLATE NOCASE, but
// float does not.
TEST(JetSqlRewrite, CreateTableIdentityTakesThePrimaryKeyAndTextIgnoresCase) {
  const std::wstring sql = translateJetSql(
      L"create table [T] (\n\t  orvane_EventID int identity\n\t, membership float\n\t, [Src IP] varchar(250)"
      L"\n\t, orvane_CompiledData text\n\t, CONSTRAINT [T_PrimaryKey] PRIMARY KEY (orvane_EventID)\n)").sql;
  EXPECT_EQ(sql,
            L"create table \"T\" (\n\t  orvane_EventID INTEGER PRIMARY KEY AUTOINCREMENT\n\t, membership float"
            L"\n\t, \"Src IP\" varchar(250) COLLATE NOCASE\n\t, orvane_CompiledData text COLLATE NOCASE\n)");
}

// With no identity column, the table's own PRIMARY KEY constraint is kept word for word.
TEST(JetSqlRewrite, OtherPrimaryKeysStay) {
  const std::wstring sql =
      translateJetSql(L"create table t (a int, b varchar(10), CONSTRAINT pk PRIMARY KEY (a))").sql;
  EXPECT_NE(sql.find(L"CONSTRAINT pk PRIMARY KEY (a)"), std::wstring::npos);
}

// The INTO clause is cut from the select and its bracketed name is reported unquoted. INSERT INTO
// is not a select target, so intoTable stays empty.
TEST(JetSqlRewrite, SelectIntoNamesTheTarget) {
  const JetStatement s = translateJetSql(L"SELECT a, count(*) AS n INTO [tmp T] FROM t GROUP BY a");
  EXPECT_EQ(s.intoTable, L"tmp T");
  EXPECT_EQ(s.sql, L"SELECT a, count(*) AS n FROM t GROUP BY a");
  EXPECT_TRUE(translateJetSql(L"INSERT INTO t SELECT * FROM u").intoTable.empty());
}

// A comment stays as it is, and what it holds (a quote, a bracket, a '#', a first word) is no part
// of the statement: the statement after it is rewritten as it would be without it.
TEST(JetSqlRewrite, CommentsAreKeptAndReadAsNothing) {
  // The apostrophe, bracket and #...# inside the line comment would otherwise open a string, name
  // or date.
  const JetStatement into = translateJetSql(L"-- the analyst's [copy] of #week#\nselect top 2 a into [t 2] from u");
  EXPECT_EQ(into.intoTable, L"t 2");
  EXPECT_EQ(into.sql, L"-- the analyst's [copy] of #week#\nselect a from u LIMIT 2");
  const JetStatement block = translateJetSql(L"/* it's */ select [a] from t /* [b */ where d > #1/5/2004# -- end's");
  EXPECT_EQ(block.sql, L"/* it's */ select \"a\" from t /* [b */ where d > 37991 -- end's");
  const std::wstring created =
      translateJetSql(L"/* table */ -- of ids\ncreate table [T] (id int identity, name text)").sql;
  EXPECT_NE(created.find(L"id INTEGER PRIMARY KEY AUTOINCREMENT"), std::wstring::npos) << toUtf8(created);
  EXPECT_NE(created.find(L"name text COLLATE NOCASE"), std::wstring::npos) << toUtf8(created);
}

// An impossible date, an unclosed quote or bracket, a non-numeric TOP and TOP ... PERCENT each
// throw.
TEST(JetSqlRewrite, MalformedInputIsAClearError) {
  for (const wchar_t* bad : {L"select * from t where d = #13/45/2004#", L"select 'open", L"select [open",
                             L"select top x from t", L"select top 10 percent * from t"}) {
    EXPECT_THROW(translateJetSql(bad), ComError) << bad;
  }
}

// A name in brackets ends at its first ']': a list file named "ports]x.csv", written as
// [ports]]x#csv] by a script that doubles ']', was refused as an unterminated date literal.
TEST(JetSqlRewrite, ANameHoldingABracketIsRefusedSayingSo) {
  for (const wchar_t* sql : {L"select * from [ports]]x#csv]", L"select [a]]b] from t", L"select * from [x]]]"}) {
    try {
      translateJetSql(sql);
      ADD_FAILURE() << toUtf8(sql);
    } catch (const ComError& e) {
      EXPECT_NE(e.description().find(L"holds ']', which a table or column name cannot hold"), std::wstring::npos)
          << toUtf8(e.description());
    }
  }
  // The description quotes the name with its doubled ']' read as one.
  try {
    translateJetSql(L"select * from [ports]]x#csv]");
  } catch (const ComError& e) {
    EXPECT_NE(e.description().find(L"'ports]x#csv'"), std::wstring::npos) << toUtf8(e.description());
  }
}

// A row count beyond SQLite's signed 64-bit LIMIT once wrapped into another limit (or none).
TEST(JetSqlRewrite, TopCountsUpToTheLimitRangeOnly) {
  // 9223372036854775807 is 2^63 - 1, the largest count accepted. One more, a value past 2^64, and
  // an oversized count inside a subquery all fail with "too large".
  EXPECT_EQ(translateJetSql(L"select top 9223372036854775807 * from t").sql,
            L"select * from t LIMIT 9223372036854775807");
  for (const wchar_t* bad : {L"select top 9223372036854775808 * from t",
                             L"select top 18446744073709551617 * from t",
                             L"select a from t where b in (select top 9999999999999999999 c from u)"}) {
    try {
      translateJetSql(bad);
      ADD_FAILURE() << "no error for " << ::testing::PrintToString(std::wstring(bad));
    } catch (const ComError& e) {
      EXPECT_NE(e.description().find(L"too large"), std::wstring::npos);
    }
  }
}

// Dates count days from 12/30/1899 as 0, and the time of day is the fraction, so 6 PM adds 0.75. A
// time alone falls on day zero. For 12/29/1899 06:00, day -1 with a quarter day gives -1.25, so
// the time moves away from zero.
TEST(JetDate, ParsesTheLiteralForms) {
  struct Case { const wchar_t* text; double expected; };
  for (const Case& c : {Case{L"1/5/2004", 37991.0}, Case{L"2004-01-05", 37991.0}, Case{L"2004/01/05", 37991.0},
                        Case{L"1/5/2004 6:00:00 PM", 37991.75}, Case{L"2004-01-05T06:00", 37991.25},
                        Case{L"12/30/1899", 0.0}, Case{L"12:00", 0.5}, Case{L"12/29/1899 06:00", -1.25}}) {
    // d starts at 99 so that a parse which leaves it unset cannot match the expected value.
    double d = 99;
    ASSERT_TRUE(parseJetDate(c.text, d)) << c.text;
    EXPECT_DOUBLE_EQ(d, c.expected) << c.text;
  }
  double d;
  // Refused inputs include empty text, a day that does not exist, hour 25, a bare number and
  // trailing text.
  for (const wchar_t* bad : {L"", L"abc", L"2/30/2004", L"1/5/2004 25:00", L"99", L"1/5/2004 x"})
    EXPECT_FALSE(parseJetDate(bad, d)) << bad;
  // A whole day number prints without a time, while a fraction adds hh:mm:ss, here 0.75 as
  // 18:00:00.
  EXPECT_EQ(formatIsoDate(37991.75), L"2004-01-05 18:00:00");
  EXPECT_EQ(formatIsoDate(37991.0), L"2004-01-05");
}

}  // namespace
}  // namespace orvane::ado
