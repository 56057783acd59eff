/*
 * Holds a multi-dimensional automation array as one flat vector of Variants, with the first
 * dimension varying fastest. The constructor checks the bounds and sizes the storage to the
 * product of the element counts. offsetOf maps one index per dimension to a flat offset, and both
 * at overloads reach the storage through it.
 */
#include "platform/oleaut/safe_array.h"

#include <cstdint>

#include "platform/oleaut/com_error.h"

namespace orvane {

SafeArray::SafeArray(VarType elementType, std::vector<SafeArrayBound> bounds)
    : elementType_(elementType), bounds_(std::move(bounds)) {
  if (bounds_.empty()) throw ComError(E_INVALIDARG, L"An array needs at least one dimension");
  // The product starts at 1, so a zero count in any dimension gives an empty array, not an error.
  std::int64_t total = 1;
  for (const auto& b : bounds_) {
    if (b.elements < 0) throw ComError(E_INVALIDARG, L"Negative array dimension");
    // Dimensions whose product does not fit are an array no memory can hold, not a wrapped
    // (and much smaller) element count.
    if (__builtin_mul_overflow(total, b.elements, &total))
      throw ComError(E_OUTOFMEMORY, L"The array is too large");
  }
  // A count that fits in 64 bits can still exceed what the vector can hold; checking first keeps
  // resize from throwing anything but ComError.
  if (static_cast<std::uint64_t>(total) > data_.max_size())
    throw ComError(E_OUTOFMEMORY, L"The array is too large");
  data_.resize(static_cast<std::size_t>(total));
}

SafeArray SafeArray::matrix(std::int64_t columns, std::int64_t rows, VarType elementType) {
  return SafeArray(elementType, {{columns, 0}, {rows, 0}});
}

SafeArray SafeArray::vector(std::int64_t elements, VarType elementType) {
  return SafeArray(elementType, {{elements, 0}});
}

std::int64_t SafeArray::lowerBound(int dimension) const {
  if (dimension < 1 || dimension > dimensions()) throw ComError(DISP_E_BADINDEX);
  return bounds_[dimension - 1].lowerBound;
}

std::int64_t SafeArray::elementCount(int dimension) const {
  if (dimension < 1 || dimension > dimensions()) throw ComError(DISP_E_BADINDEX);
  return bounds_[dimension - 1].elements;
}

std::int64_t SafeArray::upperBound(int dimension) const {
  return lowerBound(dimension) + elementCount(dimension) - 1;
}

std::int64_t SafeArray::offsetOf(std::initializer_list<std::int64_t> indices) const {
  if (static_cast<int>(indices.size()) != dimensions()) throw ComError(DISP_E_BADINDEX);
  std::int64_t offset = 0;
  std::int64_t stride = 1;
  auto bound = bounds_.begin();
  for (std::int64_t index : indices) {
    // Each index is shifted by its lower bound and weighted by the product of the counts before
    // it. In a 3×2 array with bounds 0, (2, 1) is at 2 + 1 × 3 = 5.
    const std::int64_t i = index - bound->lowerBound;
    if (i < 0 || i >= bound->elements) throw ComError(DISP_E_BADINDEX, L"Array index out of range");
    offset += i * stride;
    stride *= bound->elements;
    ++bound;
  }
  return offset;
}

Variant& SafeArray::at(std::initializer_list<std::int64_t> indices) {
  return data_[static_cast<std::size_t>(offsetOf(indices))];
}

const Variant& SafeArray::at(std::initializer_list<std::int64_t> indices) const {
  return data_[static_cast<std::size_t>(offsetOf(indices))];
}

}  // namespace orvane
