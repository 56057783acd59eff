/*
 * Tests dictionary tables, which turn discrete column values into tokens. createDictionaryTable
 * makes a table for a discrete column, and tokenizeValue returns the row number of a value, adding
 * a row the first time the value is seen and counting every occurrence in itemCounter. A fixture
 * creates a fresh database file and connection, and rows reads a column's dictionary back as
 * index:value:counter. Continuous columns pass through tokenizeRow without any dictionary, and
 * column names are bracketed so that SQL written in them stays text.
 */
#include "automation/dictionary_tables.h"

#include <gtest/gtest.h>

#include "platform/ado/catalog.h"
#include "platform/ado/recordset.h"
#include "platform/oleaut/conversion.h"
#include "tests/automation/automation_test_support.h"
#include "tests/automation/model_store_fixture.h"
#include "tests/platform/win32/scratch_folder.h"

namespace orvane {
namespace {

using testing::columnOf;
using testing::failureOf;

class DictionaryTables : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::wstring database = L"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + scratch.wide("tokens.mdb");
    ado::Catalog::create(database);
    connection->open(database);
  }
  std::vector<std::wstring> rows(const std::wstring& column) {
    std::vector<std::wstring> out;
    auto rs = connection->execute(L"select itemIndex, itemValue, itemCounter from " + dictionaryTableName(column) +
                                  L" order by itemIndex");
    // Rows come in itemIndex order, and a null value prints as NULL so it can be told apart from
    // text.
    for (; rs && !rs->eof(); rs->moveNext()) {
      const Variant& value = rs->value(L"itemValue");
      out.push_back(toText(rs->value(L"itemIndex")) + L":" + (value.isNull() ? L"NULL" : toText(value)) + L":" +
                    toText(rs->value(L"itemCounter")));
    }
    return out;
  }

  testing::ScratchFolder scratch;
  ComPtr<ado::Connection> connection = makeCom<ado::Connection>();
};

TEST_F(DictionaryTables, TokensAreRowNumbersAndCountersCountOccurrences) {
  createDictionaryTable(columnOf(MiningDataType::kDiscreteText, L"host"), connection.get());
  std::vector<float> tokens;
  // Null and empty both map to token 3 and share a single NULL row counted twice; the quote in
  // it's is stored as written.
  for (const Variant& v : {Variant(L"alpha"), Variant(L"beta"), Variant(L"alpha"), Variant::null(), Variant(),
                           Variant(L"it's")})
    tokens.push_back(tokenizeValue(L"host", v, connection.get()));
  EXPECT_EQ(tokens, (std::vector<float>{1, 2, 1, 3, 3, 4}));
  EXPECT_EQ(rows(L"host"), (std::vector<std::wstring>{L"1:alpha:2", L"2:beta:1", L"3:NULL:2", L"4:it's:1"}));
}

TEST_F(DictionaryTables, ItemValueTakesTheTypeOfTheColumn) {
  struct Case {
    std::int32_t type;
    Variant value;
    Variant sameValueAnotherWay;
  };
  // Each case holds one value in two types, and the second must find the row the first made: 443
  // and 443.0 in an integer column give one row.
  const std::vector<Case> cases = {
      {MiningDataType::kDiscreteInteger, Variant(std::int32_t{443}), Variant(443.0)},
      {MiningDataType::kDiscreteFloat, Variant(2.5), Variant(2.5f)},
      {MiningDataType::kDiscreteText, Variant(L"10.1.2.3"), Variant(L"10.1.2.3")},
  };
  int n = 0;
  for (const Case& c : cases) {
    const std::wstring name = L"c" + std::to_wstring(n++);
    SCOPED_TRACE(toUtf8(name));
    createDictionaryTable(columnOf(c.type, name), connection.get());
    EXPECT_EQ(tokenizeValue(name, c.value, connection.get()), 1.0f);
    EXPECT_EQ(tokenizeValue(name, c.sameValueAnotherWay, connection.get()), 1.0f);
    EXPECT_EQ(rows(name).size(), 1u);
  }
}

TEST_F(DictionaryTables, ContinuousColumnsPassTheirValue) {
  ModelColumns columns;
  columns.push_back(columnOf(MiningDataType::kContinuousFloat, L"bytes"));
  // Null and empty give 0, text that reads as a number is parsed, and an integer passes as itself;
  // values come from the lookup function, so no connection is needed.
  const std::vector<std::pair<Variant, float>> cases = {
      {Variant::null(), 0.0f}, {Variant(), 0.0f}, {Variant(L"3.5"), 3.5f}, {Variant(std::int32_t{7}), 7.0f}};
  for (const auto& [value, expected] : cases)
    EXPECT_EQ(tokenizeRow(columns, [&](const std::wstring&) { return value; }, nullptr), std::vector<float>{expected});
  // Text that reads as no number makes the row fail.
  EXPECT_NE(failureOf([&] { tokenizeRow(columns, [](const std::wstring&) { return Variant(L"many"); }, nullptr); }),
            S_OK);
}

TEST_F(DictionaryTables, HostileColumnNamesStayInsideTheirBrackets) {
  connection->execute(L"create table victims (x int)");
  // Quotes, semicolons and SQL words are part of the name, nothing more.
  const std::wstring odd = L"a'b\"; drop table victims; --";
  createDictionaryTable(columnOf(MiningDataType::kDiscreteText, odd), connection.get());
  // The value, quotes and all, is stored as a single row with token 1.
  EXPECT_EQ(tokenizeValue(odd, Variant(L"x'); delete from victims; --"), connection.get()), 1.0f);
  EXPECT_EQ(rows(odd), std::vector<std::wstring>{L"1:x'); delete from victims; --:1"});
  EXPECT_TRUE(connection->execute(L"select * from victims"));  // still there
  // A name that cannot be bracketed is refused before any statement.
  for (const std::wstring name : {L"a]b", L"line\nbreak"}) {
    EXPECT_THROW(createDictionaryTable(columnOf(MiningDataType::kDiscreteText, name), connection.get()),
                 std::runtime_error);
    EXPECT_THROW(tokenizeValue(name, Variant(L"v"), connection.get()), std::runtime_error);
  }
}

TEST_F(DictionaryTables, FailuresOfTheDatabase) {
  ModelColumns columns;
  columns.push_back(columnOf(MiningDataType::kContinuousFloat, L"bytes"));
  columns.push_back(columnOf(MiningDataType::kDiscreteText, L"host"));
  createDictionaryTables(columns, connection.get());
  EXPECT_EQ(rows(L"host").size(), 0u);
  EXPECT_THROW(createDictionaryTables(columns, connection.get()), ComError);      // it exists
  EXPECT_THROW(tokenizeValue(L"port", Variant(L"1"), connection.get()), ComError);  // missing table
  // A discrete column with a null connection fails with E_POINTER.
  EXPECT_EQ(failureOf([&] { tokenizeValue(L"host", Variant(L"1"), nullptr); }), E_POINTER);
  // A model without discrete columns touches no connection at all.
  ModelColumns continuous;
  continuous.push_back(columns[0]);
  EXPECT_NO_THROW(createDictionaryTables(continuous, nullptr));
}

}  // namespace
}  // namespace orvane
