#include "analysis/datasource/stl_based_data_source.h"

#include <new>
#include <stdexcept>

#include "platform/oleaut/com_error.h"
#include "platform/oleaut/safe_array.h"

namespace orvane {
namespace {

[[noreturn]] void throwBadIndex() {
  throw std::runtime_error("Invalid index of column specified for STLBasedDataSource");
}

}  // namespace

STLBasedDataSource::STLBasedDataSource(VariantRowSet&& rows, const FieldDescriptors& columns)
    : columns_(columns) {
  rows_.swap(rows);
  current_ = rows_.begin();
}

FieldDescriptors& STLBasedDataSource::fieldDescriptors(FieldDescriptors& out) const {
  out = columns_;
  return out;
}

bool STLBasedDataSource::atEof() const { return current_ == rows_.end(); }

bool STLBasedDataSource::moveNext(bool /*first*/) {
  if (current_ == rows_.end()) return false;
  ++current_;
  return current_ != rows_.end();
}

std::int32_t STLBasedDataSource::fieldCount() const {
  return static_cast<std::int32_t>(columns_.size());
}

std::wstring STLBasedDataSource::fieldName(std::int32_t index) const {
  if (index < 0 || static_cast<std::size_t>(index) >= columns_.size()) throwBadIndex();
  return columns_[static_cast<std::size_t>(index)].name;
}

const VariantRow& STLBasedDataSource::currentRow() const {
  if (current_ == rows_.end()) throw std::runtime_error("No current row in STLBasedDataSource");
  return *current_;
}

Variant STLBasedDataSource::getValue(const std::wstring& name) {
  const int index = columns_.indexOf(name);
  if (index < 0) throwUnknownColumn(name);
  return getValueAt(index);
}

Variant STLBasedDataSource::getValueAt(std::int32_t index) {
  const VariantRow& row = currentRow();
  if (index < 0 || static_cast<std::size_t>(index) >= row.size() ||
      static_cast<std::size_t>(index) >= columns_.size())
    throwBadIndex();
  return row[static_cast<std::size_t>(index)];
}

Variant STLBasedDataSource::getRows(std::int32_t count) {
  const auto left = static_cast<std::uint64_t>(std::distance(current_, rows_.end()));
  // -1 asks for everything; any count beyond what is left (a negative count read unsigned
  // is one) gives what is left.
  const std::uint64_t wanted = static_cast<std::uint32_t>(count);
  const std::uint64_t rows = count < 0 || wanted > left ? left : wanted;
  const std::size_t columns = columns_.size();

  // The array is made before any row is touched, so a failure leaves rows and position as
  // they were.
  Variant result;
  try {
    result = Variant::fromArray(SafeArray::matrix(static_cast<std::int64_t>(columns),
                                                  static_cast<std::int64_t>(rows)));
  } catch (const std::bad_alloc&) {
    throw ComError(E_OUTOFMEMORY, L"Out of memory");
  } catch (const std::length_error&) {
    throw ComError(E_OUTOFMEMORY, L"Out of memory");
  }

  std::vector<Variant>& cells = result.array().data();
  for (std::uint64_t r = 0; r < rows; ++r) {
    // The rows fetched are passed for good, so each leaves the set and its values are moved,
    // not copied, into the array.
    auto node = rows_.extract(current_++);
    VariantRow& row = node.value();
    for (std::size_t j = 0; j < columns && j < row.size(); ++j)
      cells[r * columns + j] = std::move(row[j]);
  }
  return result;
}

void STLBasedDataSource::close() {
  rows_.clear();
  current_ = rows_.end();
}

}  // namespace orvane
