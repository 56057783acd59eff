// The rows of the structure list under a data-source page: one row per column of the chosen
// table or file, with its number, name, SQL type and nullability. Also used by other pages that
// show a source's columns in the same four list columns.
#pragma once

#include <string>
#include <vector>

#include "analysis/datasource/field_descriptors.h"
#include "console/shell/observer_objects.h"
#include "platform/com/dispatch.h"

namespace orvane {

class TableStructureSource : public TabularRowSource {
 public:
  explicit TableStructureSource(FieldDescriptors fields = {}) : fields_(std::move(fields)) {}

  std::int32_t rowCount() override { return static_cast<std::int32_t>(fields_.size()); }
  // Four texts: the number (" 1" to " 9", then "10" ...), the name, the SQL Server type ("unknown
  // type" when it has none) and "null" or "not null". A row outside the list gives an empty
  // VARIANT.
  void fetchRow(std::int32_t row, Variant& data) override;
  void cacheHint(std::int32_t, std::int32_t) override {}

  // The texts of one row (as fetchRow puts them in its array).
  std::vector<std::wstring> rowTexts(std::int32_t row) const;
  const FieldDescriptors& fields() const noexcept { return fields_; }

 private:
  FieldDescriptors fields_;
};

// Sets the four column headers of a list control ("#", "Name", "Data Type", "Nullable"), the
// first one widthId wide (a string id holding the width as text).
void setStructureColumnHeaders(Dispatch& listControl, std::uint32_t widthId);
// Shows fields in the list control (a new data source over them), or nothing.
void showStructure(Dispatch& listControl, FieldDescriptors fields);
void clearStructure(Dispatch& listControl);

}  // namespace orvane
