// STLBasedDataSource: an in-memory row stream over a set of distinct rows.
//
// Rows are kept in a set ordered by vector_comparer, so rows that are equivalent value by
// value (texts differing only in case or surrounding blanks, numbers of different types with
// one value) are stored once, and the source delivers its rows in that order.
//
// Thread rules: one thread at a time.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "analysis/base/variant_compare.h"
#include "analysis/datasource/data_source.h"

namespace orvane {

using VariantRow = std::vector<Variant>;
using VariantRowSet = std::set<VariantRow, vector_comparer>;

class STLBasedDataSource final : public DataSource {
 public:
  // Takes over the content of rows (rows is left empty) and copies columns; every row has
  // one value per column. Positioned on the first row.
  STLBasedDataSource(VariantRowSet&& rows, const FieldDescriptors& columns);

  FieldDescriptors& fieldDescriptors(FieldDescriptors& out) const override;
  bool atEof() const override;
  // Advances by one row whatever first says; at the end it stays there and returns false.
  bool moveNext(bool first) override;
  std::int32_t fieldCount() const override;
  // Throws std::runtime_error "Invalid index of column specified for STLBasedDataSource".
  std::wstring fieldName(std::int32_t index) const override;
  // Unknown names throw "Column '<name>' is unknown"; reading with no current row throws
  // std::runtime_error "No current row in STLBasedDataSource".
  Variant getValue(const std::wstring& name) override;
  // Bad indices throw as fieldName does; no current row as getValue does.
  Variant getValueAt(std::int32_t index) override;
  // Up to count rows (count -1 or any negative count: all remaining) moved into a
  // (column, row) array; the rows fetched leave the set. When the array cannot be allocated
  // it throws ComError E_OUTOFMEMORY and rows and position are unchanged.
  Variant getRows(std::int32_t count) override;
  // Frees every row; afterwards atEof() is true.
  void close() override;

 private:
  const VariantRow& currentRow() const;

  FieldDescriptors columns_;
  VariantRowSet rows_;
  VariantRowSet::iterator current_;
};

}  // namespace orvane
