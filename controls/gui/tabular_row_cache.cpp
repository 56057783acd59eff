/*
 * Turns the answer of one fetchRow, a one-dimensional array of Variants, into two parallel
 * vectors: the texts of the cells and a flag telling whether each cell's value was numeric. These
 * are tagged with the row they came from. cell and isNumber check the column against the stored
 * count, so asking past the end of a short row is harmless.
 */
#include "controls/gui/tabular_row_cache.h"

#include <cmath>

#include "platform/oleaut/conversion.h"

namespace orvane {
namespace {

std::wstring cellText(const Variant& value) {
  // By-reference values are dereferenced before their type is tested.
  const Variant& v = value.deref();
  if (v.isEmptyOrNull()) return {};
  // A NaN double shows as an empty cell rather than as whatever toText would produce.
  if (v.vt() == VT_R8 && std::isnan(v.r8())) return {};
  return toText(v);
}

// Only these numeric VARTYPEs count as numbers; a date or a boolean is not one, so its cell stays
// left-aligned.
bool holdsNumber(const Variant& value) {
  switch (value.deref().vt()) {
    case VT_I1: case VT_I2: case VT_I4: case VT_I8: case VT_UI1: case VT_UI2: case VT_UI4:
    case VT_UI8: case VT_R4: case VT_R8: case VT_CY: case VT_DECIMAL:
      return true;
    default:
      return false;
  }
}

}  // namespace

bool TabularRowCache::fill(std::int32_t row, const Variant& fetched) {
  // Dropping first means a throw below leaves the cache empty rather than still claiming the
  // previous row.
  drop();
  const Variant& answer = fetched.deref();
  if (answer.isNull()) return false;
  if (!answer.isArray() || answer.array().dimensions() != 1)
    throw ComError(DISP_E_TYPEMISMATCH, L"The row source answered row " + std::to_wstring(row) +
                                            L" with neither a list of values nor Null.");
  std::vector<std::wstring> cells;
  std::vector<bool> numbers;
  cells.reserve(answer.array().data().size());
  for (const Variant& value : answer.array().data()) {
    cells.push_back(cellText(value));
    numbers.push_back(holdsNumber(value));
  }
  // The vectors are built in locals and moved in only after every conversion has succeeded, so
  // row_ is set only for a complete row.
  cells_ = std::move(cells);
  numbers_ = std::move(numbers);
  row_ = row;
  return true;
}

bool TabularRowCache::isNumber(int column) const noexcept {
  return column >= 0 && column < cellCount() && numbers_[static_cast<std::size_t>(column)];
}

const std::wstring& TabularRowCache::cell(int column) const noexcept {
  static const std::wstring empty;
  return column >= 0 && column < cellCount() ? cells_[static_cast<std::size_t>(column)] : empty;
}

}  // namespace orvane
