/*
 * Converts values and names their types for error texts. changeVariantType converts into a
 * separate value and moves it over the original only on success, so a failure leaves the caller's
 * value as it was. On failure it builds the description from variantTypeName and describeValue and
 * throws through raiseComError. describeValue relies on variantToWString, which converts through
 * changeType, and falls back to the type name when that throws.
 */
#include "analysis/base/variant_utilities.h"

#include "analysis/base/win32_result.h"
#include "platform/oleaut/com_error.h"
#include "platform/oleaut/conversion.h"

namespace orvane {

namespace {

// Type codes the value layer does not carry but whose names the system shows.
constexpr VarType kFileTime = 64;
constexpr VarType kClsid = 72;

// A ComError from the text conversion is caught here so that the error raised is the original
// conversion's HRESULT, not the description's.
std::wstring describeValue(const Variant& value) {
  try {
    return variantToWString(value);
  } catch (const ComError&) {
    return variantTypeName(value.vt());
  }
}

}  // namespace

void changeVariantType(Variant& value, VarType vt, bool fixedLocale) {
  Variant converted;
  // The flags argument is 0, so no conversion flags apply; fixedLocale picks conversionLocale() so
  // that text reads the same whatever the user's settings.
  const HRESULT hr =
      variantChangeType(converted, value, 0, vt, fixedLocale ? conversionLocale() : LOCALE_USER_DEFAULT);
  if (SUCCEEDED(hr)) {
    value = std::move(converted);
    return;
  }
  std::wstring description;
  // NULL and EMPTY have no text to show, so they get a fixed wording; NULL to VT_I4 gives
  // "Conversion of NULL value to type Integer failed."
  if (value.vt() == VT_NULL) {
    description = L"Conversion of NULL value ";
  } else if (value.vt() == VT_EMPTY) {
    description = L"Conversion of EMPTY value ";
  } else {
    description = L"Conversion of value\n" + describeValue(value) + L"\n";
  }
  description += L"to type " + variantTypeName(vt) + L" failed.";
  raiseComError(hr, kConversionErrorSource, description);
}

std::optional<double> binaryDouble(const Variant& value) noexcept {
  const Variant& v = value.deref();
  // As the conversion reads them: integers and BOOL (-1 / 0) as integers, the rest as reals.
  switch (v.vt()) {
    case VT_EMPTY: return 0.0;
    // boolRaw gives the stored -1 for true, so true becomes -1.0, as the conversion gives, not
    // 1.0.
    case VT_BOOL: return static_cast<double>(v.boolRaw());
    case VT_I1: return static_cast<double>(v.i1());
    case VT_I2: return static_cast<double>(v.i2());
    case VT_I4: return static_cast<double>(v.i4());
    case VT_I8: return static_cast<double>(v.i8());
    case VT_UI1: return static_cast<double>(v.ui1());
    case VT_UI2: return static_cast<double>(v.ui2());
    case VT_UI4: return static_cast<double>(v.ui4());
    case VT_UI8: return static_cast<double>(v.ui8());
    case VT_R4: return static_cast<double>(v.r4());
    case VT_R8: return v.r8();
    case VT_DATE: return v.date();
    default: return std::nullopt;
  }
}

std::wstring variantTypeName(VarType vt) {
  switch (vt) {
    case VT_I2:
    case VT_I4:
    case VT_I1:
    case VT_UI1:
    case VT_UI2:
    case VT_UI4:
    case VT_I8:
    case VT_UI8:
    case VT_INT:
    case VT_UINT:
      return L"Integer";
    case VT_R4:
    case VT_R8:
    case VT_CY:
    case VT_DECIMAL:
      return L"Float";
    case VT_DATE:
    case kFileTime:
      return L"DateTime";
    case VT_BSTR:
      return L"Automation String";
    case VT_BOOL:
      return L"Boolean";
    case kClsid:
      return L"CLSID";
    default:
      // Unlisted types, arrays and by-reference combinations included, show their decimal number.
      return std::to_wstring(vt);
  }
}

std::wstring variantToWString(const Variant& value) {
  // A text value is returned directly, keeping its characters exactly; every other type goes
  // through changeType, which may throw ComError.
  if (value.vt() == VT_BSTR) return value.bstr();
  return changeType(value, VT_BSTR).bstr();
}

}  // namespace orvane
