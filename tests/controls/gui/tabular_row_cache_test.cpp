/*
 * Tests TabularRowCache, which turns one row's answer from a source into display texts and number
 * flags for that row's index. The helper row builds the answer shape fill takes: a one-dimensional
 * SafeArray of Variants wrapped in a Variant. The tests check three things. Each kind of value
 * gets the right text. A shorter row clears the cells left from the previous fill. A null answer
 * empties the cache, while every other answer shape throws a ComError that names the row.
 */
#include "controls/gui/tabular_row_cache.h"

#include <gtest/gtest.h>

#include <limits>

#include "platform/oleaut/com_error.h"
#include "platform/oleaut/safe_array.h"

namespace orvane {
namespace {

Variant row(std::vector<Variant> values) {
  // The array's length is set from the values, so the moved-in vector fills it exactly.
  SafeArray array = SafeArray::vector(static_cast<std::int64_t>(values.size()));
  array.data() = std::move(values);
  return Variant::fromArray(std::move(array));
}

TEST(TabularRowCache, CellsAreTheAutomationTextsWithEmptyForNoValue) {
  TabularRowCache cache;
  ASSERT_TRUE(cache.fill(5, row({Variant(L"10.0.0.1"), Variant::null(), Variant(),
                                 Variant(std::numeric_limits<double>::quiet_NaN()), Variant(0.5),
                                 Variant(std::int32_t{-3}), Variant::fromBool(true),
                                 Variant(L"\u00C5sa \u4E2D")})));
  EXPECT_TRUE(cache.holds(5));
  EXPECT_FALSE(cache.holds(4));
  const std::vector<std::wstring> expected = {L"10.0.0.1", L"", L"", L"", L"0.5", L"-3", L"True",
                                              L"\u00C5sa \u4E2D"};
  // cellCount is the length of the last filled row, here the 8 values passed in.
  ASSERT_EQ(cache.cellCount(), 8);
  for (int c = 0; c < 8; ++c) EXPECT_EQ(cache.cell(c), expected[static_cast<std::size_t>(c)]) << c;
  // Numbers are told apart so lists can align them to the right; NaN is still a number.
  const bool numbers[] = {false, false, false, true, true, true, false, false};
  for (int c = 0; c < 8; ++c) EXPECT_EQ(cache.isNumber(c), numbers[c]) << c;
  // Index 8 is one past the last cell; isNumber answers false for it rather than failing.
  EXPECT_FALSE(cache.isNumber(8));
}

TEST(TabularRowCache, AShortRowNeverShowsTheTextsOfTheRowBefore) {
  TabularRowCache cache;
  ASSERT_TRUE(cache.fill(0, row({Variant(L"a"), Variant(L"b"), Variant(L"c")})));
  ASSERT_TRUE(cache.fill(1, row({Variant(L"x")})));
  EXPECT_EQ(cache.row(), 1);
  EXPECT_EQ(cache.cell(0), L"x");
  EXPECT_EQ(cache.cell(1), L"");
  EXPECT_EQ(cache.cell(2), L"");
  // A negative index also reads as empty text.
  EXPECT_EQ(cache.cell(-1), L"");
}

TEST(TabularRowCache, NullIsNoRowAndOtherAnswersAreSourceFaults) {
  TabularRowCache cache;
  ASSERT_TRUE(cache.fill(0, row({Variant(L"a")})));
  // A null answer is not a fault: fill returns false without throwing, and the cache then holds no
  // row.
  EXPECT_FALSE(cache.fill(1, Variant::null()));
  EXPECT_EQ(cache.row(), -1);
  EXPECT_EQ(cache.cell(0), L"");

  // Text, integer, empty and two-dimensional array answers must each throw DISP_E_TYPEMISMATCH
  // with "row 3" in the description and leave row() at -1.
  const Variant notRows[] = {Variant(L"a,b"), Variant(std::int32_t{1}), Variant(),
                             Variant::fromArray(SafeArray::matrix(2, 2))};
  for (const Variant& answer : notRows) {
    try {
      cache.fill(3, answer);
      ADD_FAILURE() << "type " << answer.vt() << " taken as a row";
    } catch (const ComError& e) {
      EXPECT_EQ(e.hr(), DISP_E_TYPEMISMATCH);
      EXPECT_NE(e.description().find(L"row 3"), std::wstring::npos);
    }
    EXPECT_EQ(cache.row(), -1);
  }
}

}  // namespace
}  // namespace orvane
