// A statement on text tables returns exactly the rows it returns on the same rows in stored
// tables of the same declared types in the same SQLite, however the lookups of a column find
// them: whatever form a value takes in the file (16-17-digit reals, texts beyond the double
// range with or against the sign of their exponent, nan/inf spellings, blanks, signs, case,
// integers beyond 2^53, -0, NULL) and whatever the statement compares it with (a number, a
// text, a computed value, another column of any affinity, by any collation, in an IN list, in a
// join of any shape, in a correlated subquery). The statements are made from value forms and
// statement shapes, and run with an index and beyond the index's bound. The stored copies hold
// the float column's texts as the C library reads them (correctly rounded, beyond the double
// range 0 or an infinity by the number's size), not as the text tables do.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <algorithm>
#include <climits>
#include <clocale>
#include <cstdio>
#include <cstddef>
#include <cstdlib>
#include <string>
#include <tuple>
#include <vector>

#include "platform/ado/jet_sql.h"
#include "platform/oleaut/utf8.h"
#include "tests/platform/ado/text_table_test_support.h"

namespace orvane::ado {
namespace {

// The forms a field takes in the files: each is every column's value in one record. A NUL ends
// what NOCASE compares of two texts of one length.
std::vector<std::string> fieldForms() {
  const std::string tiny = "0." + std::string(400, '0') + "1";
  const std::string huge = "1" + std::string(500, '0');
  return {tiny + "e5", "-" + tiny + "e5", "-" + huge + "e-10", huge, huge + "e-500", tiny + "e450","1.0", "1", "1.00", " 1.0", "1.0 ", "+1", "1e0", "1E+0", "1.", "01",
          "0.1", ".1", "0.10", "1.0000000000000007", "1.0000000000000002", "0.1000000000000001",
          "0.30000000000000004", "0.3", "1.5e-07", "1.5E-7", "-0", "0", "0.0", "-0.0", "0e5",
          tiny, "-" + tiny, "1" + std::string(500, '0') + "e-10", "1e-400", "1e999", "-1e999",
          "Inf", "inf", "-Inf", "Infinity", "NaN", "nan", "0x10", "16", "9007199254740993",
          "9007199254740992", "9.00719925474099e+15", "12345678901234567890",
          "1.23456789012346e+19", "4.9e-324", "2e-324", "1.7976931348623157e308",
          "1.7976931348623159e308", "2.4703282292062328e-324", "abc", "ABC", "abc  ", "1e", "+-1",
          "2004-01-02", "", "  ",
          std::string("1\0x", 3), std::string("A\0y", 3), std::string("a\0z", 3), std::string("1 \0", 3)};
}

// What the statements compare the columns with: numbers, texts, computed values, NULL.
const char* const kComparedValues[] = {
    "1.0000000000000007", "0.1000000000000001", "0.1 + 0.0000000000000001", "1", "1.0", "-0.0", "0",
    "1e999", "-1e999", "1e-400", "9007199254740993", "9007199254740992.0", "12345678901234567890",
    "0x10", "16", "0.1 + 0.2", "0.3", "1.5e-7", "4.9e-324", "'1.0'", "' 1.0'", "'1'", "'+1'", "'abc'",
    "'ABC  '", "'inf'", "'Inf'", "'NaN'", "'1e999'", "'0x10'", "''", "NULL", "cast('1.0' as real)",
    "cast(1 as text)", "cast(0.1000000000000001 as text)", "x'31'", "(select 1.0000000000000007)",
    "1.0000000000000007 collate binary", "'ABC' collate rtrim", "'abc  ' collate binary",
    "cast(x'410078' as text)", "cast(x'3100' as text)",
};

// The columns looked up, one of each declared type: text, float, int, datetime.
const char* const kColumns[] = {"k", "r", "n", "d"};

// How the other side of a join's comparison is made from a column: as it is, computed (no
// affinity), converted, or with a collation.
const char* const kColumnForms[] = {"{}", "{} + 0", "+{}", "cast({} as text)", "cast({} as real)",
                                    "{} collate binary", "{} collate rtrim"};

std::string replaced(std::string text, const std::string& what, const std::string& by) {
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + by.size()))
    text.replace(at, what.size(), by);
  return text;
}

std::string csvField(const std::string& value) { return "\"" + replaced(value, "\"", "\"\"") + "\""; }

// The form column c (0: k, 1: r, 2: n, 3: d) of record i holds in a file of forms turned by turn.
std::string formOf(std::size_t i, std::size_t c, std::size_t turn) {
  const std::vector<std::string> forms = fieldForms();
  return forms[(i + c * turn) % forms.size()];
}

// A file whose record i holds form i in every column but the id (from first), the forms turned
// by `turn` so that a join pairs different forms in different columns.
std::string formsFile(int first, std::size_t turn) {
  std::string text = "id,k,r,n,d\n";
  for (std::size_t i = 0; i < fieldForms().size(); ++i) {
    text += std::to_string(first + static_cast<int>(i));
    for (std::size_t c = 0; c < 4; ++c) text += "," + csvField(formOf(i, c, turn));
    text += "\n";
  }
  return text;
}

// A number text's value as the C library reads it in its own locale: the nearest double, and
// beyond the double range 0 or an infinity by the number's size.
double libraryReading(const std::string& form) {
  static const locale_t c = newlocale(LC_ALL_MASK, "C", nullptr);
  std::string text = form;
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) text.pop_back();
  return strtod_l(text.c_str(), nullptr, c);
}

// Statements that look a column up by a value: equality either way round, IN lists, collations.
std::vector<std::string> lookupsByValue() {
  const std::vector<std::string> shapes = {
      "select id from [a#csv] where {c} = {v}",
      "select id from [a#csv] where {v} = {c}",
      "select id from [a#csv] where {c} = {v} collate binary",
      "select id from [a#csv] where {c} collate rtrim = {v}",
      "select id from [a#csv] where {c} in ({v}, {w}, 'zzz')",
      "select id from [a#csv] where {c} in (select {v} union all select {w})",
  };
  std::vector<std::string> out;
  const std::size_t values = std::size(kComparedValues);
  for (const std::string& shape : shapes)
    for (const char* column : kColumns)
      for (std::size_t v = 0; v < values; ++v)
        out.push_back(replaced(replaced(replaced(shape, "{c}", column), "{v}", kComparedValues[v]), "{w}",
                               kComparedValues[(v + 1) % values]));
  return out;
}

// Statements that look a column of one table up by a column of another: inner, LEFT, self and
// three-way joins, a scalar subquery, an IN subquery, EXISTS and an IN fed by a correlated
// subquery, every pair of columns, every form of the other side.
std::vector<std::string> lookupsByColumn() {
  struct Shape {
    const char* sql;    // {other}: the other side in one of kColumnForms
    const char* other;  // the column of the other side
  };
  const Shape shapes[] = {
      {"select a.id, b.id from [a#csv] a cross join [b#csv] b where b.{c2} = {other}", "a.{c1}"},
      {"select a.id, b.id from [a#csv] a left join [b#csv] b on b.{c2} = {other}", "a.{c1}"},
      {"select x.id, y.id from [a#csv] x cross join [a#csv] y where y.{c2} = {other}", "x.{c1}"},
      {"select a.id, (select count(*) from [b#csv] b where b.{c2} = {other}) from [a#csv] a", "a.{c1}"},
      {"select a.id, b.id, c.id from [b#csv] b cross join [a#csv] a cross join [b#csv] c "
       "where a.{c1} = {other} and c.{c2} = a.{c1}",
       "b.{c2}"},
      {"select id from [a#csv] where {c1} in (select {other} from [b#csv] b)", "b.{c2}"},
      {"select a.id from [a#csv] a where exists (select 1 from [b#csv] b where b.{c2} = {other})", "a.{c1}"},
      {"select a.id from [a#csv] a where a.id in (select b.id - 1000 from [b#csv] b where b.{c2} = {other})",
       "a.{c1}"},
  };
  std::vector<std::string> out;
  for (const Shape& shape : shapes)
    for (const char* c1 : kColumns)
      for (const char* c2 : kColumns)
        for (const char* form : kColumnForms) {
          const std::string sql = replaced(shape.sql, "{other}", replaced(form, "{}", shape.other));
          out.push_back(replaced(replaced(sql, "{c1}", c1), "{c2}", c2));
        }
  return out;
}

// Statements whose columns have no declared type (aggregates whose first value is NULL, CTEs
// plain and recursive, window functions, compound selects), each over every column ({c}; the
// date column computed, since a declared DATETIME reads as a date).
std::vector<std::string> computedColumnStatements() {
  const char* const shapes[] = {
      "select a.id, max(b.{c}) from [a#csv] a left join [b#csv] b on b.{c} = a.{c} group by a.id order by a.id",
      "select a.id, (select min(b.id) from [b#csv] b where b.{c} = a.{c}) from [a#csv] a order by 2",
      "select a.id, (select max(b.{c}) from [b#csv] b where b.id = a.id + 1003) from [a#csv] a order by a.id",
      "select max({c}), min({c}), sum({c}), avg({c}), total({c}), group_concat({c}) from [a#csv] where id < 0",
      "select v, max(id), count(*) from (select {c} as v, id from [a#csv]) group by v order by v",
      "with t as (select {c} as v, id from [a#csv] where {c} is not null) select v, count(*), min(id) from t group by v",
      "with recursive c(i, v) as (select 1, null union all select i + 1, (select max(id) from [a#csv] "
      "where id = i * 3 and {c} is not null) from c where i < 9) select * from c",
      "with m(v) as (select max(b.id) from [b#csv] b where b.{c} = 'abc') select v, v + 1, {c} from m, [a#csv] where id < 3",
      "select id, row_number() over (order by id), lag({c}) over (order by id), "
      "first_value({c}) over (partition by typeof({c}) order by id), sum(id) over (order by id rows 1 preceding) "
      "from [a#csv]",
      "select id, ntile(3) over (order by id), rank() over (order by {c}), lead({c}, 2) over (order by id) from [a#csv]",
      "select null union all select {c} from [a#csv]",
      "select null, null union all select id, {c} from [a#csv] where id < 5",
      "select {c} from [a#csv] union select {c} from [b#csv]",
      "select {c} from [a#csv] except select {c} from [b#csv] where id > 1030",
      "select {c} from [a#csv] intersect select {c} from [b#csv]",
  };
  std::vector<std::string> out;
  for (const char* shape : shapes)
    for (const char* column : {"k", "r", "n", "d + 0"}) out.push_back(replaced(shape, "{c}", column));
  return out;
}

// The rows of a statement as SQLite gives them, each value as rowTexts tells it by its storage
// class: an INTEGER a 32-bit or 64-bit integer by its size, a REAL, a TEXT, NULL.
std::vector<std::string> sqliteOwnRowTexts(sqlite3* db, const std::string& sql) {
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) {
    ADD_FAILURE() << sqlite3_errmsg(db) << ": " << sql;
    return {};
  }
  std::vector<std::string> out;
  while (sqlite3_step(stmt) == SQLITE_ROW) {
    std::string text;
    for (int i = 0; i < sqlite3_column_count(stmt); ++i) {
      char number[40];
      switch (sqlite3_column_type(stmt, i)) {
        case SQLITE_INTEGER: {
          const sqlite3_int64 v = sqlite3_column_int64(stmt, i);
          text += std::to_string(v >= INT32_MIN && v <= INT32_MAX ? VT_I4 : VT_I8) + ":" + std::to_string(v) + "|";
          break;
        }
        case SQLITE_FLOAT:
          std::snprintf(number, sizeof number, "%.17g", sqlite3_column_double(stmt, i));
          text += std::to_string(VT_R8) + ":" + number + "|";
          break;
        case SQLITE_TEXT:
          text += std::to_string(VT_BSTR) + ":" +
                  std::string(reinterpret_cast<const char*>(sqlite3_column_text(stmt, i)),
                              static_cast<std::size_t>(sqlite3_column_bytes(stmt, i))) + "|";
          break;
        default: text += std::to_string(VT_NULL) + ":NULL|"; break;
      }
    }
    out.push_back(std::move(text));
  }
  sqlite3_finalize(stmt);
  std::sort(out.begin(), out.end());
  return out;
}

class TextTableDifferential : public testing::TextTablesAndStoredCopies {
 protected:
  void SetUp() override {
    TextTablesAndStoredCopies::SetUp();
    const std::string columns = "ColNameHeader=True\nFormat=CSVDelimited\nCol1=id Long\nCol2=k Text\n"
                                "Col3=r Double\nCol4=n Long\nCol5=d DateTime\n";
    write("Schema.ini", "[a.csv]\n" + columns + "[b.csv]\n" + columns);
    write("a.csv", formsFile(1, 0));
    write("b.csv", formsFile(1001, 7));
    storeCopies({L"a#csv", L"b#csv"});
    // The stored float columns hold each number as the library reads its text.
    for (const auto& [table, first, turn] : {std::tuple{L"a#csv", 1, 0}, std::tuple{L"b#csv", 1001, 7}})
      for (std::size_t i = 0; i < fieldForms().size(); ++i)
        stored->execute(std::wstring(L"update [") + table + L"] set r = ? where id = ? and r is not null",
                        {Variant(libraryReading(formOf(i, 1, static_cast<std::size_t>(turn)))),
                         Variant(static_cast<std::int32_t>(first + static_cast<int>(i)))},
                        nullptr);
  }

  // The statements whose rows differ between the text tables and the stored ones, each with both
  // answers, the first `most` in full.
  std::vector<std::string> differences(const std::vector<std::string>& statements, std::size_t most = 12) {
    std::vector<std::string> out;
    for (const std::string& sql : statements) {
      const std::vector<std::string> text = testing::sortedRowTexts(*streamed->execute(fromUtf8(sql), {}, nullptr));
      const std::vector<std::string> table = testing::sortedRowTexts(*stored->execute(fromUtf8(sql), {}, nullptr));
      if (text == table) continue;
      std::string report = sql;
      if (out.size() < most) {
        report += "\n  text tables:";
        for (const std::string& row : text) report += " " + row;
        report += "\n  stored tables:";
        for (const std::string& row : table) report += " " + row;
      }
      out.push_back(report);
    }
    return out;
  }
  // The statements whose rows, on text tables or on the stored ones, differ from SQLite's own rows
  // of the stored tables by a value or a value's type.
  std::vector<std::string> differencesFromSqlite(const std::vector<std::string>& statements, std::size_t most = 12) {
    std::vector<std::string> out;
    for (const std::string& sql : statements) {
      const std::vector<std::string> own = sqliteOwnRowTexts(stored->handle(), toUtf8(translateJetSql(fromUtf8(sql)).sql));
      const std::vector<std::string> text = testing::sortedRowTexts(*streamed->execute(fromUtf8(sql), {}, nullptr));
      const std::vector<std::string> table = testing::sortedRowTexts(*stored->execute(fromUtf8(sql), {}, nullptr));
      if (text == own && table == own) continue;
      std::string report = sql;
      if (out.size() < most) {
        for (const auto& [name, rows] : {std::pair{"text tables", &text}, std::pair{"stored tables", &table},
                                         std::pair{"SQLite's own", &own}}) {
          report += std::string("\n  ") + name + ":";
          for (const std::string& row : *rows) report += " " + row;
        }
      }
      out.push_back(report);
    }
    return out;
  }
};

std::string listed(const std::vector<std::string>& lines) {
  std::string out = std::to_string(lines.size()) + " statements differ:\n";
  for (const std::string& line : lines) out += line + "\n";
  return out;
}

TEST_F(TextTableDifferential, LookupsByValueAnswerAsOverStoredTables) {
  // The stored tables hold the same rows.
  const std::vector<std::string> copies = differences({"select * from [a#csv]", "select * from [b#csv]"});
  EXPECT_TRUE(copies.empty()) << listed(copies);
  const std::vector<std::string> statements = lookupsByValue();
  // They are lookups: the plan reads the file through the column's lookup.
  for (const std::size_t at : {std::size_t{0}, std::size(kComparedValues) * 4 * 4})
    EXPECT_NE(planOf(fromUtf8(statements[at])).find(L"VIRTUAL TABLE INDEX"), std::wstring::npos) << statements[at];
  const std::vector<std::string> differing = differences(statements);
  EXPECT_TRUE(differing.empty()) << listed(differing);
}

TEST_F(TextTableDifferential, LookupsByColumnAnswerAsOverStoredTables) {
  const std::vector<std::string> statements = lookupsByColumn();
  EXPECT_NE(planOf(fromUtf8(statements[0])).find(L"VIRTUAL TABLE INDEX"), std::wstring::npos) << statements[0];
  const std::vector<std::string> differing = differences(statements);
  EXPECT_TRUE(differing.empty()) << listed(differing);
}

// Beyond the index's bound every lookup reads the file and keeps the records whose keys may
// match, the same keys the index finds by.
TEST_F(TextTableDifferential, LookupsBeyondTheIndexBoundAnswerAsOverStoredTables) {
  const testing::LoweredIndexBound bound(1);
  std::vector<std::string> statements = lookupsByColumn();
  const std::vector<std::string> byValue = lookupsByValue();
  statements.insert(statements.end(), byValue.begin(), byValue.end());
  const std::vector<std::string> differing = differences(statements);
  EXPECT_TRUE(differing.empty()) << listed(differing);
}

// Computed columns (aggregates whose first value is NULL, CTEs, window functions, compound
// selects) give every value as SQLite stores it, on text tables and on stored ones, within the
// index's bound and beyond it.
TEST_F(TextTableDifferential, ComputedColumnsGiveSqlitesOwnValues) {
  const std::vector<std::string> statements = computedColumnStatements();
  std::vector<std::string> differing = differencesFromSqlite(statements);
  EXPECT_TRUE(differing.empty()) << listed(differing);
  const testing::LoweredIndexBound bound(3);
  differing = differencesFromSqlite(statements);
  EXPECT_TRUE(differing.empty()) << listed(differing);
}

}  // namespace
}  // namespace orvane::ado
