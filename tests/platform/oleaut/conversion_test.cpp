#include "platform/oleaut/conversion.h"

#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <limits>
#include <optional>

#include "platform/oleaut/ole_date.h"
#include "platform/oleaut/safe_array.h"
#include "platform/oleaut/utf8.h"
#include "tests/platform/oleaut/decimal_values.h"
#include "tests/support/scoped_locale.h"

namespace orvane {
namespace {

constexpr Lcid kUS = kLocaleEnglishUS;
constexpr Lcid kGB = kLocaleEnglishUK;
constexpr Lcid kDE = kLocaleGerman;

// Writes a value for failure messages as its type number plus its en-US text when that conversion
// succeeds; a value that cannot become text, such as Null, shows only its type number.
std::string show(const Variant& v) {
  std::string s = "vt=" + std::to_string(v.vt());
  Variant text;
  if (SUCCEEDED(variantChangeType(text, v, 0, VT_BSTR, kUS))) s += " \"" + toUtf8(text.bstr()) + "\"";
  return s;
}

// A table row for runCases. hr defaults to S_OK, so a row that should succeed names only its
// expected value, and a failing row passes {} for it.
struct ChangeCase {
  Variant in;
  VarType vt;
  Lcid lcid;
  Variant expected;  // ignored when hr fails
  HRESULT hr = S_OK;
};

void runCases(const std::vector<ChangeCase>& cases) {
  for (const ChangeCase& c : cases) {
    // The output starts as a known text, so a failing call that still wrote to it is caught in the
    // else branch below.
    Variant out(L"unchanged");
    // Flags are always zero here, so a bool becomes the English words True and False whatever the
    // locale.
    const HRESULT hr = variantChangeType(out, c.in, 0, c.vt, c.lcid);
    const std::string where = show(c.in) + " -> vt " + std::to_string(c.vt) + " lcid " + std::to_string(c.lcid);
    EXPECT_EQ(hr, c.hr) << where;
    // The branch is chosen by the expected hr, not the returned one, so a row expected to fail
    // still checks that its output is unchanged, whatever the call returned.
    if (SUCCEEDED(c.hr)) {
      EXPECT_TRUE(out == c.expected) << where << " gave " << show(out) << " expected " << show(c.expected);
    } else {
      EXPECT_EQ(out.bstr(), L"unchanged") << where << ": a failed conversion changed its output";
    }
  }
}

// Empty converts to the zero or empty value of any target, while Null converts only to Null. True
// is -1 as a number, so it overflows an unsigned byte. Text becomes a bool through True or False
// in any letter case with spaces trimmed, or through any number, where nonzero is true. Other
// words, empty text, and locale words without VARIANT_LOCALBOOL are mismatches.
TEST(Conversion, EmptyNullAndBooleans) {
  runCases({
      {Variant(), VT_BSTR, kUS, Variant(L"")},
      {Variant(), VT_I4, kUS, Variant(std::int32_t{0})},
      {Variant(), VT_R8, kUS, Variant(0.0)},
      {Variant(), VT_BOOL, kUS, Variant::fromBool(false)},
      {Variant(), VT_DATE, kUS, Variant::fromDate(0)},
      {Variant(), VT_NULL, kUS, Variant::null()},
      {Variant::null(), VT_NULL, kUS, Variant::null()},
      {Variant::null(), VT_I4, kUS, {}, DISP_E_TYPEMISMATCH},
      {Variant::null(), VT_BSTR, kUS, {}, DISP_E_TYPEMISMATCH},
      {Variant::null(), VT_BOOL, kUS, {}, DISP_E_TYPEMISMATCH},
      {Variant::fromBool(true), VT_BSTR, kUS, Variant(L"True")},
      {Variant::fromBool(false), VT_BSTR, kUS, Variant(L"False")},
      {Variant::fromBool(true), VT_BSTR, kDE, Variant(L"True")},  // words only with LOCALBOOL
      {Variant::fromBool(true), VT_I4, kUS, Variant(std::int32_t{-1})},
      {Variant::fromBool(true), VT_R8, kUS, Variant(-1.0)},
      {Variant::fromBool(true), VT_UI1, kUS, {}, DISP_E_OVERFLOW},
      {Variant(L"true"), VT_BOOL, kUS, Variant::fromBool(true)},
      {Variant(L"FALSE"), VT_BOOL, kUS, Variant::fromBool(false)},
      {Variant(L" True "), VT_BOOL, kUS, Variant::fromBool(true)},
      {Variant(L"0"), VT_BOOL, kUS, Variant::fromBool(false)},
      {Variant(L"2.5"), VT_BOOL, kUS, Variant::fromBool(true)},
      {Variant(L"-1"), VT_BOOL, kUS, Variant::fromBool(true)},
      {Variant(L"yes"), VT_BOOL, kUS, {}, DISP_E_TYPEMISMATCH},
      {Variant(L""), VT_BOOL, kUS, {}, DISP_E_TYPEMISMATCH},
      {Variant(L"Wahr"), VT_BOOL, kDE, {}, DISP_E_TYPEMISMATCH},
      {Variant(std::int32_t{7}), VT_BOOL, kUS, Variant::fromBool(true)},
      {Variant(0.0), VT_BOOL, kUS, Variant::fromBool(false)},
      {Variant(0.25), VT_BOOL, kUS, Variant::fromBool(true)},
  });
}

// With VARIANT_LOCALBOOL the German locale writes and reads its own words both ways; without the
// flag, the table above expects True and rejects Wahr.
TEST(Conversion, LocalBoolUsesTheLocaleWords) {
  Variant out;
  ASSERT_EQ(variantChangeType(out, Variant::fromBool(true), VARIANT_LOCALBOOL, VT_BSTR, kDE), S_OK);
  EXPECT_EQ(out.bstr(), L"Wahr");
  ASSERT_EQ(variantChangeType(out, Variant(L"falsch"), VARIANT_LOCALBOOL, VT_BOOL, kDE), S_OK);
  EXPECT_FALSE(out.boolean());
}

TEST(Conversion, NumbersToIntegersRoundHalfToEvenAndOverflow) {
  runCases({
      {Variant(2.5), VT_I4, kUS, Variant(std::int32_t{2})},
      {Variant(3.5), VT_I4, kUS, Variant(std::int32_t{4})},
      {Variant(-2.5), VT_I4, kUS, Variant(std::int32_t{-2})},
      {Variant(-2.51), VT_I4, kUS, Variant(std::int32_t{-3})},
      {Variant(0.5), VT_I2, kUS, Variant(std::int16_t{0})},
      {Variant(1.5f), VT_I2, kUS, Variant(std::int16_t{2})},
      {Variant(2147483647.4), VT_I4, kUS, Variant(std::int32_t{2147483647})},
      {Variant(2147483647.5), VT_I4, kUS, {}, DISP_E_OVERFLOW},
      {Variant(-2147483648.5), VT_I4, kUS, Variant(std::int32_t{-2147483647 - 1})},
      {Variant(-2147483649.0), VT_I4, kUS, {}, DISP_E_OVERFLOW},
      {Variant(std::int32_t{32768}), VT_I2, kUS, {}, DISP_E_OVERFLOW},
      {Variant(std::int32_t{-32768}), VT_I2, kUS, Variant(std::int16_t{-32768})},
      {Variant(std::int32_t{255}), VT_UI1, kUS, Variant(std::uint8_t{255})},
      {Variant(std::int32_t{256}), VT_UI1, kUS, {}, DISP_E_OVERFLOW},
      {Variant(std::int32_t{-1}), VT_UI4, kUS, {}, DISP_E_OVERFLOW},
      {Variant(-0.4), VT_UI1, kUS, Variant(std::uint8_t{0})},
      {Variant(std::int32_t{-129}), VT_I1, kUS, {}, DISP_E_OVERFLOW},
      {Variant(std::uint64_t{9223372036854775808ull}), VT_I8, kUS, {}, DISP_E_OVERFLOW},
      {Variant(std::uint64_t{18446744073709551615ull}), VT_UI8, kUS, Variant(std::uint64_t{18446744073709551615ull})},
      {Variant(9.3e18), VT_I8, kUS, {}, DISP_E_OVERFLOW},
      {Variant(std::numeric_limits<double>::quiet_NaN()), VT_I4, kUS, {}, DISP_E_OVERFLOW},
      {Variant(std::numeric_limits<double>::infinity()), VT_I4, kUS, {}, DISP_E_OVERFLOW},
      {Variant::fromCurrency({25000}), VT_I4, kUS, Variant(std::int32_t{2})},   // 2.5
      {Variant::fromCurrency({35000}), VT_I4, kUS, Variant(std::int32_t{4})},   // 3.5
      {Variant::fromDecimal(decimal(125, 1)), VT_I4, kUS, Variant(std::int32_t{12})},  // 12.5
      {Variant::fromDecimal(decimal(135, 1, true)), VT_I4, kUS, Variant(std::int32_t{-14})},
      {Variant::fromDate(1.75), VT_I4, kUS, Variant(std::int32_t{2})},
      {Variant(1e10), VT_R4, kUS, Variant(1e10f)},
      {Variant(1e300), VT_R4, kUS, {}, DISP_E_OVERFLOW},
      {Variant(std::int64_t{1} << 53), VT_R8, kUS, Variant(9007199254740992.0)},
  });
}

// Under FE_UPWARD a conversion that used the thread's mode would turn 2.5 into 3; expecting 2
// shows the library rounds half to even by itself.
TEST(Conversion, IntegerRoundingIgnoresTheThreadRoundingMode) {
  std::fesetround(FE_UPWARD);
  const std::int32_t up = toInt32(Variant(2.5), kUS);
  const std::int32_t down = toInt32(Variant(-3.4), kUS);
  // The default mode is restored right after the two conversions, so later tests in the process
  // round to nearest again.
  std::fesetround(FE_TONEAREST);
  EXPECT_EQ(up, 2);
  EXPECT_EQ(down, -3);
}

// Text is trimmed. It may carry a sign before or after the number, or parentheses for a negative,
// and it uses the locale's separators: in German '.' groups thousands, so 1.5 reads as 15. The
// number is rounded half to even like a double and then range-checked, so 2147483648 overflows.
// Leftover characters, a lone separator, an unclosed parenthesis or a null BSTR are mismatches.
// Currency keeps four decimals: 0.00015 is 1.5 ten-thousandths and rounds to the even 2, and
// 0.00005 rounds to 0.
TEST(Conversion, TextToNumbersFollowsTheLocale) {
  // A DECIMAL holds a 96-bit mantissa with a scale of at most 28. The largest text is 2^96-1, and
  // one more overflows. 15 at scale 29 is cut to scale 28 and rounds to 2. 1e-40 becomes zero at
  // scale 28. In the 30-digit row the mantissa 792281625142643375935439503345 exceeds 96 bits, so
  // the scale drops to 1, giving 79228162514264337593543950334.5, and the tie rounds to the even
  // 334.
  runCases({
      {Variant(L"42"), VT_I4, kUS, Variant(std::int32_t{42})},
      {Variant(L"  -42  "), VT_I4, kUS, Variant(std::int32_t{-42})},
      {Variant(L"+7"), VT_I2, kUS, Variant(std::int16_t{7})},
      {Variant(L"7-"), VT_I4, kUS, Variant(std::int32_t{-7})},
      {Variant(L"(7)"), VT_I4, kUS, Variant(std::int32_t{-7})},
      {Variant(L"2.5"), VT_I4, kUS, Variant(std::int32_t{2})},
      {Variant(L"3.5"), VT_I4, kUS, Variant(std::int32_t{4})},
      {Variant(L"1,234,567"), VT_I4, kUS, Variant(std::int32_t{1234567})},
      {Variant(L"1e3"), VT_I4, kUS, Variant(std::int32_t{1000})},
      {Variant(L"2147483648"), VT_I4, kUS, {}, DISP_E_OVERFLOW},
      {Variant(L"99999999999999999999999999999999999999999"), VT_I4, kUS, {}, DISP_E_OVERFLOW},
      {Variant(L"9223372036854775807"), VT_I8, kUS, Variant(std::int64_t{9223372036854775807})},
      {Variant(L"-9223372036854775808"), VT_I8, kUS, Variant(std::numeric_limits<std::int64_t>::min())},
      {Variant(L"1.5"), VT_R8, kUS, Variant(1.5)},
      {Variant(L"1,5"), VT_R8, kDE, Variant(1.5)},
      {Variant(L"1.5"), VT_R8, kDE, Variant(15.0)},  // '.' groups thousands in German
      {Variant(L"1.234,5"), VT_R8, kDE, Variant(1234.5)},
      {Variant(L"1,234.5"), VT_R8, kGB, Variant(1234.5)},
      {Variant(L".5"), VT_R8, kUS, Variant(0.5)},
      {Variant(L"5."), VT_R8, kUS, Variant(5.0)},
      {Variant(L"-1.25E-2"), VT_R8, kUS, Variant(-0.0125)},
      {Variant(L"0.1"), VT_R8, kUS, Variant(0.1)},
      {Variant(L"1e400"), VT_R8, kUS, {}, DISP_E_OVERFLOW},
      {Variant(L"0.1"), VT_R4, kUS, Variant(0.1f)},
      {Variant(L""), VT_I4, kUS, {}, DISP_E_TYPEMISMATCH},
      {Variant(L"   "), VT_R8, kUS, {}, DISP_E_TYPEMISMATCH},
      {Variant(L"abc"), VT_R8, kUS, {}, DISP_E_TYPEMISMATCH},
      {Variant(L"12abc"), VT_I4, kUS, {}, DISP_E_TYPEMISMATCH},
      {Variant(L"1e"), VT_R8, kUS, {}, DISP_E_TYPEMISMATCH},
      {Variant(L"--1"), VT_R8, kUS, {}, DISP_E_TYPEMISMATCH},
      {Variant(L"1 2"), VT_R8, kUS, {}, DISP_E_TYPEMISMATCH},
      {Variant(L","), VT_R8, kUS, {}, DISP_E_TYPEMISMATCH},
      {Variant(L"(7"), VT_I4, kUS, {}, DISP_E_TYPEMISMATCH},
      {Variant::nullText(), VT_I4, kUS, {}, DISP_E_TYPEMISMATCH},
      {Variant(L"12.34567"), VT_CY, kUS, Variant::fromCurrency({123457})},
      {Variant(L"0.00005"), VT_CY, kUS, Variant::fromCurrency({0})},    // half to even
      {Variant(L"0.00015"), VT_CY, kUS, Variant::fromCurrency({2})},
      {Variant(L"-1.5"), VT_DECIMAL, kUS, Variant::fromDecimal(decimal(15, 1, true))},
      {Variant(L"0.1"), VT_DECIMAL, kUS, Variant::fromDecimal(decimal(1, 1))},
      {Variant(L"79228162514264337593543950335"), VT_DECIMAL, kUS, Variant::fromDecimal(maxDecimal())},
      {Variant(L"79228162514264337593543950336"), VT_DECIMAL, kUS, {}, DISP_E_OVERFLOW},
      {Variant(L"0.00000000000000000000000000015"), VT_DECIMAL, kUS, Variant::fromDecimal(decimal(2, 28))},
      {Variant(L"1e-40"), VT_DECIMAL, kUS, Variant::fromDecimal(decimal(0, 28))},
      // More digits than 96 bits hold: the scale shrinks, the last digit rounds half to even.
      {Variant(L"7922816251426433759354395033.45"), VT_DECIMAL, kUS, Variant::fromDecimal(decimalOf("79228162514264337593543950334", 1))},
      {Variant(L"922337203685477.5807"), VT_CY, kUS, Variant::fromCurrency({9223372036854775807ll})},
      {Variant(L"922337203685477.5808"), VT_CY, kUS, {}, DISP_E_OVERFLOW},
  });
}

// Integers are written plainly and never grouped. Doubles show up to 15 significant digits and
// floats 7, so 1/3 shows fifteen 3s and 0.1+0.2 shows 0.3. Exponent form, with a sign and at least
// two exponent digits, starts at 1E+15 and below 0.0001. The decimal separator follows the locale,
// and negative zero prints as 0. Currency and DECIMAL drop trailing zeros, so 20000
// ten-thousandths prints 2.
TEST(Conversion, NumbersToTextAsTheAutomationConversionWritesThem) {
  runCases({
      {Variant(std::int32_t{-42}), VT_BSTR, kUS, Variant(L"-42")},
      {Variant(std::int16_t{12345}), VT_BSTR, kDE, Variant(L"12345")},  // never grouped
      {Variant(std::uint64_t{18446744073709551615ull}), VT_BSTR, kUS, Variant(L"18446744073709551615")},
      {Variant::fromI1(-5), VT_BSTR, kUS, Variant(L"-5")},
      {Variant(0.1), VT_BSTR, kUS, Variant(L"0.1")},
      {Variant(1.5), VT_BSTR, kDE, Variant(L"1,5")},
      {Variant(1.5), VT_BSTR, kGB, Variant(L"1.5")},
      {Variant(1e20), VT_BSTR, kUS, Variant(L"1E+20")},
      {Variant(1e15), VT_BSTR, kUS, Variant(L"1E+15")},
      {Variant(123456789012345.0), VT_BSTR, kUS, Variant(L"123456789012345")},
      {Variant(0.0001), VT_BSTR, kUS, Variant(L"0.0001")},
      {Variant(0.00001), VT_BSTR, kUS, Variant(L"1E-05")},
      {Variant(-2.5e-10), VT_BSTR, kDE, Variant(L"-2,5E-10")},
      {Variant(1.0 / 3.0), VT_BSTR, kUS, Variant(L"0.333333333333333")},
      {Variant(0.1 + 0.2), VT_BSTR, kUS, Variant(L"0.3")},
      {Variant(-0.0), VT_BSTR, kUS, Variant(L"0")},
      {Variant(100.0), VT_BSTR, kUS, Variant(L"100")},
      {Variant(0.1f), VT_BSTR, kUS, Variant(L"0.1")},
      {Variant(16777216.0f), VT_BSTR, kUS, Variant(L"1.677722E+07")},
      {Variant(3.4028235e38f), VT_BSTR, kUS, Variant(L"3.402823E+38")},
      {Variant::fromCurrency({12345}), VT_BSTR, kUS, Variant(L"1.2345")},
      {Variant::fromCurrency({-15000}), VT_BSTR, kDE, Variant(L"-1,5")},
      {Variant::fromCurrency({20000}), VT_BSTR, kUS, Variant(L"2")},
      {Variant::fromDecimal(decimal(1, 5)), VT_BSTR, kUS, Variant(L"0.00001")},
      {Variant::fromDecimal(decimal(1500, 3, true)), VT_BSTR, kUS, Variant(L"-1.5")},
      {Variant::fromDecimal(maxDecimal()), VT_BSTR, kUS, Variant(L"79228162514264337593543950335")},
      {Variant::fromDecimal(decimal(15, 1)), VT_BSTR, kDE, Variant(L"1,5")},
  });
}

// Text written for a double in each locale must read back in that same locale as nearly the same
// double, which the 15-digit output permits.
TEST(Conversion, TextRoundTripsThroughNumbersInEveryLocale) {
  const double values[] = {0.1, -1234.5678, 1e-7, 6.02214076e23, 123456789.125, 1.0 / 7.0};
  for (Lcid lcid : {kUS, kGB, kDE}) {
    for (double v : values) {
      const Variant text = changeType(Variant(v), VT_BSTR, lcid);
      const double back = changeType(text, VT_R8, lcid).r8();
      // The tolerance is relative: 6.02214076e23 may be off by about 6e9, while 1e-7 must match to
      // within 1e-21.
      EXPECT_NEAR(back, v, std::fabs(v) * 1e-14) << toUtf8(text.bstr()) << " lcid " << lcid;
    }
  }
}

// Currency is a 64-bit count of ten-thousandths. 1e14 becomes 1e18 units, while 1e15 would need
// 1e19 and overflows. The integer 922337203685477 times 10000 is 9223372036854770000, just under
// the int64 maximum, while 922337203685478 passes it. A double becomes a DECIMAL with 15
// significant digits, so 1/3 keeps fifteen 3s at scale 15, 0.1 is 1 at scale 1, and 1e30 exceeds
// the 96-bit mantissa.
TEST(Conversion, CurrencyAndDecimalFromNumbers) {
  runCases({
      {Variant(1.23456), VT_CY, kUS, Variant::fromCurrency({12346})},
      {Variant(0.00005), VT_CY, kUS, Variant::fromCurrency({0})},
      {Variant(1e14), VT_CY, kUS, Variant::fromCurrency({1000000000000000000ll})},
      {Variant(1e15), VT_CY, kUS, {}, DISP_E_OVERFLOW},
      {Variant(std::int64_t{922337203685477}), VT_CY, kUS, Variant::fromCurrency({9223372036854770000ll})},
      {Variant(std::int64_t{922337203685478}), VT_CY, kUS, {}, DISP_E_OVERFLOW},
      {Variant(0.1), VT_DECIMAL, kUS, Variant::fromDecimal(decimal(1, 1))},
      {Variant(1.0 / 3.0), VT_DECIMAL, kUS, Variant::fromDecimal(decimal(333333333333333ull, 15))},
      {Variant(1e30), VT_DECIMAL, kUS, {}, DISP_E_OVERFLOW},
      {Variant(std::int32_t{-7}), VT_DECIMAL, kUS, Variant::fromDecimal(decimal(7, 0, true))},
      {Variant::fromCurrency({15000}), VT_DECIMAL, kUS, Variant::fromDecimal(decimal(15, 1))},
      {Variant::fromDecimal(decimal(123456789, 4)), VT_CY, kUS, Variant::fromCurrency({123456789})},
      {Variant::fromDecimal(decimal(25, 1)), VT_R8, kUS, Variant(2.5)},
      {Variant::fromCurrency({-25000}), VT_R8, kUS, Variant(-2.5)},
  });
}

// Dates are days from 12/30/1899, with the time as the fraction: 37991 is 1/5/2004, and 15:04:05
// adds 54245/86400. As text, a date at midnight shows only the date, and day zero shows only the
// time. Digits in text are not a date, though a numeric variant converts directly. Values before
// 1/1/0100, such as -700000, or past 12/31/9999 overflow. So does 2958465.99999999994, which
// rounds up to the next second and so into the year 10000.
TEST(Conversion, DatesToAndFromTextAndNumbers) {
  runCases({
      {Variant::fromDate(37991.0), VT_BSTR, kUS, Variant(L"1/5/2004")},
      {Variant::fromDate(37991.0 + (15 * 3600 + 4 * 60 + 5) / 86400.0), VT_BSTR, kUS, Variant(L"1/5/2004 3:04:05 PM")},
      {Variant::fromDate(37991.0 + (15 * 3600 + 4 * 60 + 5) / 86400.0), VT_BSTR, kGB, Variant(L"05/01/2004 15:04:05")},
      {Variant::fromDate(37991.0 + (15 * 3600 + 4 * 60 + 5) / 86400.0), VT_BSTR, kDE, Variant(L"05.01.2004 15:04:05")},
      {Variant::fromDate(0.25), VT_BSTR, kUS, Variant(L"6:00:00 AM")},
      {Variant::fromDate(0.0), VT_BSTR, kUS, Variant(L"12:00:00 AM")},
      {Variant(L"1/5/2004"), VT_DATE, kUS, Variant::fromDate(37991.0)},
      {Variant(L"5/1/2004"), VT_DATE, kGB, Variant::fromDate(37991.0)},
      {Variant(L"05.01.2004"), VT_DATE, kDE, Variant::fromDate(37991.0)},
      {Variant(L"6:00 AM"), VT_DATE, kUS, Variant::fromDate(0.25)},
      {Variant(L"37991"), VT_DATE, kUS, {}, DISP_E_TYPEMISMATCH},
      {Variant(L"not a date"), VT_DATE, kUS, {}, DISP_E_TYPEMISMATCH},
      {Variant(std::int32_t{37991}), VT_DATE, kUS, Variant::fromDate(37991.0)},
      {Variant(2.5), VT_DATE, kUS, Variant::fromDate(2.5)},
      {Variant(3e6), VT_DATE, kUS, {}, DISP_E_OVERFLOW},
      {Variant(-700000.0), VT_DATE, kUS, {}, DISP_E_OVERFLOW},
      {Variant::fromDate(37991.5), VT_R8, kUS, Variant(37991.5)},
      {Variant::fromDate(1e7), VT_BSTR, kUS, {}, DISP_E_OVERFLOW},
      {Variant::fromDate(2958465.99999999994), VT_BSTR, kUS, {}, DISP_E_OVERFLOW},  // rounds into 10000
      {Variant::fromDate(2958465.99998), VT_BSTR, kUS, Variant(L"12/31/9999 11:59:58 PM")},
  });
}

// A by-reference variant converts the value it points to. An error-code value converts to neither
// number nor text. By-reference targets, VT_VARIANT and the type number 15 are bad types, while
// array to text and text to array are mismatches. An unknown locale and a DECIMAL with scale 29,
// past the 28 allowed, are invalid arguments.
TEST(Conversion, OtherTypesAndBadTypes) {
  Variant target(L"abc");
  runCases({
      {Variant::byRef(&target), VT_BSTR, kUS, Variant(L"abc")},
      {Variant::byRef(&target), VT_I4, kUS, {}, DISP_E_TYPEMISMATCH},
      {Variant::fromScode(DISP_E_PARAMNOTFOUND), VT_I4, kUS, {}, DISP_E_TYPEMISMATCH},
      {Variant::fromScode(DISP_E_PARAMNOTFOUND), VT_BSTR, kUS, {}, DISP_E_TYPEMISMATCH},
      {Variant(L"1"), static_cast<VarType>(VT_BYREF | VT_I4), kUS, {}, DISP_E_BADVARTYPE},
      {Variant(L"1"), VT_VARIANT, kUS, {}, DISP_E_BADVARTYPE},
      {Variant(L"1"), 15, kUS, {}, DISP_E_BADVARTYPE},
      {Variant::fromArray(SafeArray::vector(2)), VT_BSTR, kUS, {}, DISP_E_TYPEMISMATCH},
      {Variant(L"1"), static_cast<VarType>(VT_ARRAY | VT_VARIANT), kUS, {}, DISP_E_TYPEMISMATCH},
      {Variant(L"1"), VT_I4, 9999, {}, E_INVALIDARG},
  });
  runCases({{Variant::fromDecimal(decimal(1, 29)), VT_R8, kUS, {}, E_INVALIDARG}});
  Variant same = Variant::fromArray(SafeArray::vector(2));
  // Converting a value to the type it already has, here an array, returns an equal value instead
  // of a mismatch.
  EXPECT_TRUE(changeType(same, same.vt()) == same);
}

// The output may be the input variable itself: the text becomes 12.5, and 12.5 then becomes 12 by
// half-to-even rounding.
TEST(Conversion, ConvertsInPlace) {
  Variant v(L"  12.5 ");
  ASSERT_EQ(variantChangeType(v, v, 0, VT_R8, kUS), S_OK);
  EXPECT_TRUE(v == Variant(12.5));
  ASSERT_EQ(variantChangeType(v, v, 0, VT_I2, kUS), S_OK);
  EXPECT_TRUE(v == Variant(std::int16_t{12}));
  Variant target(L"7");
  Variant ref = Variant::byRef(&target);
  // In place, the by-reference variant itself is replaced by the converted number rather than
  // written through.
  ASSERT_EQ(variantChangeType(ref, ref, 0, VT_I4, kUS), S_OK);
  EXPECT_TRUE(ref == Variant(std::int32_t{7}));
  EXPECT_EQ(target.bstr(), L"7");  // the referenced value stays as it was
}

// A host program (a Qt one, for instance) may switch the C locale to the user's; numbers must
// still be read and written by our own locale rules only.
TEST(Conversion, IgnoresTheCLocaleOfTheProcess) {
  // The locale sits in an optional so it can end at reset, before the checks, while the results
  // computed under it are kept.
  std::optional<orvane::testing::ScopedLocale> german;
  german.emplace("de_DE.UTF-8");
  if (!german->available()) GTEST_SKIP() << "no German C locale installed (scripts/install-deps makes it)";
  // Each conversion runs while the German C locale is active, where the C library's own number
  // functions use ',' as the decimal point.
  const std::wstring text = toText(Variant(1.5), kUS);
  const double number = toDouble(Variant(L"1.5"), kUS);
  const std::wstring big = toText(Variant(1e20), kUS);
  const Variant dec = changeType(Variant(0.25), VT_DECIMAL, kUS);
  german.reset();
  EXPECT_EQ(text, L"1.5");
  EXPECT_EQ(number, 1.5);
  EXPECT_EQ(big, L"1E+20");
  EXPECT_TRUE(dec == Variant::fromDecimal(decimal(25, 2)));
}

// Conversions that get no locale argument use the user locale, which starts as en-US.
// conversionLocale() keeps en-US rules even while the user locale is German.
TEST(Conversion, UserLocaleGovernsTheDefaultLocale) {
  const Variant text(L"1,5");
  EXPECT_EQ(toDouble(text), 15.0);  // en-US by default: ',' groups thousands
  setUserLocale(kDE);
  EXPECT_EQ(toDouble(text), 1.5);
  EXPECT_EQ(toText(Variant(2.25)), L"2,25");
  EXPECT_EQ(toText(Variant(2.25), conversionLocale()), L"2.25");
  // The user locale is process-wide, so it is set back for the tests that follow.
  setUserLocale(kUS);
  EXPECT_EQ(toText(Variant(2.25)), L"2.25");
}

// changeType reports a failed conversion as a ComError that carries the HRESULT, a text naming it
// and the library name as its source. The toX helpers throw the same way. toText of a null BSTR
// gives empty text, and toDate reads the ISO form, where 12:00:00 adds half a day to 37991.
TEST(Conversion, ChangeTypeThrowsComErrorWithDescriptionAndSource) {
  struct Case {
    Variant in;
    VarType vt;
    HRESULT hr;
    const wchar_t* description;
  };
  const Case cases[] = {
      {Variant(L"x"), VT_I4, DISP_E_TYPEMISMATCH, L"Type mismatch"},
      {Variant::null(), VT_BSTR, DISP_E_TYPEMISMATCH, L"Type mismatch"},
      {Variant(1e10), VT_I4, DISP_E_OVERFLOW, L"Overflow"},
  };
  for (const Case& c : cases) {
    try {
      (void)changeType(c.in, c.vt, kUS);
      ADD_FAILURE() << "no exception for " << show(c.in);
    } catch (const ComError& e) {
      EXPECT_EQ(e.hr(), c.hr);
      EXPECT_EQ(e.description(), c.description);
      EXPECT_EQ(e.source(), L"Variant Conversion Library");
    }
  }
  EXPECT_THROW(toInt32(Variant::null()), ComError);
  EXPECT_EQ(toInt32(Variant(L" 12 ")), 12);
  EXPECT_EQ(toInt64(Variant(L"-5000000000")), -5000000000LL);
  EXPECT_TRUE(toBool(Variant(L"TRUE")));
  EXPECT_EQ(toText(Variant::nullText()), L"");
  EXPECT_DOUBLE_EQ(toDate(Variant(L"2004-01-05 12:00:00")), 37991.5);
}

}  // namespace
}  // namespace orvane
