/*
 * Tests that recordsets written to XML files read back with the same columns, attributes and
 * values. Each test builds a recordset through buildRecordset or calls saveRecordsetXml directly,
 * and writes into the fixture's temporary folder. It then reads the file back through
 * Recordset::open with a persistence provider string, through loadRecordsetXml, or from a string
 * through parseRecordsetXml. It compares each column by position. The failure tests check that a
 * ComError description names the bad field, row or value, and that a save that fails leaves the
 * earlier file readable.
 */
#include "platform/ado/xml_persistence.h"

#include <gtest/gtest.h>

#include "ado_test_support.h"
#include "platform/ado/catalog.h"
#include "platform/ado/connection.h"
#include "platform/ado/recordset.h"
#include "platform/oleaut/com_error.h"
#include "platform/oleaut/conversion.h"
#include "tests/support/hostile_values.h"
#include "tests/support/xml_well_formed.h"

#include <fstream>
#include <iterator>

namespace orvane::ado {
namespace {

using testing::TempFolder;
// Each test gets its own temporary folder from TempFolder, whose path() and write() the tests use
// unqualified.
class XmlPersistenceTest : public TempFolder {};

// One column of the round-trip test. Expect differs from value where the column converts on the
// way in, for example -12345.0 into adSmallInt reads back as a 16-bit -12345, and 42 into
// adVariant reads back as the text "42".
struct TypeCase {
  std::int32_t type;
  Variant value;   // what the script puts in
  Variant expect;  // what reads back (type and value)
};

// Builds a one-dimensional VT_UI1 SafeArray with one element per listed byte, in order, wrapped in
// a Variant; an empty list gives a zero-length array, which the empty adVarBinary case relies on.
Variant bytes(std::initializer_list<std::uint8_t> values) {
  SafeArray a = SafeArray::vector(static_cast<std::int64_t>(values.size()), VT_UI1);
  std::size_t i = 0;
  for (std::uint8_t v : values) a.data()[i++] = Variant(v);
  return Variant::fromArray(std::move(a));
}

// Parses with a fixed English US locale, so '.' is always taken as the decimal separator in the
// texts given here.
Variant decimalOf(const wchar_t* text) { return changeType(Variant(text), VT_DECIMAL, kLocaleEnglishUS); }

// Covers values at the edges of each type: the largest 32-bit integer given as text, the smallest
// 8-bit and largest unsigned 8, 16, 32 and 64-bit values, empty text, empty binary, a
// 5000-character string, markup characters, quotes and line breaks that the file must escape.
std::vector<TypeCase> everyType() {
  const double noon = 39000.5;                         // 2006-10-10 12:00:00
  // 5 hours is 18000 seconds, plus 7.25 gives 18007.25, divided by 86400 seconds a day; the
  // fractional second checks that adFileTime keeps its milliseconds.
  const double withMs = 39000.0 + (3600.0 * 5 + 7.25) / 86400.0;  // 05:00:07.250
  return {
      {adSmallInt, Variant(-12345.0), Variant(std::int16_t{-12345})},
      {adInteger, Variant(L"2147483647"), Variant(std::int32_t{2147483647})},
      {adSingle, Variant(0.1f), Variant(0.1f)},
      {adDouble, Variant(0.1 + 0.2), Variant(0.1 + 0.2)},
      {adDouble, Variant(-1.5e-300), Variant(-1.5e-300)},
      {adCurrency, Variant::fromCurrency({-922337203685477}), Variant::fromCurrency({-922337203685477})},
      {adDate, Variant::fromDate(noon), Variant::fromDate(noon)},
      {adDate, Variant::fromDate(-1.25), Variant::fromDate(-1.25)},  // 1899-12-29 06:00
      {adBSTR, Variant(L"bstr"), Variant(L"bstr")},
      {adBoolean, Variant::fromBool(true), Variant::fromBool(true)},
      {adBoolean, Variant(std::int32_t{0}), Variant::fromBool(false)},
      {adVariant, Variant(std::int32_t{42}), Variant(L"42")},
      {adDecimal, decimalOf(L"-12345678901234567890.123456"), decimalOf(L"-12345678901234567890.123456")},
      {adTinyInt, Variant::fromI1(-128), Variant::fromI1(-128)},
      {adUnsignedTinyInt, Variant(std::uint8_t{255}), Variant(std::uint8_t{255})},
      {adUnsignedSmallInt, Variant(std::uint16_t{65535}), Variant(std::uint16_t{65535})},
      {adUnsignedInt, Variant(std::uint32_t{4294967295u}), Variant(std::uint32_t{4294967295u})},
      {adBigInt, Variant(std::int64_t{-9223372036854775807LL}), Variant(std::int64_t{-9223372036854775807LL})},
      {adUnsignedBigInt, Variant(std::uint64_t{18446744073709551615ull}), Variant(std::uint64_t{18446744073709551615ull})},
      {adFileTime, Variant::fromDate(withMs), Variant::fromDate(withMs)},
      {adGUID, Variant(L"{0F6B0A2C-4D36-4C55-9C8B-0E9D3C0E8E11}"), Variant(L"{0F6B0A2C-4D36-4C55-9C8B-0E9D3C0E8E11}")},
      {adBinary, bytes({0x00, 0xFF, 0x10}), bytes({0x00, 0xFF, 0x10})},
      {adChar, Variant(L"fixed"), Variant(L"fixed")},
      {adWChar, Variant(L"wide \u00e9\u4e2d"), Variant(L"wide \u00e9\u4e2d")},
      {adNumeric, decimalOf(L"3.25"), decimalOf(L"3.25")},
      {adDBDate, Variant::fromDate(39000.0), Variant::fromDate(39000.0)},
      {adDBTime, Variant::fromDate(0.75), Variant::fromDate(0.75)},
      {adDBTimeStamp, Variant::fromDate(noon), Variant::fromDate(noon)},
      {adVarNumeric, decimalOf(L"0.000001"), decimalOf(L"0.000001")},
      {adVarChar, Variant(L"it's <\"quoted\"> & 'so'"), Variant(L"it's <\"quoted\"> & 'so'")},
      {adLongVarChar, Variant(L"line one\nline two\r\n\ttabbed  "), Variant(L"line one\nline two\r\n\ttabbed  ")},
      {adVarWChar, Variant(L""), Variant(L"")},
      {adLongVarWChar, Variant(std::wstring(5000, L'x')), Variant(std::wstring(5000, L'x'))},
      {adVarBinary, bytes({}), bytes({})},
      {adLongVarBinary, bytes({1, 2, 3, 4}), bytes({1, 2, 3, 4})},
  };
}

// A recordset built the way a script builds one: fields appended, opened, rows added.
ComPtr<Recordset> buildRecordset(const std::vector<ColumnInfo>& columns,
                                 const std::vector<std::vector<Variant>>& rows) {
  // All fields must be appended before openAppended, since appendField throws once the recordset
  // is open. Each row is then added with addNew, filled by column index and committed with update.
  auto rs = makeCom<Recordset>();
  for (const ColumnInfo& c : columns) rs->appendField(c);
  rs->openAppended();
  for (const auto& row : rows) {
    rs->addNew();
    // Values go in by position, so row[i] lands in columns[i]; a row shorter than the column list
    // leaves the later fields unset.
    for (std::size_t i = 0; i < row.size(); ++i) rs->fields().item(static_cast<std::int32_t>(i))->setValue(row[i]);
    rs->update();
  }
  return rs;
}

// Builds one column per type case and two rows: the first holds every case value, the second is
// Null throughout. The test then checks that both rows and every column attribute survive a save
// and reopen.
TEST_F(XmlPersistenceTest, EveryColumnTypeReadsBackAsItselfWithItsValueAndNulls) {
  const std::vector<TypeCase> cases = everyType();
  std::vector<ColumnInfo> columns;
  std::vector<Variant> first, second;
  for (std::size_t i = 0; i < cases.size(); ++i) {
    ColumnInfo c;
    // Columns are named f0, f1 and so on. Every column gets definedSize 16, and only adDecimal
    // gets precision 28 and scale 6, so the checks below expect 0 for the others.
    c.name = L"f" + std::to_wstring(i);
    c.type = cases[i].type;
    c.definedSize = 16;
    c.precision = cases[i].type == adDecimal ? 28 : 0;
    c.scale = cases[i].type == adDecimal ? 6 : 0;
    // Even-indexed columns are nullable and odd ones are not, so both attribute states round-trip;
    // the second row still holds Null in every column, the non-nullable ones included.
    c.nullable = i % 2 == 0;
    columns.push_back(c);
    first.push_back(cases[i].value);
    second.push_back(Variant::null());
  }
  auto rs = buildRecordset(columns, {first, second});
  rs->save(path("all.xmldata"));

  auto back = makeCom<Recordset>();
  // Reopening through the persistence provider with a keyset cursor and batch optimistic locking
  // gives a recordset positioned on the first row.
  back->open(path("all.xmldata"), L"Provider=MSPersist;", adOpenKeyset, adLockBatchOptimistic);
  ASSERT_EQ(back->recordCount(), 2);
  ASSERT_EQ(back->fields().count(), static_cast<std::int32_t>(cases.size()));
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE("type " + std::to_string(cases[i].type));
    const auto f = back->fields().item(static_cast<std::int32_t>(i));
    EXPECT_EQ(f->name(), columns[i].name);
    EXPECT_EQ(f->type(), cases[i].type);
    EXPECT_EQ(f->definedSize(), 16);
    EXPECT_EQ(f->precision(), columns[i].precision);
    EXPECT_EQ(f->numericScale(), columns[i].scale);
    EXPECT_EQ((f->attributes() & adFldIsNullable) != 0, columns[i].nullable);
    // The Variant type is checked on its own, as well as through the equality on the next line.
    EXPECT_EQ(f->value().vt(), cases[i].expect.vt());
    // On a mismatch the message prints the value read back as English US text.
    EXPECT_TRUE(f->value() == cases[i].expect) << toUtf8(toText(f->value(), kLocaleEnglishUS));
  }
  // Moves to the second row, where every field must read back as Null.
  back->moveNext();
  for (std::int32_t i = 0; i < back->fields().count(); ++i)
    EXPECT_TRUE(back->value(i).isNull()) << "field " << i;
}

// Only the name and type are set; every other ColumnInfo member keeps its default.
std::vector<ColumnInfo> textColumns(std::initializer_list<const wchar_t*> names) {
  std::vector<ColumnInfo> columns;
  for (const wchar_t* name : names) {
    ColumnInfo c;
    c.name = name;
    c.type = adVarWChar;
    columns.push_back(c);
  }
  return columns;
}

// One row of a distinct text per column, which the file at path must give back.
void expectEachColumnReadBack(const std::wstring& path, const std::vector<ColumnInfo>& columns,
                              const std::vector<Variant>& row) {
  // Reads the file without a Recordset, giving the column list and the rows; only the first row is
  // compared.
  const LoadedRows back = loadRecordsetXml(path);
  ASSERT_EQ(back.columns.size(), columns.size());
  for (std::size_t i = 0; i < columns.size(); ++i) {
    EXPECT_EQ(back.columns[i].name, columns[i].name);
    // rows.at(0) throws if the file gave back no rows, instead of reading past the end.
    EXPECT_TRUE(back.rows.at(0)[i] == row[i]) << i << " " << toUtf8(columns[i].name);
  }
}

// The names include a space, a leading digit, an "xml" prefix, non-ASCII letters and a colon, all
// of which XML does not accept as plain attribute names. Each value embeds its own column name, so
// a value read back under the wrong column fails.
TEST_F(XmlPersistenceTest, NamesThatAreNotXmlNamesAreKeptExactly) {
  const auto columns = textColumns({L"first name", L"c1", L"1st", L"xmlish", L"Gr\u00fc\u00dfe", L"a:b"});
  std::vector<Variant> row;
  for (const ColumnInfo& c : columns) row.push_back(Variant(L"value of " + c.name));
  buildRecordset(columns, {row})->save(path("names.xmldata"));
  expectEachColumnReadBack(path("names.xmldata"), columns, row);
}

// Duplicate names go through saveRecordsetXml directly, because appendField refuses a name that
// repeats another, even in a different case.
TEST_F(XmlPersistenceTest, ColumnsOfOneNameAreStoredApartAndReadBackAsThemselves) {
  // A query such as "SELECT a, a, b AS a" gives a recordset these columns.
  const auto columns = textColumns({L"a", L"a", L"c1", L"a", L"first name", L"first name"});
  std::vector<Variant> row;
  // The values "value 0" to "value 5" differ by position, so two same-named columns that swapped
  // or merged their values would fail.
  for (std::size_t i = 0; i < columns.size(); ++i) row.push_back(Variant(L"value " + std::to_wstring(i)));
  saveRecordsetXml(path("same.xmldata"), columns, {row});
  expectEachColumnReadBack(path("same.xmldata"), columns, row);
  // A file that describes one attribute twice would give both fields one value: refused.
  const std::string twice =
      "<xml xmlns:s='uuid:BDC6E3F0-6DA3-11d1-A2A3-00AA00C14882' xmlns:dt='uuid:C2F41010-65B3-11d1-A29F-00AA00C14882' "
      "xmlns:rs='urn:schemas-microsoft-com:rowset' xmlns:z='#RowsetSchema'><s:Schema id='RowsetSchema'>"
      "<s:ElementType name='row' content='eltOnly'>"
      "<s:AttributeType name='a'><s:datatype dt:type='string' dt:maxLength='9'/></s:AttributeType>"
      "<s:AttributeType name='a'><s:datatype dt:type='string' dt:maxLength='9'/></s:AttributeType>"
      "</s:ElementType></s:Schema><rs:data><z:row a='x'/></rs:data></xml>";
  // The hand-written file describes attribute 'a' twice, so parsing it must throw a ComError.
  EXPECT_THROW(parseRecordsetXml(twice, L"twice"), ComError);
}

// Text values and field names are data: whatever they hold (NUL, control characters,
// noncharacters, lone surrogates, markup) reads back exactly from a file that stays
// well-formed XML 1.0, and a field named like the escaped form of another keeps its own value.
TEST_F(XmlPersistenceTest, TextOfAnyContentIsKeptExactlyInAWellFormedFile) {
  // The second name looks like an escaped form of the first, and the third holds the control
  // character U+0001 and the noncharacter U+FFFE.
  const auto columns = textColumns({L"v", L"v.escaped", L"odd\x01name\xFFFE"});
  std::vector<std::vector<Variant>> rows;
  // Builds one row per hostile value. The second column always holds "its own" and the third holds
  // the value plus "!", so a name clash between the columns would show up as a wrong value.
  for (const orvane::testing::HostileValue& value : orvane::testing::hostileValues())
    rows.push_back({Variant(value.text), Variant(L"its own"), Variant(value.text + L"!")});
  saveRecordsetXml(path("hostile.xmldata"), columns, rows);
  // The file is read in binary mode so its bytes reach the well-formedness check unchanged; the
  // check must report no problem text.
  std::ifstream in(toUtf8(path("hostile.xmldata")), std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(orvane::testing::xmlWellFormedProblem(bytes), "");

  const LoadedRows back = loadRecordsetXml(path("hostile.xmldata"));
  ASSERT_EQ(back.columns.size(), columns.size());
  for (std::size_t c = 0; c < columns.size(); ++c) EXPECT_TRUE(back.columns[c].name == columns[c].name) << c;
  ASSERT_EQ(back.rows.size(), rows.size());
  for (std::size_t r = 0; r < rows.size(); ++r) {
    // Rows follow the order of hostileValues(), so index r labels each failure with the name of
    // that value.
    SCOPED_TRACE(orvane::testing::hostileValues()[r].name);
    for (std::size_t c = 0; c < columns.size(); ++c) EXPECT_TRUE(back.rows[r][c] == rows[r][c]) << c;
  }
}

// Creates a database file with a four-column table. The second row has NULL name and seen, so both
// null and typed values cross the save.
TEST_F(XmlPersistenceTest, SqliteTableSavedAndReopenedWithChangesInMemory) {
  Catalog::create(jet("data.mdb"));
  auto connection = makeCom<Connection>();
  connection->open(jet("data.mdb"));
  connection->execute(L"CREATE TABLE t (id int, name varchar(20), seen datetime, score float)");
  connection->execute(L"INSERT INTO t VALUES (1, 'alpha', #2006-10-10 12:00:00#, 0.5)");
  connection->execute(L"INSERT INTO t VALUES (2, NULL, NULL, -2.25)");
  auto rs = makeCom<Recordset>();
  rs->open(L"SELECT * FROM t ORDER BY id", connection, adOpenStatic, adLockReadOnly);
  // Saving from the second row must write every row and leave the cursor where it was;
  // absolutePosition counts from 1, so the second row is 2.
  rs->moveNext();
  rs->save(path("t.xmldata"));
  EXPECT_EQ(rs->absolutePosition(), 2) << "saving keeps the position";

  auto back = makeCom<Recordset>();
  // Reopening the saved file gives an in-memory recordset on the first row.
  back->open(path("t.xmldata"), L"Provider=MSPersist;", adOpenKeyset, adLockBatchOptimistic);
  EXPECT_TRUE(back->inMemory());
  EXPECT_EQ(back->value(L"name").bstr(), L"alpha");
  EXPECT_EQ(back->value(L"seen").vt(), VT_DATE);
  back->moveNext();
  EXPECT_TRUE(back->value(L"name").isNull());
  EXPECT_EQ(back->value(L"score").r8(), -2.25);
  // Changed and added in memory, saved again over the same file.
  back->fields().item(L"name")->setValue(Variant(L"beta"));
  back->addNew();
  back->fields().item(L"id")->setValue(Variant(std::int32_t{3}));
  back->update();
  back->save(path("t.xmldata"));
  const LoadedRows again = loadRecordsetXml(path("t.xmldata"));
  // The columns keep the CREATE TABLE order id, name, seen, score. So rows[1][1] is the second
  // row's name, and rows[2][3] is the score of the added row, which was never set.
  ASSERT_EQ(again.rows.size(), 3u);
  EXPECT_EQ(again.rows[1][1].bstr(), L"beta");
  EXPECT_EQ(again.rows[2][0].i4(), 3);
  EXPECT_TRUE(again.rows[2][3].isNull());
}

// Starts from a valid one-row file holding 7, so the check after the failed save can tell whether
// the file was overwritten.
TEST_F(XmlPersistenceTest, FailuresAreClearAndLeaveTheOldFile) {
  ColumnInfo id;
  id.name = L"id";
  id.type = adInteger;
  buildRecordset({id}, {{Variant(std::int32_t{7})}})->save(path("keep.xmldata"));

  // A value that is not of its column's type: nothing is written over the old file.
  auto bad = buildRecordset({id}, {{Variant(L"seven")}});
  try {
    bad->save(path("keep.xmldata"));
    FAIL() << "saved a text into an integer field";
  } catch (const ComError& e) {
    // The description gives the column name and the 1-based row number; the only row is row 1.
    EXPECT_NE(e.description().find(L"'id' in row 1"), std::wstring::npos);
  }
  // The earlier file still reads back 7, so the refused save wrote nothing over it.
  EXPECT_EQ(loadRecordsetXml(path("keep.xmldata")).rows.at(0)[0].i4(), 7);

  // Each broken file is paired with text its error must contain: an unclosed document, one with no
  // row schema, an unknown datatype, and a value that is not a number in an int column.
  const struct {
    const char* content;
    const wchar_t* says;
  } broken[] = {
      {"<xml><s:Schema>", L"not well-formed"},
      {"<xml/>", L"no row schema"},
      {"<xml><s:Schema><s:ElementType><s:AttributeType name='a'><s:datatype dt:type='blob'/>"
       "</s:AttributeType></s:ElementType></s:Schema></xml>",
       L"cannot read ('a', type 'blob')"},
      {"<xml><s:Schema><s:ElementType><s:AttributeType name='a'><s:datatype dt:type='int'/>"
       "</s:AttributeType></s:ElementType></s:Schema><rs:data><z:row a='x1'/></rs:data></xml>",
       L"'x1' for field 'a'"},
  };
  for (const auto& b : broken) {
    // Each pass overwrites the same file, so every case is read on its own.
    write("broken.xmldata", b.content);
    try {
      loadRecordsetXml(path("broken.xmldata"));
      ADD_FAILURE() << b.content;
    } catch (const ComError& e) {
      EXPECT_EQ(e.hr(), E_FAIL);
      EXPECT_NE(e.description().find(b.says), std::wstring::npos) << toUtf8(e.description());
    }
  }
  // A missing file and a save into a folder that does not exist both throw; an empty recordset is
  // enough to try the save.
  EXPECT_THROW(loadRecordsetXml(path("missing.xmldata")), ComError);
  EXPECT_THROW(buildRecordset({id}, {})->save(path("no-folder/x.xmldata")), ComError);
}

// openAppended with no fields is refused. A second name that differs only in case is refused, and
// so is appending after open. An opened recordset with no rows is at EOF, and saving as
// adPersistADTG throws.
TEST_F(XmlPersistenceTest, AppendingFieldsIsRefusedWhenOpenOrRepeated) {
  auto rs = makeCom<Recordset>();
  EXPECT_THROW(rs->openAppended(), ComError);
  ColumnInfo c;
  c.name = L"Name";
  c.type = adVarWChar;
  rs->appendField(c);
  c.name = L"NAME";
  EXPECT_THROW(rs->appendField(c), ComError);
  rs->openAppended();
  EXPECT_TRUE(rs->eof());
  c.name = L"other";
  EXPECT_THROW(rs->appendField(c), ComError);
  EXPECT_THROW(rs->save(path("x.xml"), adPersistADTG), ComError);
}

}  // namespace
}  // namespace orvane::ado
