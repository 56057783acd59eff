#include "controls/gui/tabular_row_cache.h"

#include <cmath>

#include "platform/oleaut/conversion.h"

namespace orvane {
namespace {

std::wstring cellText(const Variant& value) {
  const Variant& v = value.deref();
  if (v.isEmptyOrNull()) return {};
  if (v.vt() == VT_R8 && std::isnan(v.r8())) return {};
  return toText(v);
}

}  // namespace

bool TabularRowCache::fill(std::int32_t row, const Variant& fetched) {
  drop();
  const Variant& answer = fetched.deref();
  if (answer.isNull()) return false;
  if (!answer.isArray() || answer.array().dimensions() != 1)
    throw ComError(DISP_E_TYPEMISMATCH, L"The row source answered row " + std::to_wstring(row) +
                                            L" with neither a list of values nor Null.");
  std::vector<std::wstring> cells;
  cells.reserve(answer.array().data().size());
  for (const Variant& value : answer.array().data()) cells.push_back(cellText(value));
  cells_ = std::move(cells);
  row_ = row;
  return true;
}

const std::wstring& TabularRowCache::cell(int column) const noexcept {
  static const std::wstring empty;
  return column >= 0 && column < cellCount() ? cells_[static_cast<std::size_t>(column)] : empty;
}

}  // namespace orvane
