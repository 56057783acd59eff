/*
 * Wraps an optional one-dimensional SafeArray whose elements all pass through element(), which
 * keeps them as given for VT_VARIANT and otherwise converts them with changeType in the conversion
 * locale. attach either moves a matching array out of a Variant or builds a converted copy. resize
 * rebuilds the storage with the old lower bound. detach hands the array out and leaves no storage.
 */
#include "platform/oleaut/safe_array_vector.h"

#include <algorithm>
#include <stdexcept>

#include "platform/oleaut/com_error.h"
#include "platform/oleaut/conversion.h"

namespace orvane {

SafeArrayVector::SafeArrayVector(std::int64_t count, const Variant& initial, VarType elementType)
    : elementType_(elementType) {
  resize(count, initial);
}

Variant SafeArrayVector::element(const Variant& value) const {
  if (elementType_ == VT_VARIANT) return value.deref();
  return changeType(value, elementType_, conversionLocale());
}

SafeArrayVector SafeArrayVector::attach(Variant& value, VarType elementType) {
  SafeArrayVector vector(elementType);
  Variant& held = value.deref();
  if (held.isEmpty()) return vector;
  if (!held.isArray()) throw std::invalid_argument("Invalid argument passed to attach()");
  SafeArray& array = held.array();
  if (array.dimensions() != 1) throw std::invalid_argument("Only one-dimensional arrays are supported");
  if (array.elementType() == elementType) {
    vector.array_.emplace(std::move(array));
    held.clear();
    return vector;
  }
  // The copy keeps the source's lower bound and is filled before the vector takes it, so a failing
  // element throws while value and the vector are unchanged.
  SafeArray converted(elementType, {{array.size(), array.lowerBound(1)}});
  // A script's array arrives as VT_VARIANT elements of any type: each is converted too, or a
  // vector claiming VT_BSTR would hand numbers to readers that take its elements as texts.
  for (std::int64_t i = 0; i < array.size(); ++i) converted.data()[i] = vector.element(array.data()[i]);
  vector.array_.emplace(std::move(converted));
  return vector;
}

Variant& SafeArrayVector::at(std::int64_t index) {
  if (index < 0 || index >= size()) throw ComError(DISP_E_BADINDEX, L"Array index out of bounds");
  // The index counts from the first element whatever the lower bound; size() is 0 without storage,
  // so the check above also covers an empty vector.
  return array_->data()[index];
}

const Variant& SafeArrayVector::at(std::int64_t index) const {
  return const_cast<SafeArrayVector*>(this)->at(index);
}

void SafeArrayVector::resize(std::int64_t count, const Variant& value) {
  if (count < 0) throw ComError(E_INVALIDARG, L"An array cannot have a negative size");
  if (count == 0) {
    clear();
    return;
  }
  // The filler is converted once before any element moves, so a failed conversion leaves the old
  // elements in place.
  const Variant filler = element(value);
  const std::int64_t lowerBound = array_ ? array_->lowerBound(1) : 0;
  SafeArray resized(elementType_, {{count, lowerBound}});
  const std::int64_t kept = std::min(count, size());
  for (std::int64_t i = 0; i < count; ++i)
    resized.data()[i] = i < kept ? std::move(array_->data()[i]) : filler;
  array_.emplace(std::move(resized));
}

Variant SafeArrayVector::detach() {
  if (!array_) return Variant();
  Variant out = Variant::fromArray(std::move(*array_));
  array_.reset();
  return out;
}

}  // namespace orvane
