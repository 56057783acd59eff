/*
 * Checks that columnFromDeclaredType turns declared SQLite column types into ADO type, size,
 * precision and scale, and that declaredTypeFor writes a type string that parses back to the same
 * ADO type.
 */
#include "platform/ado/sqlite_types.h"

#include <gtest/gtest.h>

#include "platform/ado/ado_types.h"

namespace orvane::ado {
namespace {

TEST(SqliteTypes, DeclaredTypesMapToAdoTypes) {
  struct Case { const wchar_t* declared; std::int32_t type; std::int32_t size; int precision; int scale; };
  // The declared length or digits win when given: "decimal(10,2)" gives precision 10 and scale 2,
  // while a bare "numeric" gets 18 and 0. "text(30)" becomes a 30-wide adVarWChar rather than long
  // text. A bare "varchar" or an unknown name like "whatever" falls back to adVarWChar of 255.
  const Case cases[] = {
      {L"int", adInteger, 4, 10, 0},           {L"INTEGER", adInteger, 4, 10, 0},
      {L"long", adInteger, 4, 10, 0},          {L"smallint", adSmallInt, 2, 5, 0},
      {L"byte", adSmallInt, 2, 5, 0},          {L"tinyint", adSmallInt, 2, 5, 0},
      {L"bigint", adBigInt, 8, 19, 0},         {L"float", adDouble, 8, 15, 0},
      {L"double", adDouble, 8, 15, 0},         {L"real", adDouble, 8, 15, 0},
      {L"single", adSingle, 4, 7, 0},          {L"currency", adCurrency, 8, 19, 4},
      {L"money", adCurrency, 8, 19, 4},        {L"decimal(10,2)", adNumeric, 19, 10, 2},
      {L"numeric", adNumeric, 19, 18, 0},      {L"datetime", adDate, 8, 0, 0},
      {L"timestamp", adDate, 8, 0, 0},         {L"date", adDate, 8, 0, 0},
      {L"bit", adBoolean, 2, 0, 0},            {L"yesno", adBoolean, 2, 0, 0},
      {L"varchar(250)", adVarWChar, 250, 0, 0}, {L"varchar", adVarWChar, 255, 0, 0},
      {L"nvarchar(40)", adVarWChar, 40, 0, 0}, {L"char(10)", adWChar, 10, 0, 0},
      {L"text", adLongVarWChar, 536870910, 0, 0}, {L"memo", adLongVarWChar, 536870910, 0, 0},
      {L"text(30)", adVarWChar, 30, 0, 0},     {L"guid", adGUID, 16, 0, 0},
      {L"blob", adLongVarBinary, 2147483647, 0, 0}, {L"varbinary(16)", adVarBinary, 16, 0, 0},
      {L"INTEGER PRIMARY KEY AUTOINCREMENT", adInteger, 4, 10, 0}, {L"whatever", adVarWChar, 255, 0, 0}};
  // Each field is checked on its own, and every failure names the declared string.
  for (const Case& c : cases) {
    const ColumnInfo info = columnFromDeclaredType(L"c", c.declared);
    EXPECT_EQ(info.type, c.type) << c.declared;
    EXPECT_EQ(info.definedSize, c.size) << c.declared;
    EXPECT_EQ(info.precision, c.precision) << c.declared;
    EXPECT_EQ(info.scale, c.scale) << c.declared;
  }
  // With an empty declared type, the third argument, an SQLite storage class, picks the type
  // instead.
  EXPECT_EQ(columnFromDeclaredType(L"e", L"", SQLITE_INTEGER).type, adInteger);
  EXPECT_EQ(columnFromDeclaredType(L"e", L"", SQLITE_FLOAT).type, adDouble);
  EXPECT_EQ(columnFromDeclaredType(L"e", L"", SQLITE_TEXT).type, adVarWChar);
}

TEST(SqliteTypes, CreatedColumnsReadBackAsTheSameType) {
  // This is a round trip from type to declared string and back. Only the type is compared, not
  // size or precision.
  for (std::int32_t type : {adSmallInt, adInteger, adBigInt, adSingle, adDouble, adCurrency, adDate,
                            adBoolean, adVarWChar, adLongVarWChar, adLongVarBinary, adGUID}) {
    ColumnInfo c{L"c", type, type == adVarWChar ? 40 : 8};
    // This is the size that "text" and "memo" read back with in the table above.
    if (type == adLongVarWChar) c.definedSize = 536870910;
    const ColumnInfo back = columnFromDeclaredType(L"c", declaredTypeFor(c));
    EXPECT_EQ(back.type, type) << type;
  }
}

}  // namespace
}  // namespace orvane::ado
