#include "analysis/datasource/leading_columns_source.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

#include "analysis/datasource/stl_based_data_source.h"
#include "platform/oleaut/safe_array.h"

namespace orvane {
namespace {

// Rows (name, port, hidden) where "hidden" is a column the caller never asked for.
std::shared_ptr<DataSource> threeColumnSource() {
  VariantRowSet rows;
  for (int i = 0; i < 3; ++i)
    rows.insert({Variant(L"r" + std::to_wstring(i)), Variant(std::int32_t{80 + i}), Variant(i * 0.5)});
  return std::make_shared<STLBasedDataSource>(
      std::move(rows), FieldDescriptors{{L"name", FieldType::forText()},
                                        {L"orvane_item_1", FieldType::forLong()},
                                        {L"hidden", FieldType::forDouble()}});
}

TEST(LeadingColumnsSource, HandsOutOnlyTheLeadingColumnsUnderTheCallersNames) {
  LeadingColumnsSource source(threeColumnSource(), {L"name", L"port"});
  EXPECT_EQ(source.fieldCount(), 2);
  EXPECT_EQ(source.fieldName(1), L"port");
  EXPECT_EQ(source.getValue(L"PORT").i4(), 80);
  EXPECT_THROW(source.getValue(L"hidden"), std::runtime_error);
  EXPECT_THROW(source.getValueAt(2), std::out_of_range);
}

TEST(LeadingColumnsSource, BlocksHoldTheLeadingColumnsOfEveryRow) {
  LeadingColumnsSource source(threeColumnSource(), {L"name", L"port"});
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

}  // namespace
}  // namespace orvane
