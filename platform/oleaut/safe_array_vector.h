// SafeArrayVector: a one-dimensional automation array of one element type (VT_VARIANT or
// VT_BSTR as a rule), made to be filled and handed out as a Variant, or taken over from a
// Variant that a caller passed.
//
// Indices are relative to the array's lower bound (0 for arrays made here). An empty vector
// stands for an EMPTY Variant: a vector of no elements detaches as EMPTY, not as an array.
//
// Failures: attach throws std::invalid_argument "Invalid argument passed to attach()" for a
// value that is no array, and "Only one-dimensional arrays are supported" for one of more
// dimensions; element conversions throw ComError (conversion.h); at() outside the elements
// throws ComError DISP_E_BADINDEX. Not thread-safe (a value of one thread).
#pragma once

#include <cstdint>
#include <optional>

#include "platform/oleaut/safe_array.h"
#include "platform/oleaut/variant.h"

namespace orvane {

class SafeArrayVector {
 public:
  explicit SafeArrayVector(VarType elementType = VT_VARIANT) noexcept : elementType_(elementType) {}
  // count elements, each a copy of initial (converted to the element type unless VT_VARIANT).
  SafeArrayVector(std::int64_t count, const Variant& initial, VarType elementType = VT_VARIANT);

  // Takes over the array of value (held directly or by reference): EMPTY gives an empty
  // vector; an array of the element type is moved out of value, which is left EMPTY; an array
  // of another type (a VT_VARIANT array included) is copied element by element, each converted
  // to the element type in the conversion locale, and value is left as it was. An element that
  // does not convert throws its ComError and nothing is taken.
  static SafeArrayVector attach(Variant& value, VarType elementType = VT_VARIANT);

  VarType elementType() const noexcept { return elementType_; }
  std::int64_t size() const noexcept { return array_ ? array_->size() : 0; }
  bool empty() const noexcept { return size() == 0; }
  Variant& at(std::int64_t index);
  const Variant& at(std::int64_t index) const;

  // Keeps the first elements and fills new ones with copies of value; 0 makes the vector empty.
  void resize(std::int64_t count, const Variant& value = Variant());
  // The array as a Variant (VT_ARRAY | element type), or EMPTY; the vector becomes empty.
  Variant detach();
  void clear() noexcept { array_.reset(); }

 private:
  Variant element(const Variant& value) const;

  VarType elementType_;
  std::optional<SafeArray> array_;
};

}  // namespace orvane
