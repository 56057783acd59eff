/*
 * Exercises AdoDbSource over a Jet database that the fixture builds fresh for each test: a
 * five-column table ev holding two rows. Sources are opened three ways: from a connection string
 * and statement, from a schema query, or around an already open recordset. The tests check field
 * descriptors, name lookups that ignore case, null values, end-of-data handling, restarting a pass
 * with moveNext(true), the field-by-row array from getRows, and closing. They also check that
 * failures arrive as ComError. The last tests cover getTableFields, renameTable and the SQL Server
 * type names derived from a FieldType.
 */
#include "analysis/datasource/ado_db_source.h"

#include <gtest/gtest.h>

#include "analysis/datasource/ado_connection_string.h"
#include "platform/ado/catalog.h"
#include "platform/oleaut/com_error.h"
#include "platform/win32/interruption.h"
#include "tests/platform/ado/ado_test_support.h"

namespace orvane {
namespace {

// Gives every test a database with table ev. Row a has no note; row b has note 'n'. The identity
// column id fixes their order. The open connection is kept for the tests that need it directly:
// the recordset form and the table helpers.
class AdoDbSourceTest : public ado::testing::TempFolder {
 protected:
  void SetUp() override {
    TempFolder::SetUp();
    // The file has to exist before the connection can open it; opening a missing database file
    // fails, as a later test shows.
    ado::Catalog::create(jet("ev.mdb"));
    connection_ = makeCom<ado::Connection>();
    connection_->open(jet("ev.mdb"));
    connection_->execute(L"create table ev (id int identity, name varchar(30) not null, at datetime, "
                         L"score float, note text)");
    // Leaving note out makes row a's note null, which the first test reads back. The scores 1.5
    // and 2.5 are what later tests compare.
    connection_->execute(L"insert into ev (name, at, score) values ('a', #1/5/2004#, 1.5)");
    connection_->execute(L"insert into ev (name, at, score, note) values ('b', #1/6/2004#, 2.5, 'n')");
  }
  ComPtr<ado::Connection> connection_;
};

TEST_F(AdoDbSourceTest, StreamsRowsWithDescriptorsAndNulls) {
  AdoDbSource src(jet("ev.mdb"), L"select * from ev order by id", ado::adOpenForwardOnly, L"", L"");
  FieldDescriptors fd;
  src.fieldDescriptors(fd);
  ASSERT_EQ(fd.size(), 5u);
  EXPECT_EQ(fd[1].name, L"name");
  // The column is declared varchar(30), but the descriptor reports adVarWChar with size 30, and
  // not nullable because of the not null constraint.
  EXPECT_EQ(fd[1].type, FieldType(ado::adVarWChar, 30, 0, 0, false));
  EXPECT_EQ(fd[2].type.adoType, ado::adDate);
  // note has no not null constraint, so its descriptor is nullable.
  EXPECT_TRUE(fd[4].type.isNullable);
  EXPECT_EQ(src.fieldCount(), 5);
  EXPECT_EQ(src.fieldName(3), L"score");
  // Index 9 is past the five columns; the failure comes as a ComError.
  EXPECT_THROW(src.fieldName(9), ComError);
  EXPECT_FALSE(src.atEof());
  // Lookup by name ignores case: NAME finds column name.
  EXPECT_EQ(src.getValue(L"NAME"), Variant(L"a"));
  EXPECT_TRUE(src.getValue(L"note").isNull());
  EXPECT_THROW(src.getValue(L"nope"), ComError);
  EXPECT_TRUE(src.moveNext(false));
  EXPECT_EQ(src.getValueAt(3), Variant(2.5));
  // Moving past the last row still returns true, so the end has to be read from atEof, not from
  // this result.
  EXPECT_TRUE(src.moveNext(false));
  EXPECT_TRUE(src.atEof());
  EXPECT_TRUE(src.moveNext(true));  // forward-only: the statement runs again
  EXPECT_EQ(src.getValue(L"name"), Variant(L"a"));
}

// A pass asks for the same columns on every row: each row answers, whatever the spelling,
// and a name the statement lacks fails every time it is asked.
TEST_F(AdoDbSourceTest, ColumnsAskedAgainOnEachRowGiveThatRowsValues) {
  // The select lists score before name, the reverse of the table order, so only lookups by name
  // give the right values.
  AdoDbSource src(jet("ev.mdb"), L"select score, name from ev order by id", ado::adOpenForwardOnly, L"", L"");
  const std::vector<std::pair<Variant, Variant>> expected = {{Variant(L"a"), Variant(1.5)}, {Variant(L"b"), Variant(2.5)}};
  for (const auto& [name, score] : expected) {
    ASSERT_FALSE(src.atEof());
    for (const wchar_t* spelling : {L"name", L"NAME", L"Name"}) EXPECT_EQ(src.getValue(spelling), name);
    for (const wchar_t* spelling : {L"SCORE", L"score"}) EXPECT_EQ(src.getValue(spelling), score);
    // note exists in the table but not in this select, so asking for it fails on every row, not
    // only the first.
    EXPECT_THROW(src.getValue(L"note"), ComError);
    // The result is ignored; the loop relies on the atEof checks instead.
    src.moveNext(false);
  }
  EXPECT_TRUE(src.atEof());
}

TEST_F(AdoDbSourceTest, EmptyResultIsAtEofAndGetRowsGivesZeroRows) {
  AdoDbSource src(jet("ev.mdb"), L"select name, score from ev where score > 100", ado::adOpenForwardOnly, L"", L"");
  EXPECT_TRUE(src.atEof());
  // With -1 all remaining rows are fetched. Even with no rows the result is a two-dimensional
  // array: dimension 1 counts the two selected fields and dimension 2 counts zero rows.
  Variant rows = src.getRows(-1);
  ASSERT_TRUE(rows.isArray());
  EXPECT_EQ(rows.array().elementCount(1), 2);
  EXPECT_EQ(rows.array().elementCount(2), 0);
}

TEST_F(AdoDbSourceTest, GetRowsIsIndexedByFieldAndRow) {
  AdoDbSource src(jet("ev.mdb"), L"select name, score from ev order by id", ado::adOpenForwardOnly, L"", L"");
  Variant rows = src.getRows(-1);
  // Indexes are {field, row}: field 0 (name) of row 1 is b, and field 1 (score) of row 0 is 1.5.
  EXPECT_EQ(rows.array().at({0, 1}), Variant(L"b"));
  EXPECT_EQ(rows.array().at({1, 0}), Variant(1.5));
  // Fetching every row leaves the source at the end.
  EXPECT_TRUE(src.atEof());
}

TEST_F(AdoDbSourceTest, SchemaFormListsTables) {
  // The schema form lists the database's tables instead of running a statement. Keeping only rows
  // whose Table_Type is TABLE leaves ev as the single expected name.
  AdoDbSource src(jet("ev.mdb"), ado::adSchemaTables, L"", L"");
  std::vector<std::wstring> tables;
  for (; !src.atEof(); src.moveNext(false))
    if (src.getValue(L"Table_Type") == Variant(L"TABLE")) tables.push_back(src.getValue(L"Table_Name").bstr());
  EXPECT_EQ(tables, std::vector<std::wstring>{L"ev"});
}

TEST_F(AdoDbSourceTest, RecordsetFormAndClose) {
  auto rs = makeCom<ado::Recordset>();
  rs->open(L"select name from ev order by id", connection_, ado::adOpenStatic, ado::adLockReadOnly);
  // The source takes over a static, read-only recordset that was opened on the fixture's
  // connection.
  AdoDbSource src(rs);
  EXPECT_EQ(src.getValue(L"name"), Variant(L"a"));
  EXPECT_TRUE(src.moveNext(false));
  // moveNext(true) on this recordset brings row a back as the current row.
  EXPECT_TRUE(src.moveNext(true));
  EXPECT_EQ(src.getValue(L"name"), Variant(L"a"));
  src.close();
  // A second close does not throw, and closing also closes the recordset that was passed in.
  src.close();
  EXPECT_FALSE(rs->isOpen());
  // Once closed, any query on the source fails with a ComError carrying E_POINTER.
  try {
    src.atEof();
    FAIL();
  } catch (const ComError& e) {
    EXPECT_EQ(e.hr(), E_POINTER);
  }
}

// Going back to the first row runs the statement again, which reads a text table's file again:
// what stops or fails that run fails the move, and leaves no row of the earlier run current.
TEST_F(AdoDbSourceTest, MovingFirstFailsAsRunningTheStatementAgainFails) {
  write("ev.csv", "name,score\na,1.5\nb,2.5\n");
  CsvConnString text;
  text.folder = folder();
  text.hasHeaders = true;
  // In the text driver's table name, # stands for the dot, so [ev#csv] reads ev.csv from the
  // folder.
  AdoDbSource src(text.connectionString(), L"select * from [ev#csv]", ado::adOpenForwardOnly, L"", L"");
  EXPECT_EQ(src.getValue(L"name"), Variant(L"a"));
  {
    bool stop = true;
    // While this scope lives, the interruption check calls the lambda with &stop, which answers
    // true. The rerun started by moveNext(true) is therefore stopped and fails with E_ABORT.
    const InterruptionScope stopped([](const void* asked) noexcept { return *static_cast<const bool*>(asked); },
                                    &stop);
    try {
      src.moveNext(true);
      ADD_FAILURE() << "moved";
    } catch (const ComError& e) {
      EXPECT_EQ(e.hr(), E_ABORT) << toUtf8(e.description());
    }
  }
  // The failed rerun leaves no row current. The source reports end of data rather than still
  // showing row a of the earlier run.
  EXPECT_TRUE(src.atEof());
  // Once the scope has ended, nothing interrupts, so a restart works again and row a comes back.
  EXPECT_TRUE(src.moveNext(true));
  EXPECT_EQ(src.getValue(L"name"), Variant(L"a"));
}

TEST_F(AdoDbSourceTest, FailuresPassAsComErrors) {
  // A missing table and a missing database file both fail inside the constructor, before any row
  // is read.
  EXPECT_THROW(AdoDbSource(jet("ev.mdb"), L"select * from nosuch", ado::adOpenForwardOnly, L"", L""), ComError);
  EXPECT_THROW(AdoDbSource(jet("nofile.mdb"), L"select 1", ado::adOpenForwardOnly, L"", L""), ComError);
}

TEST_F(AdoDbSourceTest, TableFieldsAndRename) {
  const FieldDescriptors fd = getTableFields(connection_, L"ev");
  ASSERT_EQ(fd.size(), 5u);
  // The identity column reports adInteger, and the text column note reports adLongVarWChar.
  EXPECT_EQ(fd[0].type.adoType, ado::adInteger);
  EXPECT_FALSE(fd[1].type.isNullable);
  EXPECT_EQ(fd[4].type.adoType, ado::adLongVarWChar);
  // After the rename the old name no longer resolves, either for reading fields or for another
  // rename.
  renameTable(connection_, L"ev", L"events2");
  EXPECT_EQ(getTableFields(connection_, L"events2").size(), 5u);
  EXPECT_THROW(getTableFields(connection_, L"ev"), ComError);
  EXPECT_THROW(renameTable(connection_, L"ev", L"x"), ComError);
}

TEST(SqlServerTypeName, Table) {
  struct Case { FieldType type; const wchar_t* text; };
  // Each FieldType is built as type code, size, precision, scale and nullable flag. One code can
  // give a bare name or a name with a length or precision. For 203, size 4000 is written out,
  // while 4001 and 536870910 both become max; 202 already becomes max at 8001. For 14 and 131,
  // precision 18 with scale 0 gives the bare name, and 10 with 2 gives (10,2). For 131, scale 0
  // with another precision gives only the precision: numeric(12). Code 12 has no name and gives an
  // empty string.
  const Case cases[] = {
      {{2, 2, 0, 0, false}, L"smallint"},          {{3, 4, 0, 0, false}, L"int"},
      {{4, 4, 0, 0, false}, L"float"},             {{6, 8, 0, 0, false}, L"money"},
      {{135, 8, 0, 0, false}, L"datetime"},        {{8, 10, 0, 0, false}, L"nvarchar"},
      {{11, 2, 0, 0, false}, L"bit"},              {{14, 19, 18, 0, false}, L"decimal"},
      {{14, 19, 10, 2, false}, L"decimal(10,2)"},  {{16, 1, 0, 0, false}, L"numeric(3, 0)"},
      {{17, 1, 0, 0, false}, L"tinyint"},          {{18, 2, 0, 0, false}, L"numeric(5,0)"},
      {{19, 4, 0, 0, false}, L"numeric(10,0)"},    {{20, 8, 0, 0, false}, L"numeric(19,0)"},
      {{72, 16, 0, 0, false}, L"uniqueidentifier"}, {{128, 8, 0, 0, false}, L"timestamp"},
      {{128, 16, 0, 0, false}, L"binary(16)"},     {{129, 10, 0, 0, false}, L"char(10)"},
      {{130, 10, 0, 0, false}, L"nchar(10)"},      {{131, 19, 18, 0, false}, L"numeric"},
      {{131, 19, 10, 2, false}, L"numeric(10,2)"}, {{131, 19, 12, 0, false}, L"numeric(12)"},
      {{202, 50, 0, 0, false}, L"varchar(50)"},    {{203, 0, 0, 0, false}, L"nvarchar"},
      {{203, 4000, 0, 0, false}, L"nvarchar(4000)"},   {{203, 4001, 0, 0, false}, L"nvarchar(max)"},
      {{203, 536870910, 0, 0, false}, L"nvarchar(max)"}, {{202, 8001, 0, 0, false}, L"varchar(max)"},
      {{204, 0, 0, 0, false}, L"varbinary"},       {{205, 100, 0, 0, false}, L"binary(100)"},
      {{12, 16, 0, 0, false}, L""}};
  // The type code is streamed into a failure message so the failing case can be identified.
  for (const Case& c : cases) EXPECT_EQ(sqlServerTypeName(c.type), c.text) << c.type.adoType;
}

}  // namespace
}  // namespace orvane
