/*
 * Drives varAdd and varMul through a table of operand pairs. For each pair it checks the returned
 * HRESULT, the result's type and, through varCmp, its value, and that a failing call leaves the
 * output untouched. The cases cover integer widening on overflow, Boolean and empty operands,
 * mixes of floats and integers, text that joins or converts, NULL propagation, dates, currency,
 * decimals and operands that cannot take part. A second test passes an operand as the output.
 */
#include "platform/oleaut/var_arith.h"

#include <gtest/gtest.h>

#include "platform/oleaut/conversion.h"

namespace orvane {
namespace {

enum class Op { Add, Mul };

struct ArithCase {
  const char* what;
  Op op;
  Variant left;
  Variant right;
  HRESULT hr;
  Variant expected;  // compared with type
};

// Builds a Decimal by converting text under the US English locale, so the '.' in a literal such as
// "0.1" is read under a fixed locale rather than the process one.
Decimal decimalOf(const wchar_t* text) { return changeType(Variant(text), VT_DECIMAL, kLocaleEnglishUS).decimal(); }

TEST(VarArith, ResultTypesValuesAndFailures) {
  // This is the largest I2, so adding 1 must widen: 32767 + 1 = 32768 comes back as I4.
  const Variant i2max(std::int16_t{32767});
  // Worked values: true is -1, so true + true = -2 as I2. Currency counts ten-thousandths, so 1
  // unit + 0.0002 gives 3 units, and 15000 units times 15000 units (1.5 x 1.5) gives 22500 units.
  // 65536 x 65536 = 4294967296 does not fit in I4 and is expected as R8.
  const std::vector<ArithCase> cases = {
      {"I4 + I4", Op::Add, Variant(std::int32_t{2}), Variant(std::int32_t{3}), S_OK, Variant(std::int32_t{5})},
      {"I2 overflow grows to I4", Op::Add, i2max, Variant(std::int16_t{1}), S_OK, Variant(std::int32_t{32768})},
      {"I4 overflow grows to R8", Op::Mul, Variant(std::int32_t{65536}), Variant(std::int32_t{65536}), S_OK,
       Variant(4294967296.0)},
      {"I8 overflow grows to R8", Op::Add, Variant(std::int64_t{INT64_MAX}), Variant(std::int64_t{1}), S_OK,
       Variant(9223372036854775808.0)},
      {"UI1 + UI1", Op::Add, Variant(std::uint8_t{200}), Variant(std::uint8_t{50}), S_OK, Variant(std::uint8_t{250})},
      {"UI1 overflow grows to I2", Op::Add, Variant(std::uint8_t{200}), Variant(std::uint8_t{100}), S_OK,
       Variant(std::int16_t{300})},
      {"BOOL + BOOL is I2", Op::Add, Variant::fromBool(true), Variant::fromBool(true), S_OK, Variant(std::int16_t{-2})},
      {"EMPTY + EMPTY", Op::Add, Variant(), Variant(), S_OK, Variant(std::int16_t{0})},
      {"R4 with I2 stays R4", Op::Mul, Variant(1.5f), Variant(std::int16_t{2}), S_OK, Variant(3.0f)},
      {"R4 with I4 is R8", Op::Mul, Variant(1.5f), Variant(std::int32_t{2}), S_OK, Variant(3.0)},
      {"text and number", Op::Add, Variant(L"1.5"), Variant(std::int32_t{2}), S_OK, Variant(3.5)},
      {"two texts join", Op::Add, Variant(L"ab"), Variant(L"cd"), S_OK, Variant(L"abcd")},
      {"text and EMPTY join", Op::Add, Variant(), Variant(L"cd"), S_OK, Variant(L"cd")},
      {"two texts multiply as numbers", Op::Mul, Variant(L"3"), Variant(L"4"), S_OK, Variant(12.0)},
      {"text that is no number", Op::Mul, Variant(L"abc"), Variant(L"abc"), DISP_E_TYPEMISMATCH, Variant()},
      {"NULL", Op::Add, Variant::null(), Variant(std::int32_t{1}), S_OK, Variant::null()},
      {"date plus days", Op::Add, Variant::fromDate(36526.0), Variant(std::int32_t{1}), S_OK, Variant::fromDate(36527.0)},
      {"date product is R8", Op::Mul, Variant::fromDate(2.0), Variant(std::int32_t{3}), S_OK, Variant(6.0)},
      {"date out of range", Op::Add, Variant::fromDate(2958465.0), Variant(std::int32_t{10}), DISP_E_OVERFLOW, Variant()},
      {"currency exact", Op::Add, Variant::fromCurrency({1}), Variant(0.0002), S_OK, Variant::fromCurrency({3})},
      {"currency product exact", Op::Mul, Variant::fromCurrency({15000}), Variant::fromCurrency({15000}), S_OK,
       Variant::fromCurrency({22500})},
      {"currency overflow", Op::Mul, Variant::fromCurrency({INT64_MAX / 2}), Variant(std::int32_t{4}), DISP_E_OVERFLOW,
       Variant()},
      {"decimal exact", Op::Add, Variant::fromDecimal(decimalOf(L"0.1")), Variant::fromDecimal(decimalOf(L"0.2")), S_OK,
       Variant::fromDecimal(decimalOf(L"0.3"))},
      {"decimal with a negative", Op::Add, Variant::fromDecimal(decimalOf(L"0.1")), Variant(std::int32_t{-3}), S_OK,
       Variant::fromDecimal(decimalOf(L"-2.9"))},
      {"decimal product", Op::Mul, Variant::fromDecimal(decimalOf(L"-1.5")), Variant::fromDecimal(decimalOf(L"2.25")),
       S_OK, Variant::fromDecimal(decimalOf(L"-3.375"))},
      {"object", Op::Add, Variant::fromDispatch(nullptr), Variant(std::int32_t{1}), DISP_E_TYPEMISMATCH, Variant()},
      {"error value", Op::Add, Variant::missing(), Variant(std::int32_t{1}), DISP_E_TYPEMISMATCH, Variant()},
  };
  for (const auto& c : cases) {
    // The output is primed with text so that a failing call can be seen to have written nothing
    // into it.
    Variant result(L"unchanged");
    const HRESULT hr = c.op == Op::Add ? varAdd(c.left, c.right, result) : varMul(c.left, c.right, result);
    EXPECT_EQ(hr, c.hr) << c.what;
    if (SUCCEEDED(c.hr)) {
      EXPECT_EQ(result.vt(), c.expected.vt()) << c.what;
      // A NULL result compares as VARCMP_NULL against anything, so for the NULL case only the type
      // check above shows that the result is right.
      EXPECT_EQ(varCmp(result, c.expected), c.expected.isNull() ? VARCMP_NULL : VARCMP_EQ) << c.what;
    } else {
      EXPECT_EQ(result, Variant(L"unchanged")) << c.what;
    }
  }
}

// Here the output aliases an operand. For 40 + 2, the operand must be read before the result is
// stored. For text + text, with all three arguments the same object, the result must be "aa".
TEST(VarArith, ResultMayBeAnOperand) {
  Variant sum(std::int32_t{40});
  ASSERT_EQ(varAdd(sum, Variant(std::int32_t{2}), sum), S_OK);
  EXPECT_EQ(sum, Variant(std::int32_t{42}));
  Variant text(L"a");
  ASSERT_EQ(varAdd(text, text, text), S_OK);
  EXPECT_EQ(text, Variant(L"aa"));
}

}  // namespace
}  // namespace orvane
