/*
 * Converts automation Variants between types. variantChangeType dereferences the input, checks
 * both types and a DECIMAL's scale, resolves the locale, and hands the value to convert, which
 * picks a path by target type. Numeric targets first read the value into a VariantNumber through
 * numberOf; the integer, currency and DECIMAL helpers then round it half to even into the target,
 * and report DISP_E_OVERFLOW when it does not fit. Boolean and text targets have helpers of their
 * own. The result is built in a local Variant and written to out only on success, and changeType
 * and the to* wrappers turn a failure code into a thrown ComError.
 */
#include "platform/oleaut/conversion.h"

#include <cfloat>
#include <cmath>
#include <limits>

#include "platform/oleaut/exact_number.h"
#include "platform/oleaut/number_text.h"
#include "platform/oleaut/ole_date.h"
#include "platform/oleaut/safe_array.h"
#include "platform/oleaut/text_case.h"
#include "platform/oleaut/variant_number.h"

namespace orvane {

namespace {

// Scalar types a Variant may carry; VT_INT, VT_UINT, VT_VARIANT and every other type fall to
// false, so isValidType rejects them with DISP_E_BADVARTYPE.
bool isScalarType(VarType t) {
  switch (t) {
    case VT_EMPTY: case VT_NULL: case VT_I2: case VT_I4: case VT_R4: case VT_R8: case VT_CY:
    case VT_DATE: case VT_BSTR: case VT_DISPATCH: case VT_ERROR: case VT_BOOL: case VT_UNKNOWN:
    case VT_DECIMAL: case VT_I1: case VT_UI1: case VT_UI2: case VT_UI4: case VT_I8: case VT_UI8:
      return true;
    default:
      return false;
  }
}

// Half to even whatever the floating-point rounding mode of the thread is.
double roundHalfEven(double x) {
  const double r = std::round(x);  // half away from zero
  // Only an exact half goes to the even neighbour: halving puts it on a quarter, where std::round
  // has no tie, and doubling restores it. So 2.5 gives 2*round(1.25) = 2, 3.5 gives 2*round(1.75)
  // = 4, and -2.5 gives -2.
  if (std::fabs(x - std::trunc(x)) == 0.5) return 2.0 * std::round(x / 2.0);
  return r;
}

// Both powers of two are exact in a double, so the half-open ranges below keep every accepted
// value within what a cast to int64 or uint64 can represent.
constexpr double kTwoPow63 = 9223372036854775808.0;
constexpr double kTwoPow64 = 18446744073709551616.0;

// x rounded half to even when the result lies in [low, high); false otherwise (NaN included).
bool roundInto(double x, double low, double high, double& rounded) {
  if (std::isnan(x)) return false;
  rounded = roundHalfEven(x);
  // Infinities round to themselves and fail the upper bound, so they also give false.
  return rounded >= low && rounded < high;
}

// Rounds half to even into [min, max].
HRESULT integerOf(const VariantNumber& n, std::int64_t min, std::int64_t max, std::int64_t& out) {
  std::int64_t value = 0;
  switch (n.kind) {
    case VariantNumber::Int: value = n.i; break;
    case VariantNumber::UInt:
      // Values above INT64_MAX fail here; no target handled by integerOf reaches past INT64_MAX,
      // since VT_UI8 goes through unsigned64Of.
      if (n.u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return DISP_E_OVERFLOW;
      value = static_cast<std::int64_t>(n.u);
      break;
    case VariantNumber::Real: {
      double r;
      // This is only the int64 range; the caller's tighter [min, max] is applied afterwards, so
      // 300.5 rounds to 300 here and then fails for VT_I1.
      if (!roundInto(n.r, -kTwoPow63, kTwoPow63, r)) return DISP_E_OVERFLOW;
      value = static_cast<std::int64_t>(r);
      break;
    }
    case VariantNumber::Exact: {
      const HRESULT hr = exactToInt64(n.e, value);
      if (FAILED(hr)) return hr;
      break;
    }
  }
  // One range check serves every kind: for VT_UI1, -0.4 rounds to 0 and passes, while -0.6 rounds
  // to -1 and fails.
  if (value < min || value > max) return DISP_E_OVERFLOW;
  out = value;
  return S_OK;
}

HRESULT unsigned64Of(const VariantNumber& n, std::uint64_t& out) {
  switch (n.kind) {
    case VariantNumber::Int:
      // Any negative integer fails here, while a negative real that rounds to 0, such as -0.4, is
      // accepted below because -0.0 meets roundInto's lower bound of 0.
      if (n.i < 0) return DISP_E_OVERFLOW;
      out = static_cast<std::uint64_t>(n.i);
      return S_OK;
    case VariantNumber::UInt: out = n.u; return S_OK;
    case VariantNumber::Real: {
      double r;
      if (!roundInto(n.r, 0, kTwoPow64, r)) return DISP_E_OVERFLOW;
      out = static_cast<std::uint64_t>(r);
      return S_OK;
    }
    case VariantNumber::Exact: return exactToUInt64(n.e, out);
  }
  return DISP_E_TYPEMISMATCH;
}

HRESULT currencyOf(const VariantNumber& n, Currency& out) {
  switch (n.kind) {
    case VariantNumber::Int: return exactToCurrency(exactFromInt(n.i), out);
    case VariantNumber::UInt: return exactToCurrency(exactFromUInt(n.u), out);
    case VariantNumber::Real: {
      double r;
      // Reals are scaled in floating point before rounding to the four places currency keeps:
      // 1.23456 becomes 12345.6 and rounds to 12346, that is 1.2346. The scaled value must fit
      // int64.
      if (!roundInto(n.r * 10000.0, -kTwoPow63, kTwoPow63, r)) return DISP_E_OVERFLOW;
      out.scaled = static_cast<std::int64_t>(r);
      return S_OK;
    }
    case VariantNumber::Exact: return exactToCurrency(n.e, out);
  }
  return DISP_E_TYPEMISMATCH;
}

HRESULT decimalOf(const VariantNumber& n, Decimal& out) {
  switch (n.kind) {
    case VariantNumber::Int: return exactToDecimal(exactFromInt(n.i), out);
    case VariantNumber::UInt: return exactToDecimal(exactFromUInt(n.u), out);
    // Infinities and NaN are refused first because exactFromDouble does not accept them.
    case VariantNumber::Real:
      // A double carries about 15 meaningful digits; more would show its binary noise.
      if (!std::isfinite(n.r)) return DISP_E_OVERFLOW;
      return exactToDecimal(exactFromDouble(n.r, 15), out);
    case VariantNumber::Exact: return exactToDecimal(n.e, out);
  }
  return DISP_E_TYPEMISMATCH;
}

// The narrowing casts keep every bit because integerOf has already held v within the range of vt;
// any type not listed, in practice VT_I8, becomes a 64-bit value.
Variant integerVariant(VarType vt, std::int64_t v) {
  switch (vt) {
    case VT_I1: return Variant::fromI1(static_cast<std::int8_t>(v));
    case VT_I2: return Variant(static_cast<std::int16_t>(v));
    case VT_I4: return Variant(static_cast<std::int32_t>(v));
    case VT_UI1: return Variant(static_cast<std::uint8_t>(v));
    case VT_UI2: return Variant(static_cast<std::uint16_t>(v));
    case VT_UI4: return Variant(static_cast<std::uint32_t>(v));
    default: return Variant(v);
  }
}

// A type a value can have: a scalar, or an array of scalars or of VARIANTs.
bool isValidType(VarType vt) {
  // Any flag besides VT_ARRAY, such as a by-reference bit, makes the type invalid.
  const VarType base = vt & VT_TYPEMASK;
  if (vt & ~(VT_TYPEMASK | VT_ARRAY)) return false;
  if (!(vt & VT_ARRAY)) return isScalarType(base);
  // Arrays may hold VARIANTs or any scalar except EMPTY and NULL.
  return base == VT_VARIANT || (isScalarType(base) && base != VT_EMPTY && base != VT_NULL);
}

HRESULT toInteger(const Variant& in, const LocaleInfo* locale, VarType vt, Variant& out) {
  VariantNumber n;
  HRESULT hr = numberOf(in, locale, n);
  if (FAILED(hr)) return hr;
  // VT_UI8 takes its own path because its range does not fit the signed [min, max] that integerOf
  // checks.
  if (vt == VT_UI8) {
    std::uint64_t u;
    hr = unsigned64Of(n, u);
    if (SUCCEEDED(hr)) out = Variant(u);
    return hr;
  }
  std::int64_t min = 0, max = 0;
  // Only integer targets reach here from convert, and VT_I8 uses the full int64 range.
  switch (vt) {
    case VT_I1: min = INT8_MIN, max = INT8_MAX; break;
    case VT_I2: min = INT16_MIN, max = INT16_MAX; break;
    case VT_I4: min = INT32_MIN, max = INT32_MAX; break;
    case VT_I8: min = INT64_MIN, max = INT64_MAX; break;
    case VT_UI1: min = 0, max = UINT8_MAX; break;
    case VT_UI2: min = 0, max = UINT16_MAX; break;
    case VT_UI4: min = 0, max = UINT32_MAX; break;
  }
  std::int64_t v;
  hr = integerOf(n, min, max, v);
  if (SUCCEEDED(hr)) out = integerVariant(vt, v);
  return hr;
}

std::wstring trimmed(const std::wstring& s) {
  // Only space, tab, CR and LF count as blanks around a boolean word.
  const auto blank = [](wchar_t c) { return c == L' ' || c == L'\t' || c == L'\r' || c == L'\n'; };
  std::size_t b = 0, e = s.size();
  while (b < e && blank(s[b])) ++b;
  while (e > b && blank(s[e - 1])) --e;
  return s.substr(b, e - b);
}

bool equalsNoCase(const std::wstring& a, const wchar_t* b) {
  const std::wstring_view other(b);
  // Texts of unequal length fail before any case-folded comparison is made.
  return a.size() == other.size() && compareTextNoCase(a, other) == 0;
}

// Text is first tried as a boolean word: "True" or "False" in any case, plus the locale's words
// only with VARIANT_LOCALBOOL. Text that is neither, such as "1", falls through to numberOf, and
// every non-zero number gives true.
HRESULT toBoolean(const Variant& in, const LocaleInfo* locale, std::uint16_t flags, Variant& out) {
  if (in.vt() == VT_BSTR) {
    const std::wstring text = trimmed(in.bstr());
    // locale is dereferenced only with VARIANT_LOCALBOOL set; variantChangeType supplies it from
    // localeInfo.
    if (equalsNoCase(text, L"True") || ((flags & VARIANT_LOCALBOOL) && equalsNoCase(text, locale->trueText))) {
      out = Variant::fromBool(true);
      return S_OK;
    }
    if (equalsNoCase(text, L"False") || ((flags & VARIANT_LOCALBOOL) && equalsNoCase(text, locale->falseText))) {
      out = Variant::fromBool(false);
      return S_OK;
    }
  }
  VariantNumber n;
  const HRESULT hr = numberOf(in, locale, n);
  if (FAILED(hr)) return hr;
  bool value = false;
  switch (n.kind) {
    case VariantNumber::Int: value = n.i != 0; break;
    case VariantNumber::UInt: value = n.u != 0; break;
    // NaN compares unequal to 0 and so converts to true.
    case VariantNumber::Real: value = n.r != 0; break;
    case VariantNumber::Exact: value = !n.e.isZero(); break;
  }
  out = Variant::fromBool(value);
  return S_OK;
}

// EMPTY gives an empty string, booleans give the fixed or localised words, and reals get 7 or 15
// significant digits in the locale's format. Dates go through formatOleDate, and objects and error
// values fail with DISP_E_TYPEMISMATCH.
HRESULT toText(const Variant& in, const LocaleInfo* locale, std::uint16_t flags, Variant& out) {
  switch (in.vt()) {
    case VT_EMPTY: out = Variant(L""); return S_OK;
    case VT_BOOL:
      if (flags & VARIANT_LOCALBOOL) out = Variant(in.boolean() ? locale->trueText : locale->falseText);
      else out = Variant(in.boolean() ? L"True" : L"False");
      return S_OK;
    case VT_I1: case VT_I2: case VT_I4: case VT_I8:
    case VT_UI1: case VT_UI2: case VT_UI4: case VT_UI8: case VT_CY: case VT_DECIMAL: {
      VariantNumber n;
      // The Int and UInt kinds print as plain decimal digits; every other kind goes through
      // formatExact with the locale.
      numberOf(in, locale, n);
      if (n.kind == VariantNumber::Int) out = Variant(std::to_wstring(n.i));
      else if (n.kind == VariantNumber::UInt) out = Variant(std::to_wstring(n.u));
      else out = Variant(formatExact(n.e, *locale));
      return S_OK;
    }
    case VT_R4: out = Variant(formatDouble(in.r4(), 7, *locale)); return S_OK;
    case VT_R8: out = Variant(formatDouble(in.r8(), 15, *locale)); return S_OK;
    case VT_DATE:
      // The range is checked first, but formatOleDate can still fail by throwing ComError, and its
      // code is returned in place of the exception.
      if (!isValidOleDate(in.date())) return DISP_E_OVERFLOW;
      try {
        out = Variant(formatOleDate(in.date(), locale->lcid));
      } catch (const ComError& e) {
        return e.hr();  // a time that rounds past the last valid day
      }
      return S_OK;
    default:
      return DISP_E_TYPEMISMATCH;
  }
}

HRESULT convert(const Variant& in, VarType vt, const LocaleInfo* locale, std::uint16_t flags,
                Variant& out) {
  const VarType from = in.vt();
  // Equal types, arrays and VT_ERROR included, are copied unchanged; this is the only way an array
  // or an error value converts.
  if (from == vt) {
    out = in;
    return S_OK;
  }
  if (in.isArray() || (vt & VT_ARRAY)) return DISP_E_TYPEMISMATCH;
  // NULL converts only to EMPTY; NULL to NULL was already handled by the equal-type copy.
  if (from == VT_NULL) return vt == VT_EMPTY ? (out = Variant(), S_OK) : DISP_E_TYPEMISMATCH;
  switch (vt) {
    case VT_EMPTY: out = Variant(); return S_OK;
    case VT_NULL:
      if (from != VT_EMPTY) return DISP_E_TYPEMISMATCH;
      out = Variant::null();
      return S_OK;
    case VT_I1: case VT_I2: case VT_I4: case VT_I8:
    case VT_UI1: case VT_UI2: case VT_UI4: case VT_UI8:
      return toInteger(in, locale, vt, out);
    case VT_R4: case VT_R8: {
      VariantNumber n;
      const HRESULT hr = numberOf(in, locale, n);
      if (FAILED(hr)) return hr;
      // doubleOf collapses every kind to a double. An infinity counts as an overflow only when it
      // came from an Exact value; an infinite value of another kind is kept.
      const double d = doubleOf(n);
      if (vt == VT_R8) {
        if (std::isinf(d) && n.kind == VariantNumber::Exact) return DISP_E_OVERFLOW;
        out = Variant(d);
      } else {
        // For R4, a finite double beyond FLT_MAX, such as 1e39, fails rather than becoming an
        // infinite float.
        if (std::isfinite(d) && std::fabs(d) > FLT_MAX) return DISP_E_OVERFLOW;
        if (std::isinf(d) && n.kind == VariantNumber::Exact) return DISP_E_OVERFLOW;
        out = Variant(static_cast<float>(d));
      }
      return S_OK;
    }
    case VT_CY: {
      VariantNumber n;
      Currency c;
      HRESULT hr = numberOf(in, locale, n);
      // Each step runs only if the previous one succeeded, so out is written once, at the end.
      if (SUCCEEDED(hr)) hr = currencyOf(n, c);
      if (SUCCEEDED(hr)) out = Variant::fromCurrency(c);
      return hr;
    }
    case VT_DECIMAL: {
      VariantNumber n;
      Decimal d{};
      HRESULT hr = numberOf(in, locale, n);
      if (SUCCEEDED(hr)) hr = decimalOf(n, d);
      if (SUCCEEDED(hr)) out = Variant::fromDecimal(d);
      return hr;
    }
    case VT_DATE: {
      // Text is read by varDateFromStr with the locale's identifier and flags 0, not by numberOf.
      if (from == VT_BSTR) {
        double date;
        const HRESULT hr = varDateFromStr(in.bstr(), locale->lcid, 0, date);
        if (SUCCEEDED(hr)) out = Variant::fromDate(date);
        return hr;
      }
      VariantNumber n;
      const HRESULT hr = numberOf(in, locale, n);
      if (FAILED(hr)) return hr;
      const double d = doubleOf(n);
      if (!isValidOleDate(d)) return DISP_E_OVERFLOW;
      out = Variant::fromDate(d);
      return S_OK;
    }
    case VT_BOOL: return toBoolean(in, locale, flags, out);
    case VT_BSTR: return toText(in, locale, flags, out);
    case VT_DISPATCH:
    case VT_UNKNOWN:
      // Objects convert only between the two object types, and the result wraps the same object
      // pointer; any other source fails.
      if (from != VT_DISPATCH && from != VT_UNKNOWN) return DISP_E_TYPEMISMATCH;
      out = vt == VT_DISPATCH ? Variant::fromDispatch(ComPtr<Unknown>(in.object()))
                              : Variant::fromUnknown(ComPtr<Unknown>(in.object()));
      return S_OK;
    // VT_ERROR arrives here only from another type and fails, as does any target not handled
    // above.
    case VT_ERROR:
    default:
      return DISP_E_TYPEMISMATCH;
  }
}

// Messages for ComError, keyed by failure code; unlisted codes share one generic text.
const wchar_t* descriptionOf(HRESULT hr) {
  switch (hr) {
    case DISP_E_TYPEMISMATCH: return L"Type mismatch";
    case DISP_E_OVERFLOW: return L"Overflow";
    case DISP_E_BADVARTYPE: return L"Bad variable type";
    case E_INVALIDARG: return L"Invalid argument";
    default: return L"Conversion failed";
  }
}

}  // namespace

// The value is read through deref, so a by-reference Variant converts what it points to, and a
// reference to a reference is refused. An unknown locale comes back from localeInfo as a thrown
// ComError, whose code is returned. The conversion writes into a local result that is moved to out
// only on success, so out keeps its value on failure and may be the same object as in.
HRESULT variantChangeType(Variant& out, const Variant& in, std::uint16_t flags, VarType vt, Lcid lcid) {
  const Variant& value = in.deref();
  if (in.isByRef() && value.isByRef()) return DISP_E_BADVARTYPE;  // a dangling reference
  if (!isValidType(vt) || !isValidType(value.vt())) return DISP_E_BADVARTYPE;
  // A DECIMAL scale above 28 is no value at all: refuse it rather than invent digits.
  if (value.vt() == VT_DECIMAL && value.decimal().scale > 28) return E_INVALIDARG;
  const LocaleInfo* locale = nullptr;
  try {
    locale = &localeInfo(lcid);
  } catch (const ComError& e) {
    return e.hr();
  }
  Variant result;
  const HRESULT hr = convert(value, vt, locale, flags, result);
  if (SUCCEEDED(hr)) out = std::move(result);
  return hr;
}

Variant changeType(const Variant& in, VarType vt, Lcid lcid, std::uint16_t flags) {
  Variant out;
  const HRESULT hr = variantChangeType(out, in, flags, vt, lcid);
  // A failure code becomes a thrown ComError carrying descriptionOf's text and
  // kConversionErrorSource.
  if (FAILED(hr)) throw ComError(hr, descriptionOf(hr), kConversionErrorSource);
  return out;
}

std::wstring toText(const Variant& v, Lcid lcid) {
  // Text is returned straight from the dereferenced value without looking up lcid; only other
  // types go through changeType.
  if (v.deref().vt() == VT_BSTR) return v.deref().bstr();
  return changeType(v, VT_BSTR, lcid).bstr();
}

// Each wrapper converts through changeType with flags 0 and reads the matching member; failures
// throw as in changeType.
double toDouble(const Variant& v, Lcid lcid) { return changeType(v, VT_R8, lcid).r8(); }
std::int32_t toInt32(const Variant& v, Lcid lcid) { return changeType(v, VT_I4, lcid).i4(); }
std::int64_t toInt64(const Variant& v, Lcid lcid) { return changeType(v, VT_I8, lcid).i8(); }
bool toBool(const Variant& v, Lcid lcid) { return changeType(v, VT_BOOL, lcid).boolean(); }
double toDate(const Variant& v, Lcid lcid) { return changeType(v, VT_DATE, lcid).date(); }

}  // namespace orvane
