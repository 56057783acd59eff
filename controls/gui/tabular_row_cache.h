// TabularRowCache: the one fetched row of a virtual list, as the texts of its cells.
//
// A list view asks for a row's cells one by one; holding the last fetched row converted to
// text makes those requests cost one fetchRow per row. Value type; GUI thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/oleaut/variant.h"

namespace orvane {

class TabularRowCache {
 public:
  // The row held, -1 when none.
  std::int32_t row() const noexcept { return row_; }
  bool holds(std::int32_t row) const noexcept { return row_ >= 0 && row_ == row; }
  void drop() noexcept {
    row_ = -1;
    cells_.clear();
    numbers_.clear();
  }

  // Takes fetched, the answer of fetchRow for row: a one-dimensional array whose elements
  // become the cells in order. EMPTY, NULL and a double that is not a number give an empty
  // cell; other values are converted by the automation rules (user locale). Returns false,
  // leaving the cache empty, when fetched is NULL (the row does not exist). Throws ComError
  // DISP_E_TYPEMISMATCH for any other answer (a source fault, named with the row) and the
  // conversion's ComError for a value that has no text (an object, say).
  bool fill(std::int32_t row, const Variant& fetched);

  // The text of cell column; empty for a column the row does not reach, so a short row never
  // shows another row's texts.
  const std::wstring& cell(int column) const noexcept;
  // True when the cell's value was a number (integers, floating point, currency, decimal), which
  // lists align to the right.
  bool isNumber(int column) const noexcept;
  int cellCount() const noexcept { return static_cast<int>(cells_.size()); }

 private:
  std::int32_t row_ = -1;
  std::vector<std::wstring> cells_;
  std::vector<bool> numbers_;
};

}  // namespace orvane
