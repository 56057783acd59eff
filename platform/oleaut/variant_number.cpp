/*
 * Maps each scalar Variant type to the form that holds it exactly (signed, unsigned, real or exact
 * number), and gives the nearest double of that form to callers that need one.
 */
#include "platform/oleaut/variant_number.h"

#include "platform/oleaut/number_text.h"

namespace orvane {

// The number a value stands for: DISP_E_TYPEMISMATCH when it stands for none.
HRESULT numberOf(const Variant& v, const LocaleInfo* locale, VariantNumber& n) {
  switch (v.vt()) {
    // EMPTY counts as the integer 0 and BOOL as its raw -1 or 0, so True is the number -1.
    case VT_EMPTY: n.kind = VariantNumber::Int, n.i = 0; return S_OK;
    case VT_BOOL: n.kind = VariantNumber::Int, n.i = v.boolRaw(); return S_OK;
    case VT_I1: n.kind = VariantNumber::Int, n.i = v.i1(); return S_OK;
    case VT_I2: n.kind = VariantNumber::Int, n.i = v.i2(); return S_OK;
    case VT_I4: n.kind = VariantNumber::Int, n.i = v.i4(); return S_OK;
    case VT_I8: n.kind = VariantNumber::Int, n.i = v.i8(); return S_OK;
    case VT_UI1: n.kind = VariantNumber::UInt, n.u = v.ui1(); return S_OK;
    case VT_UI2: n.kind = VariantNumber::UInt, n.u = v.ui2(); return S_OK;
    case VT_UI4: n.kind = VariantNumber::UInt, n.u = v.ui4(); return S_OK;
    case VT_UI8: n.kind = VariantNumber::UInt, n.u = v.ui8(); return S_OK;
    case VT_R4: n.kind = VariantNumber::Real, n.r = v.r4(); return S_OK;
    case VT_R8: n.kind = VariantNumber::Real, n.r = v.r8(); return S_OK;
    case VT_DATE: n.kind = VariantNumber::Real, n.r = v.date(); return S_OK;
    case VT_CY: n.kind = VariantNumber::Exact, n.e = exactFromCurrency(v.cy()); return S_OK;
    case VT_DECIMAL: n.kind = VariantNumber::Exact, n.e = exactFromDecimal(v.decimal()); return S_OK;
    case VT_BSTR:
      // kind is set before parsing, so it reads Exact even when the text is no number and a
      // failure is returned.
      n.kind = VariantNumber::Exact;
      return parseNumberText(v.bstr(), *locale, n.e);
    default:
      // Anything else, including NULL, VT_ERROR, arrays and by-reference values, stands for no
      // number.
      return DISP_E_TYPEMISMATCH;
  }
}

double doubleOf(const VariantNumber& n) {
  switch (n.kind) {
    // Values beyond 2^53 in magnitude round to the nearest double, e.g. 2^53 + 1 gives 2^53.
    case VariantNumber::Int: return static_cast<double>(n.i);
    case VariantNumber::UInt: return static_cast<double>(n.u);
    case VariantNumber::Real: return n.r;
    case VariantNumber::Exact: return exactToDouble(n.e);
  }
  // Reached only for a kind outside the enum.
  return 0;
}

}  // namespace orvane
