/*
 * Tests of the Jet-style ADO objects over a SQLite file, each on a fresh database from openNew in
 * the fixture's temporary folder. Statements go in as Jet SQL through Connection::execute or a
 * Command with parameters, and results come back as Variants through Recordsets, the Catalog and
 * schema listings. The tests check that Jet's habits hold over SQLite: OLE dates, text compared
 * without case, bracketed names, Jet literals such as True and #dates#, and identity keys. They
 * also check cursor movement, GetRows, which recordsets may change rows, errors for closed or
 * unreadable objects, and a registered LIKE matcher.
 */
#include <gtest/gtest.h>

#include "platform/ado/catalog.h"
#include "platform/ado/command.h"
#include "platform/ado/like_hook.h"
#include "platform/ado/recordset.h"
#include "platform/oleaut/com_error.h"
#include "tests/platform/ado/ado_test_support.h"

namespace orvane::ado {
namespace {

class SqliteBackendTest : public testing::TempFolder {
 protected:
  ComPtr<Connection> openNew(const std::string& name = "db.mdb") {
    Catalog::create(jet(name));
    auto c = makeCom<Connection>();
    c->open(jet(name));
    return c;
  }
};

// 37991.75 is one day before #1/6/2004# (37992.0) plus three quarters of a day, that is 1/5/2004
// 18:00. So both rows meet the closing ">=" test, the first exactly at its bound, and the count is
// 2.
TEST_F(SqliteBackendTest, DatesRoundTripAsOleDates) {
  auto c = openNew();
  c->execute(L"create table t (d datetime, n int)");
  auto cmd = makeCom<Command>();
  cmd->setActiveConnection(c);
  cmd->setCommandText(L"insert into t values (?, 1)");
  // The date goes in as an adVariant parameter. The second row comes from a Jet #date# literal, so
  // both ways of writing a date are read back the same.
  cmd->appendParameter({adVariant, adParamInput, Variant::fromDate(37991.75)});
  cmd->execute();
  c->execute(L"insert into t values (#1/6/2004#, 2)");
  auto rs = c->execute(L"select d from t order by n");
  // The column is declared datetime; the recordset reports it as adDate, not as the number it
  // compares as.
  EXPECT_EQ(rs->fields().item(0)->type(), adDate);
  EXPECT_EQ(rs->value(L"d"), Variant::fromDate(37991.75));
  rs->moveNext();
  // "D" for column d: fields are looked up by name without case.
  EXPECT_EQ(rs->value(L"D"), Variant::fromDate(37992.0));
  rs = c->execute(L"select count(*) as k from t where d >= #1/5/2004 18:00#");
  EXPECT_EQ(rs->value(L"k"), Variant(std::int32_t{2}));
}

TEST_F(SqliteBackendTest, TextComparesWithoutCaseAsJetDoes) {
  auto c = openNew();
  c->execute(L"create table t (name varchar(50), memo text)");
  c->execute(L"insert into t values ('Alpha', 'Beta')");
  // Both a varchar and a text column take part, so the case-blind comparison holds for short and
  // long text alike.
  auto rs = c->execute(L"select count(*) as n from t where name = 'ALPHA' and memo = 'beta'");
  EXPECT_EQ(rs->value(L"n"), Variant(std::int32_t{1}));
}

// A run's tables in the connection's temporary database are dropped page by page, in one step
// nothing can count or stop: large pages there keep that step short on a day of millions of rows.
// The database's own pages are as the store made them.
TEST_F(SqliteBackendTest, TheTemporaryDatabaseKeepsLargePagesAndTheFileItsOwn) {
  auto c = openNew();
  c->execute(L"create temp table run (id int)");
  c->execute(L"insert into temp.run values (1)");
  // The temporary schema reports 64 KiB pages, while the main file keeps whatever page size it was
  // created with.
  EXPECT_EQ(c->execute(L"select page_size from pragma_page_size('temp')")->value(0), Variant(std::int32_t{65536}));
  EXPECT_NE(c->execute(L"select page_size from pragma_page_size('main')")->value(0), Variant(std::int32_t{65536}));
  // Dropping the temporary table at the end runs the drop step the comment above describes.
  c->execute(L"drop table temp.run");
}

TEST_F(SqliteBackendTest, AQuotedNameThatIsNoColumnIsAnErrorNamingItNotAText) {
  auto c = openNew();
  c->execute(L"create table t (name varchar(50))");
  c->execute(L"insert into t values ('Alpha')");
  c->execute(L"insert into t values ('Beta')");
  // If [nmae] were read as the text 'nmae', the second statement would be true for every row and
  // run without error. Requiring an error whose description holds the name shows that a bracketed
  // name is always taken as a column.
  for (const wchar_t* sql : {L"select * from t where [nmae] <> 'x'", L"select * from t where [nmae] = 'nmae'"}) {
    try {
      c->execute(sql);
      ADD_FAILURE() << "ran: " << ::testing::PrintToString(std::wstring(sql));
    } catch (const ComError& e) {
      EXPECT_NE(e.description().find(L"nmae"), std::wstring::npos) << ::testing::PrintToString(e.description());
    }
  }
  // Jet's double-quoted texts stay texts.
  auto rs = c->execute(L"select count(*) as n from t where name = \"alpha\"");
  EXPECT_EQ(rs->value(L"n"), Variant(std::int32_t{1}));
}

TEST_F(SqliteBackendTest, IdentityIsReadableAfterUpdate) {
  auto c = openNew();
  c->execute(L"create table [M_x] (orvane_EventID int identity, membership float, note varchar(250), "
             L"CONSTRAINT [M_x_PrimaryKey] PRIMARY KEY (orvane_EventID))");
  auto rs = makeCom<Recordset>();
  // The table is opened directly (adCmdTable) with optimistic locking, so the recordset can add
  // rows.
  rs->open(L"[M_x]", c, adOpenStatic, adLockOptimistic, adCmdTable);
  EXPECT_TRUE(rs->eof());
  for (int i = 1; i <= 3; ++i) {
    rs->addNew();
    rs->fields().item(L"membership")->setValue(Variant(0.5 * i));
    // "NOTE" against the declared note, found without case as other field lookups are.
    rs->fields().item(L"NOTE")->setValue(Variant(L"n"));
    rs->update();
    // Field 0 is the identity column; right after update it already holds the value the engine
    // gave, 1, 2, 3 in turn.
    EXPECT_EQ(rs->fields().item(0)->value(), Variant(std::int32_t{i}));
  }
  EXPECT_EQ(rs->recordCount(), 3);
  EXPECT_EQ(rs->fields().count(), 3);  // the row key stays hidden
  // Changing an existing row writes it back.
  rs->moveFirst();
  rs->fields().item(L"note")->setValue(Variant(L"changed"));
  rs->moveNext();  // pending changes are updated first
  auto check = c->execute(L"select note from M_x where orvane_EventID = 1");
  EXPECT_EQ(check->value(L"note"), Variant(L"changed"));
}

TEST_F(SqliteBackendTest, ReadOnlyRecordsetsRefuseChanges) {
  auto c = openNew();
  c->execute(L"create table t (a int)");
  c->execute(L"insert into t values (1)");
  auto rs = makeCom<Recordset>();
  rs->open(L"select * from t", c, adOpenStatic, adLockOptimistic);
  EXPECT_THROW(rs->addNew(), ComError);
  EXPECT_THROW(rs->fields().item(L"a")->setValue(Variant(std::int32_t{2})), ComError);
}

TEST_F(SqliteBackendTest, GetRowsLayoutAndEnd) {
  auto c = openNew();
  c->execute(L"create table t (a int, b varchar(10))");
  for (int i = 0; i < 5; ++i)
    c->execute(L"insert into t values (" + std::to_wstring(i) + L", 'r" + std::to_wstring(i) + L"')");
  // Both cursor types must give the same layout and end behaviour.
  for (std::int32_t cursor : {adOpenForwardOnly, adOpenStatic}) {
    auto rs = makeCom<Recordset>();
    rs->open(L"select a, b from t order by a", c, cursor, adLockReadOnly);
    // GetRows(2) returns a two-dimensional array of fields by rows. Below, at({0, 1}) is field a
    // of row 1, which is 1, and at({1, 0}) is field b of row 0, which is "r0".
    Variant block = rs->getRows(2);
    ASSERT_TRUE(block.isArray());
    const SafeArray& a = block.array();
    EXPECT_EQ(a.elementCount(1), 2);  // fields
    EXPECT_EQ(a.elementCount(2), 2);  // rows
    EXPECT_EQ(a.at({0, 1}), Variant(std::int32_t{1}));
    EXPECT_EQ(a.at({1, 0}), Variant(L"r0"));
    // After taking two rows the cursor stands on the third row, a = 2.
    EXPECT_EQ(rs->value(L"a"), Variant(std::int32_t{2}));
    // With no count, GetRows takes the remaining three rows and leaves the recordset at EOF.
    Variant rest = rs->getRows();
    EXPECT_EQ(rest.array().elementCount(2), 3);
    EXPECT_TRUE(rs->eof());
    // At EOF GetRows still returns an array with both fields and zero rows, not an empty Variant.
    Variant none = rs->getRows();
    ASSERT_TRUE(none.isArray());
    EXPECT_EQ(none.array().elementCount(1), 2);
    EXPECT_EQ(none.array().elementCount(2), 0);
  }
}

TEST_F(SqliteBackendTest, MoveFirstOnForwardOnlyRunsTheStatementAgain) {
  auto c = openNew();
  c->execute(L"create table t (a int)");
  c->execute(L"insert into t values (1)");
  c->execute(L"insert into t values (2)");
  auto rs = makeCom<Recordset>();
  rs->open(L"select a from t order by a", c);
  rs->moveNext();
  rs->moveNext();
  EXPECT_TRUE(rs->eof());
  // Past EOF a forward-only recordset refuses to move either way; only MoveFirst is allowed, and
  // it runs the query again.
  EXPECT_THROW(rs->moveNext(), ComError);
  EXPECT_THROW(rs->movePrevious(), ComError);
  rs->moveFirst();
  EXPECT_FALSE(rs->eof());
  EXPECT_EQ(rs->value(L"a"), Variant(std::int32_t{1}));
  // A forward-only recordset does not know its row count, so it reports -1.
  EXPECT_EQ(rs->recordCount(), -1);
}

TEST_F(SqliteBackendTest, StaticCursorMovesAnywhere) {
  auto c = openNew();
  c->execute(L"create table t (a int)");
  for (int i = 1; i <= 4; ++i) c->execute(L"insert into t values (" + std::to_wstring(i) + L")");
  auto rs = makeCom<Recordset>();
  // A keyset cursor with batch locking is asked for; the moves below need a cursor that can go
  // both ways.
  rs->open(L"select a from t order by a", c, adOpenKeyset, adLockBatchOptimistic);
  rs->move(2);
  // AbsolutePosition counts from 1: starting on row 1, Move(2) lands on row 3.
  EXPECT_EQ(rs->absolutePosition(), 3);
  rs->move(-1);
  EXPECT_EQ(rs->value(L"a"), Variant(std::int32_t{2}));
  rs->moveLast();
  EXPECT_EQ(rs->value(0), Variant(std::int32_t{4}));
  rs->move(1);
  EXPECT_TRUE(rs->eof());
  // Moving past the last row gives EOF, an AbsolutePosition of adPosEOF, and a current value that
  // throws.
  EXPECT_EQ(rs->absolutePosition(), adPosEOF);
  EXPECT_THROW(rs->value(L"a"), ComError);
}

TEST_F(SqliteBackendTest, NullsEmptiesAndBooleans) {
  auto c = openNew();
  c->execute(L"create table t (a int, b varchar(5), f bit, m currency)");
  auto cmd = makeCom<Command>();
  cmd->setActiveConnection(c);
  cmd->setCommandText(L"insert into t values (?, ?, ?, ?)");
  cmd->appendParameter({adVariant, adParamInput, Variant::null()});
  cmd->appendParameter({adVariant, adParamInput, Variant(L"")});
  cmd->appendParameter({adVariant, adParamInput, Variant::fromBool(true)});
  cmd->appendParameter({adVariant, adParamInput, Variant(12.5)});
  Variant affected;
  cmd->execute(&affected);
  EXPECT_EQ(affected, Variant(std::int32_t{1}));
  // True is Jet's boolean literal and must match the bit column set from a boolean Variant.
  auto rs = c->execute(L"select * from t where f = True");
  ASSERT_FALSE(rs->eof());
  EXPECT_TRUE(rs->value(L"a").isNull());
  EXPECT_EQ(rs->value(L"b"), Variant(L""));
  EXPECT_EQ(rs->value(L"f"), Variant::fromBool(true));
  // Currency keeps four decimal places as an integer scaled by 10000, so 12.5 reads back as
  // Currency{125000}.
  EXPECT_EQ(rs->value(L"m"), Variant::fromCurrency(Currency{125000}));
  // A column declared without NOT NULL reports adFldIsNullable.
  EXPECT_TRUE(rs->fields().item(L"a")->attributes() & adFldIsNullable);
}

TEST_F(SqliteBackendTest, ParametersAreNeverSplicedIntoTheStatement) {
  auto c = openNew();
  c->execute(L"create table t (v varchar(50))");
  auto cmd = makeCom<Command>();
  cmd->setActiveConnection(c);
  cmd->setCommandText(L"insert into t (v) values (?)");
  cmd->appendParameter({adVariant, adParamInput, Variant(L"x'); drop table t; --")});
  cmd->execute();
  auto rs = c->execute(L"select v from t");
  // The text, quote and semicolon included, is stored whole. The select still finds table t, so
  // none of the text ran as SQL.
  EXPECT_EQ(rs->value(L"v"), Variant(L"x'); drop table t; --"));
}

TEST_F(SqliteBackendTest, SelectIntoKeepsColumnTypes) {
  auto c = openNew();
  c->execute(L"create table t (d datetime, s varchar(20), n int)");
  c->execute(L"insert into t values (#1/5/2004#, 'Abc', 3)");
  Variant affected;
  // SELECT INTO makes the table copy and reports the one row copied through affected.
  c->execute(L"select d, s, n * 2 as n2 into [copy] from t", &affected);
  EXPECT_EQ(affected, Variant(std::int32_t{1}));
  auto rs = c->execute(L"select * from copy where s = 'ABC'");
  ASSERT_FALSE(rs->eof());
  // The copied datetime still reads as a date (37991.0, the #1/5/2004# inserted above), and 'ABC'
  // finds 'Abc', so the copy keeps the column types, text comparison included.
  EXPECT_EQ(rs->value(L"d"), Variant::fromDate(37991.0));
  EXPECT_EQ(rs->value(L"n2"), Variant(std::int32_t{6}));
}

TEST_F(SqliteBackendTest, CatalogListsColumnsRenamesAndCreates) {
  auto c = openNew();
  c->execute(L"create table t (id int identity, v varchar(40) not null, x float, d datetime, m text, "
             L"CONSTRAINT pk PRIMARY KEY (id))");
  Catalog cat(c);
  // "T" finds table t: catalog lookups ignore case.
  const auto cols = cat.columns(L"T");
  ASSERT_EQ(cols.size(), 5u);
  // Each declared SQL type maps to an ADO type: int identity to adInteger with autoIncrement,
  // varchar(40) to adVarWChar of size 40, float to adDouble, datetime to adDate, text to
  // adLongVarWChar.
  EXPECT_EQ(cols[0].type, adInteger);
  EXPECT_TRUE(cols[0].autoIncrement);
  EXPECT_EQ(cols[1].type, adVarWChar);
  EXPECT_EQ(cols[1].definedSize, 40);
  EXPECT_FALSE(cols[1].nullable);
  EXPECT_EQ(cols[2].type, adDouble);
  EXPECT_EQ(cols[3].type, adDate);
  EXPECT_EQ(cols[4].type, adLongVarWChar);
  EXPECT_TRUE(cols[4].nullable);
  cat.renameTable(L"t", L"renamed");
  // After the rename the old name no longer resolves.
  EXPECT_THROW(cat.columns(L"t"), ComError);
  // The column name "a b" contains a blank, so createTable has to quote names.
  cat.createTable(L"made", {ColumnInfo{L"a b", adVarWChar, 10}, ColumnInfo{L"d", adDate, 8}});
  auto schema = c->openSchema(adSchemaTables);
  std::vector<std::wstring> names;
  for (; !schema->eof(); schema->moveNext())
    if (schema->value(L"TABLE_TYPE") == Variant(L"TABLE")) names.push_back(schema->value(L"TABLE_NAME").bstr());
  // "made" was created after "renamed" yet comes first, so the schema listing is not in creation
  // order.
  EXPECT_EQ(names, (std::vector<std::wstring>{L"made", L"renamed"}));
  EXPECT_THROW(Catalog::create(jet("db.mdb")), ComError);  // exists
}

TEST_F(SqliteBackendTest, FilesThatCannotBeOpenedGiveClearErrors) {
  auto c = makeCom<Connection>();
  try {
    c->open(jet("missing.mdb"));
    FAIL();
  } catch (const ComError& e) {
    EXPECT_NE(e.description().find(L"Could not find file"), std::wstring::npos);
  }
  // The bytes carry the Jet header text, padded with NULs, so the file looks like a real Jet
  // database; the error must then name Access (Jet) rather than just fail.
  write("real.mdb", std::string("\0\1\0\0Standard Jet DB\0", 20) + std::string(100, '\0'));
  try {
    c->open(jet("real.mdb"));
    FAIL();
  } catch (const ComError& e) {
    EXPECT_NE(e.description().find(L"Access (Jet)"), std::wstring::npos);
  }
  write("junk.mdb", std::string(200, 'x'));
  // A file of neither kind still fails with a ComError.
  EXPECT_THROW(c->open(jet("junk.mdb")), ComError);
  // An unknown provider in the connection string is refused too.
  EXPECT_THROW(c->open(L"Provider=Nonsense.1;Data Source=x"), ComError);
}

TEST_F(SqliteBackendTest, ClosedObjectsFailClearly) {
  auto c = openNew();
  c->execute(L"create table t (a int)");
  auto rs = makeCom<Recordset>();
  rs->open(L"t", c, adOpenStatic);
  auto field = rs->fields().item(L"a");
  rs->close();
  // A second Close is accepted without error.
  rs->close();
  EXPECT_THROW(rs->eof(), ComError);
  // A field taken before Close fails once its recordset is closed.
  EXPECT_THROW(field->value(), ComError);
  c->close();
  EXPECT_THROW(c->execute(L"select 1"), ComError);
}

TEST_F(SqliteBackendTest, RegisteredLikeMatcherServesSqlLike) {
  registerLikeMatcher([](std::wstring_view text, std::wstring_view pattern) {
    return pattern == L"*" || text == pattern;  // a stand-in: '*' matches all
  });
  auto c = openNew();
  registerLikeMatcher({});
  c->execute(L"create table t (a varchar(5))");
  c->execute(L"insert into t values ('x')");
  c->execute(L"insert into t values ('y')");
  auto rs = c->execute(L"select count(*) as n from t where a like '*'");
  EXPECT_EQ(rs->value(L"n"), Variant(std::int32_t{2}));
  // Texts holding NUL are matched whole, as the filters in memory match them.
  using namespace std::string_literals;
  // The NUL sits inside the parameter text. Only "a\0b" must match below, so the texts are not cut
  // at the NUL, which would make "a\0c" match as well.
  c->execute(L"insert into t values (?)", {Variant(L"a\0b"s)}, nullptr);
  c->execute(L"insert into t values (?)", {Variant(L"a\0c"s)}, nullptr);
  rs = c->execute(L"select count(*) as n from t where a like ?", {Variant(L"a\0b"s)}, nullptr);
  EXPECT_EQ(rs->value(L"n"), Variant(std::int32_t{1}));
  auto other = makeCom<Connection>();
  other->open(jet("db.mdb"));
  // Without the registered matcher '*' is no wildcard, so neither row matches and the count is 0.
  rs = other->execute(L"select count(*) as n from t where a like '*'");
  EXPECT_EQ(rs->value(L"n"), Variant(std::int32_t{0}));  // SQLite's own LIKE again
}

}  // namespace
}  // namespace orvane::ado

namespace orvane::ado {
namespace {

// The statements the classified-event store and the dictionary tables write, as written.
TEST_F(SqliteBackendTest, StoreAndDictionaryStatementsRun) {
  auto c = openNew("cluster-x.mdb");
  // The statement is run as the store writes it, with newlines, tabs, bracketed names holding
  // blanks and a key word ([when]) as a column name.
  c->execute(L"create table [M_x] (\n\t  orvane_EventID int identity\n\t, indexInSequence int\n\t, membership float"
             L"\n\t, [Src IP] varchar(250)\n\t, [when] timestamp\n\t, [cost] currency\n\t, orvane_CompiledData text"
             L"\n\t, CONSTRAINT [M_x_PrimaryKey] PRIMARY KEY (orvane_EventID)\n)");
  c->execute(L"create table [M_x_Seq] (\n\t  orvane_EventID int \n\t, indexInSequence int\n\t, membership float\n)");
  c->execute(L"CREATE INDEX [idx_M_x_Seq] ON [M_x_Seq] (orvane_EventID)");
  Catalog cat(c);
  const auto cols = cat.columns(L"M_x");
  // Columns 3 to 6 are [Src IP], [when], [cost] and orvane_CompiledData. timestamp maps to adDate
  // and currency to adCurrency, as datetime and text do above.
  EXPECT_EQ(cols[3].type, adVarWChar);
  EXPECT_EQ(cols[3].definedSize, 250);
  EXPECT_EQ(cols[4].type, adDate);
  EXPECT_EQ(cols[5].type, adCurrency);
  EXPECT_EQ(cols[6].type, adLongVarWChar);

  c->execute(L"create table [src_Dictionary] (itemIndex int identity, itemValue varchar(250), itemCounter int)");
  auto cmd = makeCom<Command>();
  cmd->setActiveConnection(c);
  cmd->appendParameter({adVariant, adParamInput, Variant(L"TCP")});
  Variant affected;
  cmd->setCommandText(L"update [src_Dictionary] set itemCounter = itemCounter + 1 where itemValue = ?");
  // The update matches nothing yet, so affected is 0 and the insert below adds the value.
  cmd->execute(&affected, adCmdText);
  EXPECT_EQ(affected, Variant(std::int32_t{0}));
  cmd->setCommandText(L"insert into [src_Dictionary] (itemValue, itemCounter) values(?,1)");
  cmd->execute(&affected);
  cmd->parameters()[0].value = Variant(L"tcp");  // Jet compares text without case
  cmd->setCommandText(L"select itemIndex from [src_Dictionary] where itemValue = ?");
  // Passing 0 as options runs the select and returns its recordset; itemIndex 1 is the row
  // inserted with "TCP".
  auto rs = cmd->execute(nullptr, 0);
  ASSERT_TRUE(rs && !rs->eof());
  EXPECT_EQ(rs->value(L"itemIndex"), Variant(std::int32_t{1}));
  // ISNULL is Jet's function. No row has a NULL itemValue yet, so nothing is updated; the insert
  // below then makes row 2 with a NULL itemValue.
  c->execute(L"update [src_Dictionary] set itemCounter = itemCounter + 1 where ISNULL(itemValue)", &affected);
  EXPECT_EQ(affected, Variant(std::int32_t{0}));
  c->execute(L"insert into [src_Dictionary] (itemCounter) values(1)");
  rs = c->execute(L"select itemIndex from [src_Dictionary] where ISNULL(itemValue)");
  EXPECT_EQ(rs->value(L"itemIndex"), Variant(std::int32_t{2}));
  rs = c->execute(L"select count(*) as RowCount from [M_x]");
  EXPECT_EQ(rs->value(L"RowCount"), Variant(std::int32_t{0}));
}

}  // namespace
}  // namespace orvane::ado

namespace orvane::ado {
namespace {

TEST_F(SqliteBackendTest, SelectOfOneKeyedTableCanChangeRows) {
  auto c = openNew();
  c->execute(L"create table [M_x] (orvane_EventID int identity, membership float, orvane_TopmostVariety varchar(250))");
  for (const wchar_t* m : {L"0.9", L"0.1", L"0.5"}) c->execute(L"insert into [M_x] (membership) values (" + std::wstring(m) + L")");
  auto rs = makeCom<Recordset>();
  // Ordered by membership the rows are 0.1 (event 2), 0.5 (event 3) and 0.9 (event 1). Move(1)
  // from the first row reaches the second.
  rs->open(L"select * from [M_x] order by membership", c, adOpenStatic, adLockBatchOptimistic);
  rs->move(1);  // membership 0.5, event 3
  rs->fields().item(L"membership")->setValue(Variant(0.01f));
  rs->fields().item(L"orvane_TopmostVariety")->setValue(Variant(L"Reclassified Event"));
  rs->updateBatch();
  EXPECT_THROW(rs->addNew(), ComError);  // rows of a statement are changed, not added
  auto check = c->execute(L"select membership, orvane_TopmostVariety from M_x where orvane_EventID = 3");
  // The stored value came from a float, so it is compared after narrowing back to float.
  EXPECT_FLOAT_EQ(static_cast<float>(check->value(L"membership").r8()), 0.01f);
  EXPECT_EQ(check->value(L"orvane_TopmostVariety"), Variant(L"Reclassified Event"));
  // Joins and expressions stay read-only.
  auto joined = makeCom<Recordset>();
  joined->open(L"select membership * 2 as m2 from [M_x]", c, adOpenStatic, adLockBatchOptimistic);
  // An expression column has no row in a table to write to, so setting it throws.
  EXPECT_THROW(joined->fields().item(0)->setValue(Variant(1.0)), ComError);
}

// Rows added one by one reuse their statements; every change of the table in between (here,
// by another connection too) must show in the rows read back, a failed row must not spoil
// the next, and the kept statements must not lock the table against being dropped.
TEST_F(SqliteBackendTest, AddedRowsFollowTableChangesBetweenThem) {
  auto c = openNew();
  c->execute(L"create table t (id int identity, a int not null, CONSTRAINT pk PRIMARY KEY (id))");
  // Each row opens a new table recordset, so every add has to see the table as it is now.
  auto addRow = [&](const Variant& a) {
    auto rs = makeCom<Recordset>();
    rs->open(L"t", c, adOpenStatic, adLockOptimistic, adCmdTable);
    rs->addNew();
    if (!a.isEmpty()) rs->fields().item(L"a")->setValue(a);
    rs->update();
    return rs;
  };
  EXPECT_EQ(addRow(Variant(std::int32_t{7}))->fields().count(), 2);
  // The NOT NULL column a is left NULL, so the update throws. The next add still gets id 2, so the
  // failed row left no trace.
  EXPECT_THROW(addRow(Variant()), ComError);  // a stays NULL
  auto rs = addRow(Variant(std::int32_t{8}));
  EXPECT_EQ(rs->fields().item(L"id")->value(), Variant(std::int32_t{2}));

  c->execute(L"alter table t add column note varchar(20)");
  rs = addRow(Variant(std::int32_t{9}));
  // The column added on this connection shows in the next recordset.
  ASSERT_EQ(rs->fields().count(), 3);
  EXPECT_TRUE(rs->fields().item(L"note")->value().isNull());

  auto other = makeCom<Connection>();
  other->open(jet("db.mdb"));
  other->execute(L"alter table t add column later int default 5");
  other->close();
  rs = addRow(Variant(std::int32_t{10}));
  ASSERT_EQ(rs->fields().count(), 4);
  // A column added and defaulted by another connection shows too, with its default read back.
  EXPECT_EQ(rs->fields().item(L"later")->value(), Variant(std::int32_t{5}));
  rs->close();

  // With the recordsets closed, the statements kept for adding rows do not stop the drop.
  EXPECT_NO_THROW(c->execute(L"drop table t"));
  c->execute(L"create table t (id int identity, a varchar(10), CONSTRAINT pk PRIMARY KEY (id))");
  rs = addRow(Variant(L"x"));
  EXPECT_EQ(rs->fields().item(L"a")->value(), Variant(L"x"));
  // The new table has a text column a and a fresh identity, so nothing of the old table's
  // statements carries over.
  EXPECT_EQ(rs->fields().item(L"id")->value(), Variant(std::int32_t{1}));
}

// A forward-only recordset adds any number of rows keeping none of them; each added row is
// read back only when a field other than its identity is read or changed, and then shows what
// the database stored (defaults included).
TEST_F(SqliteBackendTest, ForwardOnlyRecordsetsAddRowsWithoutKeepingThem) {
  auto c = openNew();
  c->execute(L"create table t (id int identity, a int, note varchar(20), later int default 5, "
             L"CONSTRAINT pk PRIMARY KEY (id))");
  auto rs = makeCom<Recordset>();
  rs->open(L"t", c, adOpenForwardOnly, adLockOptimistic, adCmdTable);
  c->execute(L"BEGIN TRANSACTION");  // a commit per row would wait for the disk every time
  constexpr int kRows = 3000;
  for (int i = 1; i <= kRows; ++i) {
    rs->addNew();
    rs->fields().item(L"a")->setValue(Variant(std::int32_t{i}));
    rs->update();
    // The identity is known right after each Update, without reading the row back.
    ASSERT_EQ(rs->fields().item(L"ID")->value(), Variant(std::int32_t{i}));
  }
  // After 3000 added rows the recordset holds none of them.
  EXPECT_EQ(rs->heldRowCount(), 0u);
  EXPECT_EQ(c->execute(L"select count(*) as n from t where a = id")->value(L"n"),
            Variant(std::int32_t{kRows}));

  // Read back on the first read: the default the database gave.
  EXPECT_EQ(rs->value(L"later"), Variant(std::int32_t{5}));
  // The last added row is read back: a is 3000, and later has the default 5 the database gave.
  EXPECT_EQ(rs->value(L"a"), Variant(std::int32_t{kRows}));

  // Changing the added row after Update changes that row.
  rs->addNew();
  rs->fields().item(L"note")->setValue(Variant(L"x"));
  rs->update();
  // The row added just above set only note, so later is changed on that same row while a stays
  // NULL.
  rs->fields().item(L"later")->setValue(Variant(std::int32_t{6}));
  rs->update();
  auto check = c->execute(L"select note, later, a from t where id = " + std::to_wstring(kRows + 1));
  EXPECT_EQ(check->value(L"note"), Variant(L"x"));
  EXPECT_EQ(check->value(L"later"), Variant(std::int32_t{6}));
  EXPECT_TRUE(check->value(L"a").isNull());

  // A cancelled AddNew writes nothing.
  rs->addNew();
  rs->fields().item(L"note")->setValue(Variant(L"dropped"));
  rs->cancelUpdate();
  // The count is still 3001, the rows added before.
  EXPECT_EQ(c->execute(L"select count(*) as n from t")->value(L"n"), Variant(std::int32_t{kRows + 1}));

  // A table whose key is not a column: every field comes from the read-back.
  c->execute(L"create table u (name varchar(10), n int default 7)");
  auto u = makeCom<Recordset>();
  u->open(L"u", c, adOpenForwardOnly, adLockOptimistic, adCmdTable);
  u->addNew();
  u->fields().item(L"name")->setValue(Variant(L"b"));
  u->update();
  // Table u has no identity column, so both fields, n's default 7 included, come from reading the
  // row back.
  EXPECT_EQ(u->value(0), Variant(L"b"));
  EXPECT_EQ(u->value(1), Variant(std::int32_t{7}));
  c->execute(L"COMMIT TRANSACTION");
}

}  // namespace
}  // namespace orvane::ado
