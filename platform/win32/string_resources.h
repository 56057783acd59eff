// String resources: the texts of the modules by numeric id (LoadString's stand-in), and the
// "%1"-style message templates they hold.
//
// A module registers its string table for as long as it is loaded; a lookup searches the
// registered tables in registration order, and an empty text counts as missing. Tables are
// static data of the module (the StringResource array must outlive its registration).
//
// Failures: a missing id throws std::runtime_error "The string resource <id> is missing".
// Thread-safe: registrations and lookups may come from any thread.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/oleaut/com_error.h"
#include "platform/oleaut/variant.h"

namespace orvane {

struct StringResource {
  std::uint32_t id;
  const wchar_t* text;
};

class StringTableRegistration {
 public:
  explicit StringTableRegistration(std::span<const StringResource> table);
  ~StringTableRegistration();
  StringTableRegistration(const StringTableRegistration&) = delete;
  StringTableRegistration& operator=(const StringTableRegistration&) = delete;

 private:
  std::span<const StringResource> table_;
};

std::wstring loadResourceString(std::uint32_t id);

// Fills a message template: %1 to %99 take the inserts (a "!...!" format after the number is
// read and the insert written as text), %% gives %, %n a line break (CR LF), %0 ends the text
// without one, and % before any other character gives that character. A template that names a
// missing insert, or ends in a lone %, is rejected: the result is empty.
std::wstring formatMessage(std::wstring_view messageTemplate, const std::vector<std::wstring>& inserts);

// The string resource used as a template for formatMessage.
std::wstring formatResourceString(std::uint32_t id, const std::vector<std::wstring>& inserts);

// VT_ARRAY | VT_BSTR of the texts of the ids, in order (EMPTY for no id).
Variant resourceStringArray(std::initializer_list<std::uint32_t> ids);

// The error's description; when it has none, the text of fallbackId, " HRESULT=" and the code
// as a signed decimal number (E_FAIL: -2147467259).
std::wstring comErrorText(const ComError& error, std::uint32_t fallbackId);

}  // namespace orvane
