// Test support: a temporary registry file that the process's registry calls use
// ($ORVANE_REGISTRY) for the life of the object, and a flat listing of a registry tree that
// tests compare against the exact keys and values they expect.
#pragma once

#include <stdlib.h>

#include <optional>
#include <set>
#include <string>

#include "platform/registry/registry.h"
#include "platform/oleaut/utf8.h"
#include "tests/platform/win32/scratch_folder.h"

namespace orvane::testing {

class RegistryScope {
 public:
  RegistryScope() {
    if (const char* old = ::getenv("ORVANE_REGISTRY")) previous_ = old;
    ::setenv("ORVANE_REGISTRY", toUtf8(file()).c_str(), 1);
  }
  ~RegistryScope() {
    if (previous_) ::setenv("ORVANE_REGISTRY", previous_->c_str(), 1);
    else ::unsetenv("ORVANE_REGISTRY");
  }
  RegistryScope(const RegistryScope&) = delete;
  RegistryScope& operator=(const RegistryScope&) = delete;

  std::wstring file() const { return folder_.wide("registry.ini"); }
  Registry registry() const { return Registry(file()); }
  const ScratchFolder& folder() const { return folder_; }

 private:
  ScratchFolder folder_;
  std::optional<std::string> previous_;
};

// Every key below key as "path" and every value as "path|name=text" ("path|=text" for the
// default value), paths relative to key, in order.
inline void listKeys(const RegistryKey& key, const std::wstring& prefix, std::set<std::wstring>& out) {
  for (const auto& name : key.valueNames()) {
    const auto value = key.queryValue(name);
    std::wstring text = value->type == RegistryValue::Type::String ? value->text : std::to_wstring(value->number);
    out.insert(prefix + L"|" + name + L"=" + text);
  }
  for (const auto& name : key.subkeyNames()) {
    const std::wstring path = prefix.empty() ? name : prefix + L"\\" + name;
    out.insert(path);
    listKeys(*key.openKey(name), path, out);
  }
}

inline std::set<std::wstring> listKeys(const RegistryKey& key) {
  std::set<std::wstring> out;
  listKeys(key, L"", out);
  return out;
}

}  // namespace orvane::testing
