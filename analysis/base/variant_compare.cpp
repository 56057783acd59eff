#include "analysis/base/variant_compare.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "platform/oleaut/conversion.h"
#include "platform/oleaut/text_case.h"

namespace orvane {
namespace {

bool isBlank(wchar_t c) { return c == L' ' || c == L'\t' || c == L'\r' || c == L'\n'; }

std::wstring_view trimmed(const std::wstring& text) {
  std::wstring_view v(text);
  while (!v.empty() && isBlank(v.front())) v.remove_prefix(1);
  while (!v.empty() && isBlank(v.back())) v.remove_suffix(1);
  return v;
}

}  // namespace

void appendTextOrderKey(const std::wstring& text, std::wstring& out) { appendFolded(trimmed(text), out); }

bool variant_compare::operator()(const Variant& a, const Variant& b) const {
  if (isOrderedAsText(a) && isOrderedAsText(b))
    return compareNoCase(trimmed(a.deref().bstr()), trimmed(b.deref().bstr())) < 0;
  // NULL and EMPTY (also by reference) sort first and equal each other.
  const Variant& da = a.deref();
  const Variant& db = b.deref();
  if (db.isEmptyOrNull()) return false;
  if (da.isEmptyOrNull()) return true;
  // Dates and doubles against each other, and 32-bit integers, order as their numbers do:
  // varCmp's general comparison gives the same answer (infinities included), not-a-number
  // excepted, which it places below every number. A dictionary of time stamps compares dates
  // at every step down its tree.
  const auto isDouble = [](VarType vt) { return vt == VT_DATE || vt == VT_R8; };
  if (isDouble(da.vt()) && isDouble(db.vt())) {
    const double x = da.vt() == VT_DATE ? da.date() : da.r8();
    const double y = db.vt() == VT_DATE ? db.date() : db.r8();
    if (!std::isnan(x) && !std::isnan(y)) return x < y;
  } else if (da.vt() == VT_I4 && db.vt() == VT_I4) {
    return da.i4() < db.i4();
  }
  return varCmp(a, b, LOCALE_USER_DEFAULT, NORM_IGNORECASE) == VARCMP_LT;
}

bool variantEquivalent(const Variant& a, const Variant& b) {
  const variant_compare less;
  return !less(a, b) && !less(b, a);
}

bool vector_comparer::operator()(const std::vector<Variant>& r,
                                 const std::vector<Variant>& s) const {
  const variant_compare less;
  // Rows of one set have one length; should two lengths ever meet, the shorter row orders
  // first after the common positions rather than reading past its end.
  const std::size_t n = std::min(r.size(), s.size());
  for (std::size_t i = 0; i < n; ++i) {
    if (less(r[i], s[i])) return true;
    if (less(s[i], r[i])) return false;
  }
  return r.size() < s.size();
}

}  // namespace orvane
