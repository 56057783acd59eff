/*
 * Builds one-dimensional arrays from lists: each public function turns its input into Variant
 * elements, and arrayOf wraps them in a SafeArray of the requested element type.
 */
#include "platform/oleaut/variant_arrays.h"

#include "platform/oleaut/safe_array.h"

namespace orvane {

namespace {

Variant arrayOf(std::vector<Variant> values, VarType elementType) {
  if (values.empty()) return Variant();
  SafeArray array = SafeArray::vector(static_cast<std::int64_t>(values.size()), elementType);
  // The array is made at the list's size and its element storage is then replaced by the list.
  array.data() = std::move(values);
  return Variant::fromArray(std::move(array));
}

std::vector<Variant> textValues(const std::vector<std::wstring>& texts) {
  // Each text becomes a VT_BSTR element through Variant's string constructor, so no element is the
  // null text.
  return std::vector<Variant>(texts.begin(), texts.end());
}

}  // namespace

Variant makeBstrArray(const std::vector<std::wstring>& texts) { return arrayOf(textValues(texts), VT_BSTR); }

Variant makeVariantArrayFromStrings(const std::vector<std::wstring>& texts) {
  return arrayOf(textValues(texts), VT_VARIANT);
}

Variant makeVariantArray(std::vector<Variant> values) { return arrayOf(std::move(values), VT_VARIANT); }

}  // namespace orvane
