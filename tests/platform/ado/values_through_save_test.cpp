// What a statement gives comes back as itself through Save and Open, the path trained data takes:
// a column whose values are of more than one kind takes a type that holds them all (integers and
// doubles together doubles, a 64-bit integer a 64-bit field, a text among numbers text), in a
// static recordset and in a forward-only one alike, and a value no field type of the file keeps
// as itself fails the save naming its field and row instead of being rounded.
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <string>
#include <vector>

#include "platform/ado/recordset.h"
#include "platform/oleaut/com_error.h"
#include "platform/oleaut/conversion.h"
#include "platform/oleaut/utf8.h"
#include "tests/platform/ado/ado_test_support.h"

namespace orvane::ado {
namespace {

class ValuesThroughSave : public testing::TempFolder {
 protected:
  void SetUp() override {
    TempFolder::SetUp();
    write("c.csv", "src,denied,total\na,0,0\nb,3,4\nc,1,3\n");
    // A log of only its header: its columns are text.
    write("h.csv", "k,n\n");
    write("d.csv", "k,n\n7,2.5\n8,3.25\n");
    text = L"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + folder() +
           L";Extended Properties=\"text;HDR=Yes;FMT=Delimited\"";
  }

  ComPtr<Recordset> opened(const wchar_t* sql, std::int32_t cursor) {
    auto rs = makeCom<Recordset>();
    rs->open(sql, text, cursor, adLockReadOnly);
    return rs;
  }

  // The recordset of sql saved and opened again as trained data is.
  ComPtr<Recordset> savedAndOpened(ComPtr<Recordset> rs) {
    rs->save(path("saved.xmldata"));
    auto back = makeCom<Recordset>();
    back->open(path("saved.xmldata"), L"Provider=MSPersist;", adOpenKeyset, adLockBatchOptimistic, -1);
    return back;
  }

  std::wstring text;
};

Variant i4(std::int32_t v) { return Variant(v); }
Variant i8(std::int64_t v) { return Variant(v); }
Variant r8(double v) { return Variant(v); }
Variant str(const wchar_t* v) { return Variant(v); }

// The Variant type a value of a field of that type reads as after Open.
VarType kindOf(std::int32_t type) {
  switch (type) {
    case adInteger: return VT_I4;
    case adBigInt: return VT_I8;
    case adDouble: return VT_R8;
    default: return VT_BSTR;
  }
}

const char* cursorName(std::int32_t cursor) { return cursor == adOpenStatic ? ", static" : ", forward-only"; }

std::string shown(const Variant& v) {
  if (v.isNull()) return "NULL";
  // Every digit of a double, in no locale's form.
  char digits[40];
  char* end = v.vt() == VT_R8 ? std::to_chars(digits, digits + sizeof digits, v.r8()).ptr : digits;
  return std::to_string(v.vt()) + ":" +
         (v.vt() == VT_R8 ? std::string(digits, static_cast<std::size_t>(end - digits)) : toUtf8(toText(v, kLocaleEnglishUS)));
}

TEST_F(ValuesThroughSave, ColumnsOfMixedKindsReadBackValueForValue) {
  const struct {
    const char* name;
    const wchar_t* sql;  // its last column is the one checked
    std::int32_t type;
    std::vector<Variant> opened;  // the values after Save and Open
  } cases[] = {
      {"a ratio guarded against zero",
       L"select src, case when total = 0 then 0 else denied * 1.0 / total end as ratio from [c#csv] order by src",
       adDouble, {r8(0), r8(0.75), r8(1.0 / 3)}},
      {"an integer and a double", L"select 1 as v union all select 2.5", adDouble, {r8(1), r8(2.5)}},
      {"an integer and a 64-bit integer", L"select 1 as v union all select 3000000000", adBigInt,
       {i8(1), i8(3000000000LL)}},
      {"64-bit integers beyond 2^53", L"select 9007199254740993 as v union all select -9223372036854775807",
       adBigInt, {i8(9007199254740993LL), i8(-9223372036854775807LL)}},
      {"NULL first, then numbers and a text",
       L"select null as v union all select 5 union all select 'x' union all select 0.1 + 0.2", adVarWChar,
       {Variant::null(), str(L"5"), str(L"x"), str(L"0.30000000000000004")}},
      {"doubles of 17 digits", L"select 0.1 + 0.2 as v union all select 1e308 * 1.5 union all select -1.0 / 3",
       adDouble, {r8(0.1 + 0.2), r8(1e308 * 1.5), r8(-1.0 / 3)}},
  };
  for (const auto& c : cases)
    for (const std::int32_t cursor : {adOpenStatic, adOpenForwardOnly}) {
      SCOPED_TRACE(std::string(c.name) + cursorName(cursor));
      const ComPtr<Recordset> rs = opened(c.sql, cursor);
      const std::int32_t last = rs->fields().count() - 1;
      if (cursor == adOpenStatic) {
        EXPECT_EQ(rs->fields().item(last)->type(), c.type) << "known at open";
      }
      ComPtr<Recordset> back;
      ASSERT_NO_THROW(back = savedAndOpened(rs));
      EXPECT_EQ(back->fields().item(last)->type(), c.type);
      std::vector<std::string> seen, expected;
      for (; !back->eof(); back->moveNext()) seen.push_back(shown(back->value(last)));
      for (const Variant& v : c.opened) {
        expected.push_back(shown(v));
        if (!v.isNull()) {
          EXPECT_EQ(v.vt(), kindOf(c.type));
        }
      }
      EXPECT_EQ(seen, expected);
    }
}

TEST_F(ValuesThroughSave, ACompoundSelectTakesADeclaredTypeOnlyFromAllItsParts) {
  const struct {
    const char* name;
    const wchar_t* sql;
    std::vector<std::string> values;  // the last column's, as read
    std::int32_t type;                // once every row was read
  } cases[] = {
      {"a log of only its header first", L"select k, n from [h#csv] union all select k, n from [d#csv]",
       {"5:2.5", "5:3.25"}, adDouble},
      {"its column and a number", L"select a.k from [h#csv] a union all select 5", {"3:5"}, adInteger},
      {"a text column first, then a number", L"select src from [c#csv] union all select 5",
       {"8:a", "8:b", "8:c", "3:5"}, adVarWChar},
  };
  for (const auto& c : cases)
    for (const std::int32_t cursor : {adOpenStatic, adOpenForwardOnly}) {
      SCOPED_TRACE(std::string(c.name) + cursorName(cursor));
      const ComPtr<Recordset> rs = opened(c.sql, cursor);
      const std::int32_t last = rs->fields().count() - 1;
      std::vector<std::string> seen;
      for (; !rs->eof(); rs->moveNext()) seen.push_back(shown(rs->value(last)));
      EXPECT_EQ(seen, c.values);
      EXPECT_EQ(rs->fields().item(last)->type(), c.type);
    }
}

TEST_F(ValuesThroughSave, AValueTheFieldCannotKeepFailsNamingItsFieldAndRow) {
  const struct {
    const char* name;
    std::int32_t type;
    Variant value;
  } cases[] = {
      {"a fraction in an integer field", adInteger, r8(0.75)},
      {"a 64-bit integer in an integer field", adInteger, i8(3000000000LL)},
      {"an integer beyond 2^53 in a double field", adDouble, i8(9007199254740993LL)},
      {"a double in a single field", adSingle, r8(0.1)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto rs = makeCom<Recordset>();
    ColumnInfo column;
    column.name = L"ratio";
    column.type = c.type;
    rs->appendField(column);
    rs->openAppended();
    for (const Variant& value : {i4(1), c.value}) {
      rs->addNew();
      rs->fields().item(0)->setValue(value);
      rs->update();
    }
    try {
      rs->save(path("kept.xmldata"));
      ADD_FAILURE() << "saved";
    } catch (const ComError& e) {
      EXPECT_NE(e.description().find(L"'ratio' in row 2"), std::wstring::npos) << toUtf8(e.description());
    }
  }
  // A double field of a statement holding an integer no double holds.
  auto rs = makeCom<Recordset>();
  rs->open(L"select 2.5 as big union all select 9007199254740993", text, adOpenStatic, adLockReadOnly);
  try {
    rs->save(path("kept.xmldata"));
    ADD_FAILURE() << "saved";
  } catch (const ComError& e) {
    EXPECT_NE(e.description().find(L"'big' in row 2"), std::wstring::npos) << toUtf8(e.description());
  }
}

}  // namespace
}  // namespace orvane::ado
