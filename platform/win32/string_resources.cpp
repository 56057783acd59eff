/*
 * Keeps a process-wide, mutex-guarded list of string tables that registration objects add and
 * remove, looks ids up in it, and fills %-style templates. loadResourceString feeds
 * formatResourceString, resourceStringArray and the fallback of comErrorText, so a missing id
 * throws from each of them.
 */
#include "platform/win32/string_resources.h"

#include <algorithm>
#include <mutex>
#include <stdexcept>

#include "platform/oleaut/variant_arrays.h"

namespace orvane {

namespace {

struct Tables {
  std::mutex mutex;
  // Spans in registration order; lookups scan them front to back, so an earlier table wins for an
  // id both hold.
  std::vector<std::span<const StringResource>> registered;
};

Tables& tables() {
  static Tables instance;
  return instance;
}

}  // namespace

StringTableRegistration::StringTableRegistration(std::span<const StringResource> table) : table_(table) {
  auto& t = tables();
  std::lock_guard lock(t.mutex);
  t.registered.push_back(table_);
}

StringTableRegistration::~StringTableRegistration() {
  auto& t = tables();
  std::lock_guard lock(t.mutex);
  // Matches by address and size; when the same table is registered twice, each destruction removes
  // one entry.
  auto found = std::find_if(t.registered.begin(), t.registered.end(), [&](const auto& table) {
    return table.data() == table_.data() && table.size() == table_.size();
  });
  if (found != t.registered.end()) t.registered.erase(found);
}

std::wstring loadResourceString(std::uint32_t id) {
  auto& t = tables();
  std::lock_guard lock(t.mutex);
  for (const auto& table : t.registered) {
    for (const auto& entry : table) {
      // An entry with a null or empty text is passed over, so a later table's text for that id can
      // still be found.
      if (entry.id == id && entry.text && *entry.text) return entry.text;
    }
  }
  throw std::runtime_error("The string resource " + std::to_string(id) + " is missing");
}

std::wstring formatMessage(std::wstring_view text, const std::vector<std::wstring>& inserts) {
  std::wstring out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != L'%') {
      out += text[i];
      continue;
    }
    if (++i == text.size()) return {};
    const wchar_t c = text[i];
    if (c == L'0') return out;
    if (c == L'n') {
      out += L"\r\n";
    } else if (c >= L'1' && c <= L'9') {
      std::size_t number = c - L'0';
      // At most two digits are read: "%123" is insert 12 followed by the text "3".
      if (i + 1 < text.size() && text[i + 1] >= L'0' && text[i + 1] <= L'9') number = number * 10 + (text[++i] - L'0');
      if (i + 1 < text.size() && text[i + 1] == L'!') {
        // Example: "%1!d! items" with {"5"} skips to the closing '!' and gives "5 items"; the
        // format itself is not applied.
        const std::size_t close = text.find(L'!', i + 2);
        if (close == std::wstring_view::npos) return {};
        i = close;
      }
      if (number > inserts.size()) return {};
      out += inserts[number - 1];
    } else {
      out += c;  // %%, %., %! and the like
    }
  }
  return out;
}

std::wstring formatResourceString(std::uint32_t id, const std::vector<std::wstring>& inserts) {
  return formatMessage(loadResourceString(id), inserts);
}

Variant resourceStringArray(std::initializer_list<std::uint32_t> ids) {
  std::vector<std::wstring> texts;
  for (std::uint32_t id : ids) texts.push_back(loadResourceString(id));
  return makeBstrArray(texts);
}

std::wstring comErrorText(const ComError& error, std::uint32_t fallbackId) {
  if (!error.description().empty()) return error.description();
  return loadResourceString(fallbackId) + L" HRESULT=" + std::to_wstring(error.hr());
}

}  // namespace orvane
