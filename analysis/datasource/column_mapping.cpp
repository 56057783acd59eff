/*
 * Keeps the pairs unique ignoring case with a linear search; add and mapName both go through
 * indexOf.
 */
#include "analysis/datasource/column_mapping.h"

#include "platform/oleaut/text_case.h"

namespace orvane {

void ColumnMapping::add(ColumnMappingPair pair) {
  // A name already present ignoring case is dropped, so the first pair added for a name wins.
  if (indexOf(pair.name) >= 0) return;
  pairs_.push_back(std::move(pair));
}

int ColumnMapping::indexOf(const std::wstring& name) const {
  for (std::size_t i = 0; i < pairs_.size(); ++i)
    if (equalNoCase(pairs_[i].name, name)) return static_cast<int>(i);
  return -1;
}

std::wstring ColumnMapping::mapName(const std::wstring& name) const {
  const int index = indexOf(name);
  return index < 0 ? name : pairs_[static_cast<std::size_t>(index)].map_name;
}

}  // namespace orvane
