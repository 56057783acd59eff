// In-place conversion of values with readable failure texts, and value-type display names.
// Stateless; thread-safe (the values themselves belong to the caller's thread).
#pragma once

#include <optional>
#include <string>

#include "platform/oleaut/variant.h"

namespace orvane {

// Converts value in place to type vt: with fixedLocale in the locale 1033 (English, United
// States), otherwise in the user locale; no conversion flags. On failure the value is unchanged
// and ComError is thrown with the conversion's HRESULT, the source "Variant Conversion Library"
// and the description
//   "Conversion of NULL value to type <name> failed."            (value NULL)
//   "Conversion of EMPTY value to type <name> failed."           (value EMPTY)
//   "Conversion of value\n<value as text>\nto type <name> failed." (any other value)
// where <name> is variantTypeName(vt). A value that has no text form (an array, an object) is
// shown by its type name instead, so the conversion's own failure is never masked.
void changeVariantType(Variant& value, VarType vt, bool fixedLocale);

// The double of a value held in binary form (EMPTY, BOOL, the integer types, VT_R4, VT_R8,
// VT_DATE; by reference too), read where it lies: what changeVariantType to VT_R8 gives it,
// without a copy of the value. None for every other value (NULL, text, currency, decimal,
// arrays, objects), which takes changeVariantType.
std::optional<double> binaryDouble(const Variant& value) noexcept;

// Display name of a value type: "Integer" (VT_I2, VT_I4, VT_I1 .. VT_UINT), "Float" (VT_R4,
// VT_R8, VT_CY, VT_DECIMAL), "DateTime" (VT_DATE, VT_FILETIME), "Automation String" (VT_BSTR),
// "Boolean", "CLSID"; any other type: its number in decimal.
std::wstring variantTypeName(VarType vt);

// A text value's text unchanged (the null text gives ""); any other value converted to text in
// the user locale. Throws ComError when the value has no text form.
std::wstring variantToWString(const Variant& value);

}  // namespace orvane
