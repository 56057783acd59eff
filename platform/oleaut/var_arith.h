// The automation sum and product of two values (VarAdd, VarMul), as scripts and the
// statistics objects mix integers, doubles, currency, dates and text.
//
// Result types, first rule that applies (operands by reference are dereferenced first):
// - NULL with anything: NULL.
// - varAdd of two texts, or of a text and EMPTY: the texts joined.
// - DECIMAL: DECIMAL, exact.
// - DATE: DATE for a sum (DISP_E_OVERFLOW outside the date range), R8 for a product.
// - CY: CY, exact (DISP_E_OVERFLOW outside its range).
// - R8, or text (read as a number in the user locale): R8.
// - R4: R4, but R8 with a 32- or 64-bit integer or when the result exceeds R4's range.
// - 64-bit integers: I8 (R8 on overflow); other 32-bit and 16-bit unsigned integers and I1: I4
//   (R8 on overflow); I2, BOOL (-1/0) and EMPTY (0): I2 (I4 on overflow); UI1 with UI1 or
//   EMPTY: UI1 (I2 on overflow).
// Values that stand for no number (objects, errors, arrays, text that does not read as a
// number) give DISP_E_TYPEMISMATCH. On failure result is unchanged. Thread-safe.
#pragma once

#include "platform/oleaut/hresult.h"
#include "platform/oleaut/variant.h"

namespace orvane {

HRESULT varAdd(const Variant& left, const Variant& right, Variant& result);
HRESULT varMul(const Variant& left, const Variant& right, Variant& result);

}  // namespace orvane
