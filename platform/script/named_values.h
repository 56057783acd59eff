// Named values: the ordered (name, value) lists in which the configuration pages and the model
// family configuration keep a script object's settings.
//
// Names compare ignoring case (case-folded code points) and the first matching entry counts.
// Lookups never fail. Plain values; no thread rules beyond those of Variant.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "platform/oleaut/conversion.h"
#include "platform/oleaut/variant.h"

namespace orvane {

struct NamedValueList {
  std::vector<std::pair<std::wstring, Variant>> entries;  // in order
  friend bool operator==(const NamedValueList&, const NamedValueList&) = default;
};

// A copy of the value of the first entry named name, or a copy of fallback.
Variant getNamedValue(const NamedValueList& list, const std::wstring& name, const Variant& fallback);
// Assigns the value to the first entry named name; appends (name, value) when there is none.
void setNamedValue(NamedValueList& list, const std::wstring& name, const Variant& value);

// Case-insensitive comparison of two automation strings: < 0, 0 or > 0 (a null text reads as "").
int compareNoCase(const std::wstring& a, const std::wstring& b) noexcept;

// With at least two entries in the ordered map (of NamedValueList values), copies the first
// entry's "knownServicePorts" (default EMPTY) and its "impl__isUsed" (default 0, as a 16-bit
// integer: a value that does not convert throws ComError) into the second entry. With fewer
// entries nothing changes.
template <class OrderedMap>
void syncKnownServicePorts(OrderedMap& map) {
  if (map.size() < 2) return;
  auto first = map.begin();
  auto second = std::next(first);
  const NamedValueList& from = first->second;
  const Variant ports = getNamedValue(from, L"knownServicePorts", Variant());
  const Variant used = changeType(getNamedValue(from, L"impl__isUsed", Variant(std::int16_t{0})), VT_I2);
  setNamedValue(second->second, L"knownServicePorts", ports);
  setNamedValue(second->second, L"impl__isUsed", used);
}

}  // namespace orvane
