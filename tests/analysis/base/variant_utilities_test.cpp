/*
 * Tests the variant helpers: in-place type changes under the fixed or the user locale, the
 * ComError a failed change throws, reading binary numbers as doubles, type names, conversion to
 * wide text, and the raising of Win32 and COM errors. The helper conversionError runs a change
 * that should fail and hands back the caught error, so the cases can check its description, source
 * and HRESULT. Only the locale test changes process state, the user locale, and it restores the
 * saved locale at its end.
 */
#include "analysis/base/variant_utilities.h"

#include <cerrno>
#include <cmath>
#include <cstdio>

#include <gtest/gtest.h>

#include "analysis/base/win32_result.h"
#include "platform/oleaut/com_error.h"
#include "platform/oleaut/locale.h"
#include "platform/oleaut/safe_array.h"

namespace orvane {
namespace {

// The value is taken by copy, so the caller's variant is left alone. A change that succeeds
// records a test failure and returns an S_OK error instead of throwing.
ComError conversionError(Variant value, VarType vt, bool fixed = true) {
  try {
    changeVariantType(value, vt, fixed);
  } catch (const ComError& e) {
    return e;
  }
  ADD_FAILURE() << "no error";
  return ComError(S_OK);
}

// The same variant is changed twice in place, and converting VT_I4 back to VT_BSTR gives the text
// "42" again. Under the fixed locale ',' in "1,234.5" reads as a grouping separator, which gives
// 1234.5.
TEST(ChangeVariantType, ConvertsInPlace) {
  Variant v(L"42");
  changeVariantType(v, VT_I4, true);
  EXPECT_EQ(v.vt(), VT_I4);
  EXPECT_EQ(v.i4(), 42);
  changeVariantType(v, VT_BSTR, false);
  EXPECT_EQ(v.bstr(), L"42");
  Variant real(L"1,234.5");
  changeVariantType(real, VT_R8, true);
  EXPECT_DOUBLE_EQ(real.r8(), 1234.5);
}

TEST(ChangeVariantType, FixedLocaleIgnoresTheUserLocale) {
  // The saved locale is put back at the end. EXPECT rather than ASSERT is used below so that a
  // failed check still reaches that restore.
  const Lcid saved = userLocale();
  try {
    setUserLocale(1031);  // German: ',' is the decimal separator
  } catch (const ComError&) {
    GTEST_SKIP() << "no second locale";
  }
  Variant fixed(L"2.5");
  changeVariantType(fixed, VT_R8, true);
  EXPECT_DOUBLE_EQ(fixed.r8(), 2.5);
  // With fixed set to false the user locale applies, so "2,5" reads as 2.5 under the German
  // locale, while the fixed conversion above still reads '.' as the separator.
  Variant user(L"2,5");
  changeVariantType(user, VT_R8, false);
  EXPECT_DOUBLE_EQ(user.r8(), 2.5);
  setUserLocale(saved);
}

TEST(ChangeVariantType, FailuresDescribeValueAndTargetAndLeaveTheValue) {
  struct Case {
    Variant value;
    VarType vt;
    const wchar_t* description;
  };
  // EMPTY and NULL are named in capitals with no value text, and any other value is shown between
  // newlines. The target is named by its type name, or by its number when it has none. 70000 does
  // not fit in 16 bits.
  const Case cases[] = {
      {Variant(), VT_ARRAY | VT_I4, L"Conversion of EMPTY value to type 8195 failed."},
      {Variant::null(), VT_I4, L"Conversion of NULL value to type Integer failed."},
      {Variant(L"abc"), VT_R8, L"Conversion of value\nabc\nto type Float failed."},
      {Variant(L"abc"), VT_DATE, L"Conversion of value\nabc\nto type DateTime failed."},
      {Variant(std::int32_t{70000}), VT_I2, L"Conversion of value\n70000\nto type Integer failed."},
  };
  for (const auto& c : cases) {
    const ComError e = conversionError(c.value, c.vt);
    EXPECT_EQ(e.description(), c.description);
    EXPECT_EQ(e.source(), L"Variant Conversion Library");
  }
  // The HRESULT tells a NULL that cannot convert at all (type mismatch) apart from a number out of
  // range (overflow).
  EXPECT_EQ(conversionError(Variant::null(), VT_I4).hr(), DISP_E_TYPEMISMATCH);
  EXPECT_EQ(conversionError(Variant(std::int32_t{70000}), VT_I2).hr(), DISP_E_OVERFLOW);

  // A failed change leaves the variant's type and text as they were.
  Variant kept(L"abc");
  EXPECT_THROW(changeVariantType(kept, VT_I4, false), ComError);
  EXPECT_EQ(kept.vt(), VT_BSTR);
  EXPECT_EQ(kept.bstr(), L"abc");
}

TEST(ChangeVariantType, ValueWithoutTextIsNamedByItsType) {
  // A one-element safe array has no text form. Only the start and the end of the description are
  // checked, not what stands between them.
  Variant array = Variant::fromArray(SafeArray::vector(1));
  const ComError e = conversionError(array, VT_I4);
  EXPECT_EQ(e.description().rfind(L"Conversion of value\n", 0), 0u) << e.description();
  EXPECT_NE(e.description().find(L"to type Integer failed."), std::wstring::npos);
}

// Read in place, a binary number gives the very bits the conversion to VT_R8 gives; the other
// values are left to the conversion.
TEST(BinaryDouble, IsTheConversionToDoubleOfEveryBinaryNumber) {
  // Read through the by-reference variant at the end of the list.
  Variant target(2.5);
  // Covers EMPTY, each boolean and integer width, both floating types, a date and a reference.
  // 9007199254740993 is 2^53 + 1, which no double holds exactly, so both paths must round it the
  // same way.
  const Variant binary[] = {
      Variant(),
      Variant::fromBool(true),
      Variant::fromBool(false),
      Variant::fromI1(-7),
      Variant(std::int16_t{-300}),
      Variant(std::int32_t{-2147483647 - 1}),
      Variant(std::int64_t{9007199254740993}),  // rounds to a double
      Variant(std::uint8_t{255}),
      Variant(std::uint16_t{65535}),
      Variant(std::uint32_t{4294967295u}),
      Variant(std::uint64_t{18446744073709551615u}),
      Variant(0.1f),
      Variant(-0.0),
      Variant(1e308),
      Variant::fromDate(40176.75),
      Variant::byRef(&target),
  };
  for (const Variant& v : binary) {
    SCOPED_TRACE(variantTypeName(v.vt()));
    // The reference is dereferenced before the change, so the conversion sees its target's value.
    Variant converted(v.deref());
    changeVariantType(converted, VT_R8, false);
    const std::optional<double> read = binaryDouble(v);
    ASSERT_TRUE(read.has_value());
    // The sign is compared on its own because -0.0 == 0.0, so EXPECT_EQ alone would miss a lost
    // sign.
    EXPECT_EQ(std::signbit(*read), std::signbit(converted.r8()));
    EXPECT_EQ(*read, converted.r8());
  }
  const Variant others[] = {Variant::null(), Variant(L"42"), Variant::fromCurrency(Currency{12345}),
                            Variant::fromDecimal(Decimal{}), Variant::fromScode(5)};
  for (const Variant& v : others) EXPECT_FALSE(binaryDouble(v).has_value()) << variantTypeName(v.vt());
}

TEST(VariantTypeName, NamesOfTypes) {
  struct Case {
    VarType vt;
    const wchar_t* name;
  };
  // Several types share one name. A type with no name falls back to its number in decimal, as
  // VT_EMPTY gives "0".
  const Case cases[] = {
      {VT_I2, L"Integer"},   {VT_I4, L"Integer"},  {VT_I1, L"Integer"},   {VT_UINT, L"Integer"},
      {VT_I8, L"Integer"},   {VT_R4, L"Float"},    {VT_R8, L"Float"},     {VT_CY, L"Float"},
      {VT_DECIMAL, L"Float"}, {VT_DATE, L"DateTime"}, {64, L"DateTime"}, {VT_BSTR, L"Automation String"},
      {VT_BOOL, L"Boolean"}, {72, L"CLSID"},       {VT_EMPTY, L"0"},      {VT_DISPATCH, L"9"},
      {VT_ARRAY | VT_I4, L"8195"},
  };
  for (const auto& c : cases) EXPECT_EQ(variantTypeName(c.vt), c.name) << c.vt;
}

TEST(VariantToWString, TextUnchangedOthersConverted) {
  // Text comes back unchanged, spaces included. A null BSTR and EMPTY both give "", and NULL
  // throws.
  EXPECT_EQ(variantToWString(Variant(L"  spaced ")), L"  spaced ");
  EXPECT_EQ(variantToWString(Variant::nullText()), L"");
  EXPECT_EQ(variantToWString(Variant(std::int32_t{-7})), L"-7");
  EXPECT_EQ(variantToWString(Variant()), L"");
  EXPECT_THROW(variantToWString(Variant::null()), ComError);
}

TEST(Win32Result, FailedCallRaisesTheSystemTextOnOneLine) {
  EXPECT_NO_THROW(checkWin32Result(true));
  // errno is cleared first, so the message can only come from the failed remove, which sets ENOENT
  // for the missing folder.
  errno = 0;
  const bool deleted = std::remove("/nonexistent-orvane-dir/file") == 0;
  try {
    checkWin32Result(deleted);
    FAIL() << "no error";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "No such file or directory");
  }
  // With errno at zero there is no system text, so the fixed fallback message is expected.
  errno = 0;
  try {
    checkWin32Result(false);
    FAIL() << "no error";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(),
                 "A Win32 API call returned bad result, but no additional error info was available.");
  }
}

TEST(Win32Result, RaiseComErrorCarriesAllThree) {
  try {
    raiseComError(E_FAIL, L"Orvane", L"It broke");
  } catch (const ComError& e) {
    EXPECT_EQ(e.hr(), E_FAIL);
    EXPECT_EQ(e.source(), L"Orvane");
    EXPECT_EQ(e.description(), L"It broke");
  }
}

}  // namespace
}  // namespace orvane
