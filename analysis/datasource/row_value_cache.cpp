/*
 * Maps each name to a source column index and a buffer slot; registerColumn adds slots, and fetch
 * refills every slot from the current row.
 */
#include "analysis/datasource/row_value_cache.h"

#include "analysis/datasource/filtered_data_source.h"

namespace orvane {

std::size_t RowValueCache::registerColumn(const DataSource& source, const std::wstring& name) {
  const auto found = columns_.find(name);
  if (found != columns_.end()) return found->second.second;
  const std::int32_t index = columnIndexOf(source, name);
  // New names get slots in order, so the third new name gets slot 2; columnIndexOf runs first, so
  // a name that fails adds nothing.
  const std::size_t position = values_.size();
  columns_.emplace(name, std::make_pair(index, position));
  values_.emplace_back();
  return position;
}

void RowValueCache::fetch(DataSource& source) {
  for (const auto& [name, where] : columns_) values_[where.second] = source.getValueAt(where.first);
}

}  // namespace orvane
