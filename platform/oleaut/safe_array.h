// SafeArray: the automation array of Variant values, with a lower bound per dimension.
//
// Elements are stored with the first dimension varying fastest, as automation arrays are:
// in a two-dimensional (column, row) array of a block fetch, element (j, r) is at offset
// r * columns + j. The element type says what the array declares (VT_VARIANT for block
// fetches, VT_UI1 for bytes ...); every element is held as a Variant.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "platform/oleaut/var_type.h"
#include "platform/oleaut/variant.h"

namespace orvane {

struct SafeArrayBound {
  std::int64_t elements = 0;
  std::int64_t lowerBound = 0;
  friend bool operator==(const SafeArrayBound&, const SafeArrayBound&) = default;
};

class SafeArray {
 public:
  // Dimensions in automation order (the first varies fastest). Elements start EMPTY.
  // Throws ComError E_INVALIDARG for no dimension or a negative element count, and
  // E_OUTOFMEMORY when the element count does not fit in memory (or in 64 bits).
  SafeArray(VarType elementType, std::vector<SafeArrayBound> bounds);
  // A two-dimensional (columns, rows) array with lower bounds 0, as block fetches return.
  static SafeArray matrix(std::int64_t columns, std::int64_t rows, VarType elementType = VT_VARIANT);
  // A one-dimensional array with lower bound 0.
  static SafeArray vector(std::int64_t elements, VarType elementType = VT_VARIANT);

  VarType elementType() const noexcept { return elementType_; }
  int dimensions() const noexcept { return static_cast<int>(bounds_.size()); }
  // dimension is 1-based, as in the automation API; out of range throws DISP_E_BADINDEX.
  std::int64_t lowerBound(int dimension) const;
  std::int64_t upperBound(int dimension) const;  // lowerBound + elements - 1
  std::int64_t elementCount(int dimension) const;
  std::int64_t size() const noexcept { return static_cast<std::int64_t>(data_.size()); }

  // Element by indices (one per dimension, within the bounds); throws DISP_E_BADINDEX.
  Variant& at(std::initializer_list<std::int64_t> indices);
  const Variant& at(std::initializer_list<std::int64_t> indices) const;

  // Raw element storage in automation order.
  std::vector<Variant>& data() noexcept { return data_; }
  const std::vector<Variant>& data() const noexcept { return data_; }

  friend bool operator==(const SafeArray&, const SafeArray&) = default;

 private:
  std::int64_t offsetOf(std::initializer_list<std::int64_t> indices) const;

  VarType elementType_;
  std::vector<SafeArrayBound> bounds_;
  std::vector<Variant> data_;
};

}  // namespace orvane
