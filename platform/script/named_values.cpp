/*
 * Linear-scan lookup and update over a NamedValueList with names compared ignoring case. The first
 * match wins for both reads and writes, so any later duplicate is never read or changed.
 */
#include "platform/script/named_values.h"

#include "platform/oleaut/text_case.h"

namespace orvane {

int compareNoCase(const std::wstring& a, const std::wstring& b) noexcept { return compareTextNoCase(a, b); }

Variant getNamedValue(const NamedValueList& list, const std::wstring& name, const Variant& fallback) {
  for (const auto& [key, value] : list.entries)
    if (compareNoCase(key, name) == 0) return value;
  return fallback;
}

void setNamedValue(NamedValueList& list, const std::wstring& name, const Variant& value) {
  for (auto& [key, existing] : list.entries)
    if (compareNoCase(key, name) == 0) {
      existing = value;
      return;
    }
  // The name is stored as given; a later lookup in any case finds it.
  list.entries.emplace_back(name, value);
}

}  // namespace orvane
