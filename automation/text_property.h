// Text properties of the automation objects: a name that may be the null text (never set) and
// the null text read as the empty name. Stateless.
#pragma once

#include <optional>
#include <string>

#include "platform/oleaut/conversion.h"
#include "platform/oleaut/variant.h"

namespace orvane {

// The stored text, or the null text when none was set.
inline Variant textOrNull(const std::optional<std::wstring>& text) {
  return text ? Variant(*text) : Variant::nullText();
}

// The value as text; the null text gives nothing. Conversion failures throw ComError.
inline std::optional<std::wstring> optionalTextOf(const Variant& value) {
  if (value.deref().isNullText()) return std::nullopt;
  return toText(value);
}

// The value as a name; the null text gives the empty name.
inline std::wstring nameOf(const Variant& value) { return optionalTextOf(value).value_or(L""); }

}  // namespace orvane
