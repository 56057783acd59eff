// RowValueCache: chosen columns of a source's current row copied into a buffer addressed by
// position, so that per-row code reads them without name lookups.
//
// Columns are registered by name (ignoring case: Proto and PROTO are one column) and keep the
// position of their first registration. Thread rules: one thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "analysis/datasource/data_source.h"
#include "platform/oleaut/text_case.h"

namespace orvane {

class RowValueCache {
 public:
  // The buffer position of the column: its existing one when the name is registered already,
  // else the next free one. A name that is not a column of the source throws as columnIndexOf.
  std::size_t registerColumn(const DataSource& source, const std::wstring& name);
  // Copies every registered column of the source's current row into the buffer. Errors of the
  // source pass through (the buffer may then hold values of two rows).
  void fetch(DataSource& source);
  // The buffered value at a position; std::out_of_range for an unused position.
  const Variant& value(std::size_t position) const { return values_.at(position); }
  std::size_t size() const noexcept { return values_.size(); }

 private:
  // name -> (column index in the source, position in the buffer)
  std::map<std::wstring, std::pair<std::int32_t, std::size_t>, NoCaseLess> columns_;
  std::vector<Variant> values_;
};

}  // namespace orvane
