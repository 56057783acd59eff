/*
 * Builds a Bstr from a VT_BSTR Variant, following a by-reference value first.
 */
#include "platform/oleaut/bstr.h"

#include "platform/oleaut/com_error.h"

namespace orvane {

Bstr Bstr::fromVariant(const Variant& value) {
  const Variant& v = value.deref();
  if (v.vt() != VT_BSTR) throw ComError(DISP_E_TYPEMISMATCH, L"The value is not a text");
  // A null text stays null, not "".
  return v.isNullText() ? Bstr() : Bstr(v.bstr());
}

}  // namespace orvane
