/*
 * Turns a list of field descriptors into the rows of a four-column list control. rowTexts formats
 * one field, and fetchRow hands those texts to the control as a string array. The free functions
 * set the column headers and attach or detach a data source. showStructure and clearStructure both
 * replace the control's dataSource property and then call RefreshNow, so the control reads the new
 * rows at once.
 */
#include "console/pages/data_source/table_structure_source.h"

#include "analysis/datasource/ado_db_source.h"
#include "console/pages/common/module_strings.h"
#include "platform/com/call_by_name.h"
#include "platform/oleaut/variant_arrays.h"

namespace orvane {

std::vector<std::wstring> TableStructureSource::rowTexts(std::int32_t row) const {
  if (row < 0 || static_cast<std::size_t>(row) >= fields_.size()) return {};
  const FieldDescriptor& field = fields_[static_cast<std::size_t>(row)];
  // Numbers are 1-based and padded to two characters, so row 0 shows " 1" and row 9 shows "10";
  // from row 99 on, the text grows past two characters.
  std::wstring number = std::to_wstring(row + 1);
  if (number.size() < 2) number.insert(0, L" ");
  std::wstring type = sqlServerTypeName(field.type);
  if (type.empty()) type = pageText(kStrUnknownType);
  return {number, field.name, type, pageText(field.type.isNullable ? kStrNull : kStrNotNull)};
}

void TableStructureSource::fetchRow(std::int32_t row, Variant& data) {
  const std::vector<std::wstring> texts = rowTexts(row);
  // An out-of-range row gives an empty text list, which becomes an empty VARIANT rather than an
  // empty array.
  data = texts.empty() ? Variant() : makeBstrArray(texts);
}

void setStructureColumnHeaders(Dispatch& listControl, std::uint32_t widthId) {
  const std::vector<std::wstring> names = pageTexts({kStrColumnNumber, kStrColumnName, kStrColumnDataType,
                                                     kStrColumnNullable});
  const std::vector<std::wstring> widths = pageTexts({widthId, kStrNameWidth, kStrDataTypeWidth, kStrNullableWidth});
  callMethod(listControl, L"setColumnHeaders",
             {makeVariantArrayFromStrings(names), makeVariantArrayFromStrings(widths)});
}

void showStructure(Dispatch& listControl, FieldDescriptors fields) {
  ComPtr<Dispatch> source = createTabularDataSource(std::make_shared<TableStructureSource>(std::move(fields)));
  putProperty(listControl, L"dataSource", Variant::fromDispatch(source));
  callMethod(listControl, L"RefreshNow", {});
}

void clearStructure(Dispatch& listControl) {
  putProperty(listControl, L"dataSource", Variant::fromDispatch(nullptr));
  callMethod(listControl, L"RefreshNow", {});
}

}  // namespace orvane
