// Conversions between Variant types and the automation ordering of values.
//
// These reproduce the automation rules the system relies on:
// - EMPTY converts to "" and to 0 of any numeric type, to false, to date 0;
// - NULL converts to nothing: any target but VT_NULL/VT_EMPTY fails with DISP_E_TYPEMISMATCH;
// - booleans are -1/0; to text they are "True"/"False" (localised words only with
//   VARIANT_LOCALBOOL, which the system never passes), from text "True"/"False" in any case
//   or a number;
// - numbers to integer types round half to even and fail with DISP_E_OVERFLOW out of range;
// - text to numbers follows the locale's decimal and thousands separators, allows
//   surrounding blanks, a sign and an exponent, and fails with DISP_E_TYPEMISMATCH otherwise;
// - numbers to text: R8 with up to 15 significant digits, R4 with 7 ("0.1", "1E+20", "1,5" in
//   de-DE), integers, currency and DECIMAL in plain digits, never grouped;
// - currency (scaled by 10 000) and DECIMAL convert exactly to and from text and integers,
//   and round half to even where digits must go;
// - dates to text and back as in ole_date.h; text to a date only reads date texts (a number
//   in text is no date), numbers to a date must lie in the valid range (DISP_E_OVERFLOW);
// - by-reference values convert the value they point to;
// - VT_ERROR converts only to itself; objects only between VT_DISPATCH and VT_UNKNOWN (there is
//   no default-value property to call); arrays only to their own type.
//
// All functions are thread-safe: they keep no state but the user locale (locale.h).
#pragma once

#include <cstdint>
#include <string>

#include "platform/oleaut/com_error.h"
#include "platform/oleaut/locale.h"
#include "platform/oleaut/safe_array.h"
#include "platform/oleaut/variant.h"

namespace orvane {

// Flags of variantChangeType.
constexpr std::uint16_t VARIANT_NOVALUEPROP = 0x01;
constexpr std::uint16_t VARIANT_ALPHABOOL = 0x02;
constexpr std::uint16_t VARIANT_NOUSEROVERRIDE = 0x04;
constexpr std::uint16_t VARIANT_LOCALBOOL = 0x10;

// Flags of varCmp.
constexpr std::uint32_t NORM_IGNORECASE = 0x00000001;

// Converts in to type vt in the given locale. On success out holds the result and S_OK is
// returned; on failure out is unchanged and the failure code is returned:
// DISP_E_TYPEMISMATCH (no such conversion, or text that does not read as the target),
// DISP_E_OVERFLOW (out of the target's range), DISP_E_BADVARTYPE (vt or the value's type is
// not an automation type; VT_INT, VT_UINT, VT_VARIANT and by-reference targets included),
// E_INVALIDARG (unknown locale). in and out may be the same object.
HRESULT variantChangeType(Variant& out, const Variant& in, std::uint16_t flags, VarType vt,
                          Lcid lcid = LOCALE_USER_DEFAULT);

// As variantChangeType, returning the result; failures throw ComError with the failure code,
// the description "Type mismatch" / "Overflow" / ... and the source "Variant Conversion Library".
Variant changeType(const Variant& in, VarType vt, Lcid lcid = LOCALE_USER_DEFAULT,
                   std::uint16_t flags = 0);

// Convenience forms of changeType (same failures).
std::wstring toText(const Variant& v, Lcid lcid = LOCALE_USER_DEFAULT);
double toDouble(const Variant& v, Lcid lcid = LOCALE_USER_DEFAULT);
std::int32_t toInt32(const Variant& v, Lcid lcid = LOCALE_USER_DEFAULT);
std::int64_t toInt64(const Variant& v, Lcid lcid = LOCALE_USER_DEFAULT);
bool toBool(const Variant& v, Lcid lcid = LOCALE_USER_DEFAULT);
double toDate(const Variant& v, Lcid lcid = LOCALE_USER_DEFAULT);

// The automation comparison of two values (VarCmp): VARCMP_LT, VARCMP_EQ, VARCMP_GT, or
// VARCMP_NULL when either is NULL. By-reference values are dereferenced first.
// - Numbers of all types (integers signed and unsigned, R4, R8, DATE, BOOL as -1/0, CY,
//   DECIMAL) compare by their exact values, so that mixing types keeps the order transitive;
//   NaN equals NaN and is below every other number.
// - Text against a number: the text is greater.
// - Text against text: by case-folded code points (text_case.h), a proper prefix first; with
//   NORM_IGNORECASE that is all, otherwise texts equal but for case put small letters first.
//   The locale does not change text order.
// - EMPTY equals 0 and "" (and so is not part of any strict ordering: 0 < "" though both equal
//   EMPTY; orderings such as variant_compare set EMPTY and NULL apart before calling).
// - VT_ERROR values are above numbers and text, ordered by their codes; arrays and objects are
//   above everything else and equal to each other.
// Over all values but EMPTY and NULL, "less" is a strict weak ordering.
int varCmp(const Variant& a, const Variant& b, Lcid lcid = LOCALE_USER_DEFAULT,
           std::uint32_t flags = 0);

}  // namespace orvane
