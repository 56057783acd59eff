/*
 * Tests for LeadingColumnsSource, which wraps another DataSource and exposes only its first
 * columns, renamed to the names the caller passes. Field count, names, single values, row blocks
 * and kept rows all come from the wrapped source. Any column past the presented ones stays out of
 * reach, as a lookup by name or by index. The fixture's third column is the hidden one.
 */
#include "analysis/datasource/leading_columns_source.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

#include "analysis/datasource/cisco_pix_data_source.h"
#include "analysis/datasource/kept_rows.h"
#include "analysis/datasource/stl_based_data_source.h"
#include "platform/oleaut/safe_array.h"
#include "tests/platform/win32/scratch_folder.h"

namespace orvane {
namespace {

// Rows (name, port, hidden) where "hidden" is a column the caller never asked for.
std::shared_ptr<DataSource> threeColumnSource() {
  VariantRowSet rows;
  for (int i = 0; i < 3; ++i)
    rows.insert({Variant(L"r" + std::to_wstring(i)), Variant(std::int32_t{80 + i}), Variant(i * 0.5)});
  // The second column's own name differs from the presented name "port", so any lookup that
  // succeeds under "port" must be using the caller's name.
  return std::make_shared<STLBasedDataSource>(
      std::move(rows), FieldDescriptors{{L"name", FieldType::forText()},
                                        {L"orvane_item_1", FieldType::forLong()},
                                        {L"hidden", FieldType::forDouble()}});
}

TEST(LeadingColumnsSource, HandsOutOnlyTheLeadingColumnsUnderTheCallersNames) {
  LeadingColumnsSource source(threeColumnSource(), {L"name", L"port"});
  EXPECT_EQ(source.fieldCount(), 2);
  EXPECT_EQ(source.fieldName(1), L"port");
  // The lookup by the presented name ignores case, and the current row is r0, whose port is 80.
  EXPECT_EQ(source.getValue(L"PORT").i4(), 80);
  // The wrapped source still has "hidden", but a name past the presented columns throws as if it
  // were unknown.
  EXPECT_THROW(source.getValue(L"hidden"), std::runtime_error);
  EXPECT_THROW(source.getValueAt(2), std::out_of_range);
}

TEST(LeadingColumnsSource, BlocksHoldTheLeadingColumnsOfEveryRow) {
  LeadingColumnsSource source(threeColumnSource(), {L"name", L"port"});
  // Passing -1 takes every remaining row, so the source is at its end afterwards.
  const Variant block = source.getRows(-1);
  const SafeArray& rows = block.array();
  ASSERT_EQ(rows.elementCount(1), 2);  // (field, row): fields first
  ASSERT_EQ(rows.elementCount(2), 3);
  for (std::int64_t r = 0; r < 3; ++r) {
    EXPECT_EQ(rows.at({0, r}).bstr(), L"r" + std::to_wstring(r));
    EXPECT_EQ(rows.at({1, r}).i4(), 80 + r);
  }
  EXPECT_TRUE(source.atEof());
}

// Kept rows come from the wrapped source and give only the presented columns, as getValueAt
// does; a source that cannot keep rows leaves none to keep.
TEST(LeadingColumnsSource, KeepsRowsAsTheWrappedSourceWithTheLeadingColumnsOnly) {
  EXPECT_EQ(LeadingColumnsSource(threeColumnSource(), {L"name"}).keepRows(2), nullptr);

  testing::ScratchFolder folder;
  folder.write("asa.log",
               "Dec 29 2009 10:05:00: %ASA-6-302013: Built outbound TCP connection 1 for outside:192.0.2.7/80 "
               "(1.1.1.1/1) to inside:10.0.0.5/1034 (2.2.2.2/2)\n"
               "Dec 29 2009 10:06:00: %ASA-6-302014: Teardown TCP connection 1 for outside:192.0.2.7/80 to "
               "inside:10.0.0.5/1034 duration 0:01:00 bytes 500 TCP FINs\n");
  auto cisco = std::make_shared<CiscoPIXDataSource>(folder.wide("asa.log"), std::vector<std::wstring>{},
                                                    std::vector<std::wstring>{}, CInterfaceChecker{},
                                                    ColumnMappingData{}, nullptr);
  // The Cisco source's first two columns are presented as "when" and "code".
  LeadingColumnsSource source(cisco, {L"when", L"code"});
  const std::unique_ptr<KeptRows> kept = source.keepRows(2);
  ASSERT_NE(kept, nullptr);
  kept->keep(1);
  // In valueAt, textAt and numberAt, the first argument is the slot passed to keep and the second
  // is the presented column.
  EXPECT_EQ(kept->valueAt(1, 1).bstr(), source.getValueAt(1).bstr());
  std::wstring text;
  EXPECT_TRUE(kept->textAt(1, 1, text));
  EXPECT_EQ(text, L"ASA-6-302014");
  double number = 0.0;
  // Column 0 holds a date, which numberAt yields as the same double that the date value carries.
  EXPECT_TRUE(kept->numberAt(1, 0, number));
  EXPECT_EQ(number, source.getValueAt(0).date());
  // Column 2 exists in the Cisco source but not among the two presented, so each accessor throws.
  EXPECT_THROW(kept->valueAt(1, 2), std::out_of_range);
  EXPECT_THROW(kept->textAt(1, 2, text), std::out_of_range);
  EXPECT_THROW(kept->numberAt(1, 2, number), std::out_of_range);
}

}  // namespace
}  // namespace orvane
