// Bstr: an automation text outside a Variant, which can be the null text as well as "" (the
// automation interfaces tell a property that was never set from one set to nothing).
//
// Converting to a Variant gives VT_BSTR, the null text included; converting from a Variant
// takes a VT_BSTR as it is (following a by-reference value) and throws ComError
// DISP_E_TYPEMISMATCH for any other type: conversions of other types belong to conversion.h.
//
// Value type; the text is immutable once made. Not thread-safe, like Variant.
#pragma once

#include <string>
#include <string_view>
#include <utility>

#include "platform/oleaut/safe_array.h"
#include "platform/oleaut/variant.h"

namespace orvane {

class Bstr {
 public:
  // The null text.
  Bstr() = default;
  Bstr(std::wstring text) : text_(std::move(text)), null_(false) {}
  // A null pointer gives the null text.
  Bstr(const wchar_t* text) : text_(text ? text : L""), null_(text == nullptr) {}

  static Bstr fromVariant(const Variant& value);

  bool isNull() const noexcept { return null_; }
  // The text; the null text reads as "".
  const std::wstring& text() const noexcept { return text_; }
  std::size_t length() const noexcept { return text_.size(); }

  Variant toVariant() const { return null_ ? Variant::nullText() : Variant(text_); }

  // Equal when both are null or both hold the same text (null and "" differ).
  friend bool operator==(const Bstr&, const Bstr&) = default;

 private:
  std::wstring text_;
  bool null_ = true;
};

}  // namespace orvane
