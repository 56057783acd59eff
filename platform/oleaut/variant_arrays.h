// Variant arrays made from lists, as property lists, drop-downs and scripts take them: a
// one-dimensional array with lower bound 0. An empty list gives an EMPTY Variant, not an
// array of no elements. Thread-safe (no state).
#pragma once

#include <string>
#include <vector>

#include "platform/oleaut/variant.h"

namespace orvane {

// VT_ARRAY | VT_BSTR with the texts in order.
Variant makeBstrArray(const std::vector<std::wstring>& texts);
// VT_ARRAY | VT_VARIANT whose elements are VT_BSTR copies of the texts.
Variant makeVariantArrayFromStrings(const std::vector<std::wstring>& texts);
// VT_ARRAY | VT_VARIANT holding the values (moved in).
Variant makeVariantArray(std::vector<Variant> values);

}  // namespace orvane
