/*
 * Picks columns by name from another descriptor list, and finds a column's position by a linear,
 * case-insensitive scan that both the picking constructor and containsAll rely on.
 */
#include "analysis/datasource/field_descriptors.h"

#include "analysis/datasource/data_source.h"
#include "platform/oleaut/text_case.h"

namespace orvane {

FieldDescriptors::FieldDescriptors(const FieldDescriptors& source,
                                   const std::vector<std::wstring>& names) {
  items_.reserve(names.size());
  for (const std::wstring& name : names) {
    const int index = source.indexOf(name);
    // A missing name would otherwise index before the list; name it instead.
    if (index < 0) throwUnknownColumn(name);
    // Each pick is a copy, so the new list does not depend on source, and a name given twice
    // yields two copies.
    items_.push_back(source.items_[static_cast<std::size_t>(index)]);
  }
}

int FieldDescriptors::indexOf(const std::wstring& name) const {
  for (std::size_t i = 0; i < items_.size(); ++i)
    if (equalNoCase(items_[i].name, name)) return static_cast<int>(i);
  return -1;
}

bool FieldDescriptors::containsAll(const std::vector<std::wstring>& names) const {
  for (const std::wstring& name : names)
    if (indexOf(name) < 0) return false;
  return true;
}

}  // namespace orvane
