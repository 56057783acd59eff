// ComError: the exception of every failed automation, database or conversion call.
//
// It carries what a COM error object carries: the HRESULT callers test, a description for
// the user and the source that raised it ("Variant Conversion Library" for conversions).
// It derives from std::runtime_error so code that only reports failures can catch one type;
// what() is the description in UTF-8 (or the HRESULT in hex when there is none).
#pragma once

#include <stdexcept>
#include <string>

#include "platform/oleaut/hresult.h"

namespace orvane {

class ComError : public std::runtime_error {
 public:
  explicit ComError(HRESULT hr, std::wstring description = {}, std::wstring source = {});

  HRESULT hr() const noexcept { return hr_; }
  const std::wstring& description() const noexcept { return description_; }
  const std::wstring& source() const noexcept { return source_; }

 private:
  HRESULT hr_;
  std::wstring description_;
  std::wstring source_;
};

// Source name of the errors raised by value conversions.
inline constexpr const wchar_t* kConversionErrorSource = L"Variant Conversion Library";

// Throws ComError(hr) when hr is a failure code; returns hr otherwise.
HRESULT checkHr(HRESULT hr, const std::wstring& description = {}, const std::wstring& source = {});

// "0x80020005": the HRESULT as eight hex digits.
std::string hresultText(HRESULT hr);

}  // namespace orvane
