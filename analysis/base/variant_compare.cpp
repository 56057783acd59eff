#include "analysis/base/variant_compare.h"

#include <algorithm>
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
