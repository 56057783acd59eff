/*
 * Checks varCmp as a three-way comparison of Variants under the US English locale. The first test
 * compares pairs across integer, floating, Boolean, date, currency, decimal, text, empty, NULL,
 * by-reference and array types, then checks each pair again with its operands swapped. The second
 * test compares every pair of a mixed table under both case modes. It requires the answers to form
 * a strict weak ordering, which sorting and ordered containers built on varCmp need.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "platform/oleaut/conversion.h"
#include "platform/oleaut/safe_array.h"
#include "tests/platform/oleaut/decimal_values.h"

namespace orvane {
namespace {

// One comparison: flags go to varCmp as its comparison flags, NORM_IGNORECASE is the only flag
// used, and expected is a VARCMP_ value.
struct CmpCase {
  Variant a;
  Variant b;
  std::uint32_t flags;
  int expected;
};

TEST(VarCmp, OrdersValuesAsTheAutomationComparison) {
  // Target of the by-reference case. It must outlive the table, because that Variant refers to it.
  Variant text(L"abc");
  // Some cases would give the wrong answer if compared through double: 9007199254740993 is 2^53 +
  // 1, which rounds to 9007199254740992 as a double, yet the I8 must still compare greater. Empty
  // compares as zero against numbers and as "" against text, while NULL on either side gives
  // VARCMP_NULL. NaN sorts below every number, and without NORM_IGNORECASE "abc" sorts before
  // "ABC".
  const CmpCase cases[] = {
      {Variant(std::int32_t{1}), Variant(2.5), 0, VARCMP_LT},
      {Variant(std::int16_t{3}), Variant(3.0), 0, VARCMP_EQ},
      {Variant(std::uint8_t{200}), Variant(std::int16_t{-1}), 0, VARCMP_GT},
      {Variant(std::uint64_t{18446744073709551615ull}), Variant(std::int64_t{-1}), 0, VARCMP_GT},
      {Variant(std::int64_t{9007199254740993}), Variant(9007199254740992.0), 0, VARCMP_GT},
      {Variant::fromBool(true), Variant(std::int32_t{-1}), 0, VARCMP_EQ},
      {Variant::fromDate(2.5), Variant(2.5), 0, VARCMP_EQ},
      {Variant::fromCurrency({15000}), Variant(1.5f), 0, VARCMP_EQ},
      {Variant::fromDecimal(decimal(1, 1)), Variant(0.1), 0, VARCMP_LT},  // the double 0.1 is a bit more
      {Variant::fromDecimal(decimal(25, 1, true)), Variant(std::int32_t{-2}), 0, VARCMP_LT},
      {Variant(L"10"), Variant(std::int32_t{9}), 0, VARCMP_GT},   // text is greater than numbers
      {Variant(std::int32_t{100}), Variant(L"1"), 0, VARCMP_LT},
      {Variant(L"abc"), Variant(L"ABD"), 0, VARCMP_LT},
      {Variant(L"abc"), Variant(L"ABC"), NORM_IGNORECASE, VARCMP_EQ},
      {Variant(L"abc"), Variant(L"ABC"), 0, VARCMP_LT},
      {Variant(L"ab"), Variant(L"abc"), NORM_IGNORECASE, VARCMP_LT},
      {Variant(L"\u00C9T\u00C9"), Variant(L"\u00E9t\u00E9"), NORM_IGNORECASE, VARCMP_EQ},
      {Variant(), Variant(std::int32_t{0}), 0, VARCMP_EQ},
      {Variant(), Variant(L""), 0, VARCMP_EQ},
      {Variant(), Variant(), 0, VARCMP_EQ},
      {Variant(), Variant(-1.0), 0, VARCMP_GT},
      {Variant(), Variant(L"a"), 0, VARCMP_LT},
      {Variant::null(), Variant(std::int32_t{0}), 0, VARCMP_NULL},
      {Variant(L"x"), Variant::null(), 0, VARCMP_NULL},
      {Variant::null(), Variant::null(), 0, VARCMP_NULL},
      {Variant::byRef(&text), Variant(L"ABC"), NORM_IGNORECASE, VARCMP_EQ},
      {Variant::fromArray(SafeArray::vector(1)), Variant(L"zzz"), 0, VARCMP_GT},
      {Variant(std::numeric_limits<double>::quiet_NaN()), Variant(-1e300), 0, VARCMP_LT},
      {Variant(std::numeric_limits<double>::infinity()), Variant(std::uint64_t{18446744073709551615ull}), 0, VARCMP_GT},
  };
  for (const CmpCase& c : cases) {
    EXPECT_EQ(varCmp(c.a, c.b, kLocaleEnglishUS, c.flags), c.expected)
        << "vt " << c.a.vt() << " vs vt " << c.b.vt();
    // Swapping the operands turns LT into GT and GT into LT; EQ and NULL stay as they are.
    const int mirrored = c.expected == VARCMP_LT ? VARCMP_GT : (c.expected == VARCMP_GT ? VARCMP_LT : c.expected);
    EXPECT_EQ(varCmp(c.b, c.a, kLocaleEnglishUS, c.flags), mirrored)
        << "mirrored: vt " << c.b.vt() << " vs vt " << c.a.vt();
  }
}

// Every ordering built on varCmp needs a strict weak ordering: check irreflexivity,
// antisymmetry and transitivity of both "less" and "equivalent" over a mixed table.
TEST(VarCmp, IsAStrictWeakOrderingOverMixedTypes) {
  // The values sit close together across types: 1 as I4, R8, R4 and UI1; -1 as I8 and as true; 0.1
  // as R8, R4 and decimal; 2^53 and 2^53 + 1 as R8, I8 and UI8. A comparison that rounds through
  // double would call unequal values here equal and break transitivity. NaN, infinities, texts
  // differing only in case, an error value and an array are mixed in.
  std::vector<Variant> values = {
      Variant(std::int32_t{1}), Variant(1.0), Variant(1.0f), Variant(std::uint8_t{1}),
      Variant::fromBool(true), Variant::fromBool(false), Variant(std::int64_t{-1}),
      Variant(0.1), Variant(0.1f), Variant::fromDecimal(decimal(1, 1)), Variant::fromCurrency({1000}),
      Variant::fromDecimal(decimal(1000000000000000001ull, 19)), Variant(std::int64_t{9007199254740993}),
      Variant(9007199254740992.0), Variant(std::uint64_t{9007199254740993ull}),
      Variant(std::uint64_t{18446744073709551615ull}), Variant(1.8446744073709552e19),
      Variant::fromDate(1.0), Variant::fromDate(-1.25), Variant(-1.25), Variant::fromI1(-128),
      Variant(std::uint16_t{65535}), Variant(std::uint32_t{4294967295u}),
      Variant(std::numeric_limits<double>::infinity()), Variant(-std::numeric_limits<double>::infinity()),
      Variant(std::numeric_limits<double>::quiet_NaN()), Variant(L""), Variant(L"a"), Variant(L"A"),
      Variant(L"b"), Variant(L"10"), Variant(L"ab"), Variant::fromScode(DISP_E_PARAMNOTFOUND),
      Variant::fromArray(SafeArray::vector(1)),
  };
  // The ordering must hold both with case folded and without, since "a" and "A" are equivalent
  // under one mode and ordered under the other.
  for (std::uint32_t flags : {0u, NORM_IGNORECASE}) {
    const std::size_t n = values.size();
    // All n x n answers are computed first, so every check below reads the same result for a given
    // pair.
    std::vector<std::vector<int>> r(n, std::vector<int>(n));
    for (std::size_t i = 0; i < n; ++i) {
      for (std::size_t j = 0; j < n; ++j) r[i][j] = varCmp(values[i], values[j], kLocaleEnglishUS, flags);
    }
    for (std::size_t i = 0; i < n; ++i) {
      // Irreflexivity: every value, NaN included, must be EQ to itself.
      ASSERT_EQ(r[i][i], VARCMP_EQ) << i;
      for (std::size_t j = 0; j < n; ++j) {
        // A value is less than another exactly when the other is greater than it.
        ASSERT_EQ(r[i][j] == VARCMP_LT, r[j][i] == VARCMP_GT) << i << " " << j;
        for (std::size_t k = 0; k < n; ++k) {
          // Transitivity of less: if i < j and j < k, then i < k must hold.
          if (r[i][j] == VARCMP_LT && r[j][k] == VARCMP_LT) {
            ASSERT_EQ(r[i][k], VARCMP_LT) << i << " " << j << " " << k;
          }
          // Equivalence must be transitive too, so a chain of EQ across types cannot join values
          // that compare apart.
          if (r[i][j] == VARCMP_EQ && r[j][k] == VARCMP_EQ) {
            ASSERT_EQ(r[i][k], VARCMP_EQ) << i << " " << j << " " << k;
          }
        }
      }
    }
  }
}

}  // namespace
}  // namespace orvane
