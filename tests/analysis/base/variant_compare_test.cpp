/*
 * Tests variant_compare, the less-than that orders Variant keys, and vector_comparer, which orders
 * rows of them. Text is trimmed of blanks at both ends and compared without case. NULL and EMPTY
 * sort below text and numbers, numbers of any type compare by value, and text sorts above numbers.
 * The order helper asks both directions, so one table row checks less, greater or equivalence. A
 * further test walks every triple of a mixed table for strict weak ordering.
 */
#include "analysis/base/variant_compare.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "platform/oleaut/conversion.h"
#include "platform/oleaut/safe_array.h"
#include "platform/oleaut/utf8.h"

namespace orvane {
namespace {

enum class Order { Less, Equivalent, Greater };

// If both directions were less, any sorted container would break. If neither is less, the two
// values are equivalent.
Order order(const Variant& a, const Variant& b) {
  const variant_compare less;
  const bool ab = less(a, b);
  const bool ba = less(b, a);
  EXPECT_FALSE(ab && ba) << "both directions less";
  if (ab) return Order::Less;
  if (ba) return Order::Greater;
  return Order::Equivalent;
}

struct CompareCase {
  const char* what;
  Variant a;
  Variant b;
  Order expected;
};

TEST(VariantCompare, OrdersTableOfMixedValues) {
  Variant text(L" Mixed\t");
  Variant nullValue = Variant::null();
  // Automation true is -1 and so sorts below 0. Currency 25000 equals 2.5 because currency is
  // scaled by 10000. 2^63 as unsigned stays above -1 instead of wrapping. Only blanks at the ends
  // are trimmed, tabs and line ends included; inner blanks count.
  const std::vector<CompareCase> cases = {
      {"trailing blank and case", Variant(L"Alpha "), Variant(L"alpha"), Order::Equivalent},
      {"tabs and line ends trimmed", Variant(L"\tabc\r\n"), Variant(L"ABC"), Order::Equivalent},
      {"blank text equals empty text", Variant(L"  "), Variant(L""), Order::Equivalent},
      {"inner blanks count", Variant(L"a b"), Variant(L"ab"), Order::Less},
      {"prefix is less", Variant(L"ab"), Variant(L"abc"), Order::Less},
      {"case ignored in order", Variant(L"abd"), Variant(L"ABC"), Order::Greater},
      {"null text is empty text", Variant::nullText(), Variant(L""), Order::Equivalent},
      {"by-reference text trimmed", Variant::byRef(&text), Variant(L"MIXED"), Order::Equivalent},
      {"non-ASCII case folded", Variant(L"\u00C9t\u00C9"), Variant(L"\u00E9t\u00E9"),
       Order::Equivalent},
      {"NULL and EMPTY", Variant::null(), Variant(), Order::Equivalent},
      {"NULL below zero", Variant::null(), Variant(std::int32_t{0}), Order::Less},
      {"EMPTY below empty text", Variant(), Variant(L""), Order::Less},
      {"NULL below negative number", Variant::null(), Variant(-1e300), Order::Less},
      {"text above NULL", Variant(L""), Variant::null(), Order::Greater},
      {"by-reference NULL below zero", Variant::byRef(&nullValue), Variant(std::int32_t{0}),
       Order::Less},
      {"integer and double of one value", Variant(std::int32_t{1}), Variant(1.0),
       Order::Equivalent},
      {"short against double", Variant(std::int16_t{2}), Variant(1.5), Order::Greater},
      {"date against double by value", Variant::fromDate(2.0), Variant(1.0), Order::Greater},
      {"unsigned byte against integer", Variant(std::uint8_t{200}), Variant(std::int32_t{100}),
       Order::Greater},
      {"large unsigned against signed", Variant(std::uint64_t{1} << 63),
       Variant(std::int64_t{-1}), Order::Greater},
      {"true is -1", Variant::fromBool(true), Variant(std::int32_t{0}), Order::Less},
      {"currency by value", Variant::fromCurrency({25000}), Variant(2.5), Order::Equivalent},
      {"text above number", Variant(L"1"), Variant(std::int32_t{5}), Order::Greater},
  };
  for (const CompareCase& c : cases)
    EXPECT_EQ(order(c.a, c.b), c.expected) << c.what;
}

// Dates and doubles against each other, and 32-bit integers, are ordered without the general
// comparison: the order is still the automation comparison's, infinities and signed zeros
// included.
TEST(VariantCompare, DatesDoublesAndIntegersOrderAsTheAutomationComparisonOrdersThem) {
  const double infinity = std::numeric_limits<double>::infinity();
  // The list includes -0.0 beside 0.0, a date and a double of the same value 40176.5, and
  // infinities as doubles and as a date.
  const std::vector<Variant> values = {
      Variant(-infinity),          Variant::fromDate(-2.5), Variant(-0.0),
      Variant(0.0),                Variant::fromDate(0.0),  Variant::fromDate(40176.5),
      Variant(40176.5),            Variant(40176.500001),   Variant(1e300),
      Variant(infinity),           Variant::fromDate(infinity),
      Variant(std::numeric_limits<std::int32_t>::min()),    Variant(std::int32_t{-1}),
      Variant(std::int32_t{0}),    Variant(std::numeric_limits<std::int32_t>::max())};
  const variant_compare less;
  for (std::size_t i = 0; i < values.size(); ++i) {
    for (std::size_t j = 0; j < values.size(); ++j) {
      const Variant& a = values[i];
      const Variant& b = values[j];
      // Pairs where exactly one side is VT_I4 are skipped. Every other answer must equal varCmp
      // returning VARCMP_LT under the same case-ignoring flag.
      if ((a.vt() == VT_I4) != (b.vt() == VT_I4)) continue;
      EXPECT_EQ(less(a, b), varCmp(a, b, LOCALE_USER_DEFAULT, NORM_IGNORECASE) == VARCMP_LT) << i << " " << j;
    }
  }
}

// A strict weak ordering: irreflexive, and both "less" and "equivalent" are transitive. A
// failure here corrupts every set and map keyed by values.
TEST(VariantCompare, IsStrictWeakOrderingOnMixedTable) {
  // These back the by-reference entries and must outlive the table.
  Variant refText(L"beta");
  Variant refNumber(std::int32_t{3});
  Variant refEmpty;
  // The table includes values where number types meet: 9007199254740993 as int64 has no exact
  // double, beside 9007199254740992 as double and as int64. It also has NaN as a double and as a
  // date, the largest uint64, a decimal and an array.
  const std::vector<Variant> values = {
      Variant(),
      Variant::null(),
      Variant::byRef(&refEmpty),
      Variant(L""),
      Variant(L" "),
      Variant::nullText(),
      Variant(L"alpha"),
      Variant(L"ALPHA "),
      Variant(L"Beta"),
      Variant::byRef(&refText),
      Variant(L"10"),
      Variant(L"9"),
      Variant(std::int16_t{-3}),
      Variant(std::int32_t{0}),
      Variant(std::int32_t{3}),
      Variant::byRef(&refNumber),
      Variant(std::int64_t{9007199254740993}),
      Variant(9007199254740992.0),
      Variant(std::int64_t{9007199254740992}),
      Variant(3.0f),
      Variant(2.5),
      Variant(-0.0),
      Variant(std::numeric_limits<double>::quiet_NaN()),
      Variant(-std::numeric_limits<double>::infinity()),
      Variant::fromDate(std::numeric_limits<double>::quiet_NaN()),
      Variant(std::uint8_t{3}),
      Variant(std::uint16_t{65535}),
      Variant(std::uint32_t{4000000000u}),
      Variant(std::uint64_t{18446744073709551615u}),
      Variant(std::int64_t{-9000000000000000000}),
      Variant::fromI1(-3),
      Variant::fromBool(true),
      Variant::fromBool(false),
      Variant::fromDate(3.0),
      Variant::fromDate(-1.5),
      Variant::fromCurrency({30000}),
      Variant::fromDecimal(Decimal{1, false, 0, 25}),
      Variant::fromArray(SafeArray::vector(1)),
  };
  const variant_compare less;
  const std::size_t n = values.size();
  for (std::size_t i = 0; i < n; ++i) {
    // Irreflexive: no value is less than itself, NaN included.
    EXPECT_FALSE(less(values[i], values[i])) << "irreflexive at " << i;
    for (std::size_t j = 0; j < n; ++j) {
      const bool ij = less(values[i], values[j]);
      const bool equivalentIJ = !ij && !less(values[j], values[i]);
      for (std::size_t k = 0; k < n; ++k) {
        const bool jk = less(values[j], values[k]);
        const bool equivalentJK = !jk && !less(values[k], values[j]);
        // Transitivity of less: i before j and j before k must put i before k.
        if (ij && jk) {
          EXPECT_TRUE(less(values[i], values[k])) << i << "<" << j << "<" << k;
        }
        // Transitivity of equivalence: when i matches j and j matches k, variantEquivalent must
        // hold for i and k.
        if (equivalentIJ && equivalentJK) {
          EXPECT_TRUE(variantEquivalent(values[i], values[k])) << i << "~" << j << "~" << k;
        }
      }
    }
  }
}

TEST(VectorComparer, FirstNonEquivalentPositionDecides) {
  const vector_comparer less;
  const std::vector<Variant> alphaOne = {Variant(L"Alpha "), Variant(std::int32_t{1})};
  const std::vector<Variant> alphaOneDouble = {Variant(L"alpha"), Variant(1.0)};
  const std::vector<Variant> alphaNull = {Variant(L"alpha"), Variant::null()};
  const std::vector<Variant> alphaZero = {Variant(L"alpha"), Variant(std::int32_t{0})};
  const std::vector<Variant> betaNull = {Variant(L"beta"), Variant::null()};
  // Rows compare position by position. "Alpha " with 1 matches alpha with 1.0, because text is
  // trimmed and case-folded and numbers compare by value.
  EXPECT_FALSE(less(alphaOne, alphaOneDouble));
  EXPECT_FALSE(less(alphaOneDouble, alphaOne));
  // When the first column is equivalent the second decides, and NULL sorts below 0.
  EXPECT_TRUE(less(alphaNull, alphaZero));
  EXPECT_FALSE(less(alphaZero, alphaNull));
  // The first non-equivalent position decides: alpha comes before beta whatever follows.
  EXPECT_TRUE(less(alphaOne, betaNull));
  // Rows of different length never read past the shorter one.
  const std::vector<Variant> alphaOnly = {Variant(L"alpha")};
  // A shorter row that matches the start of a longer one sorts first.
  EXPECT_TRUE(less(alphaOnly, alphaZero));
  EXPECT_FALSE(less(alphaZero, alphaOnly));
}

}  // namespace
}  // namespace orvane
