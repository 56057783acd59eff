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
// - dates to text and back as in ole_date.h;
// - by-reference values convert the value they point to.
#pragma once

#include <cstdint>
#include <string>

#include "platform/oleaut/com_error.h"
#include "platform/oleaut/locale.h"
#include "platform/oleaut/safe_array.h"  // completes Variant (its array member)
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
// returned; on failure out is unchanged and the failure code is returned
// (DISP_E_TYPEMISMATCH, DISP_E_OVERFLOW, DISP_E_BADVARTYPE).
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
// VARCMP_NULL when either is NULL. Numbers of different types compare by value; text against
// a number: the text is greater; text against text compares by code points (ignoring case
// with NORM_IGNORECASE); EMPTY equals 0 and "". Types the system comparison cannot order
// (unsigned and 8-bit integers, by-reference values) are promoted first (to I8/R8, or
// dereferenced), so that the ordering is total; arrays and objects compare as greater than
// every scalar and equal to each other.
int varCmp(const Variant& a, const Variant& b, Lcid lcid = LOCALE_USER_DEFAULT,
           std::uint32_t flags = 0);

}  // namespace orvane
