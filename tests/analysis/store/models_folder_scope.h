// Points the process's models folder (its registry value, in a registry of the test's own) at
// a folder for the object's lifetime: the code that keeps its files inside the models folder
// takes that folder.
#pragma once

#include <string>

#include "tests/platform/com/registry_scope.h"

namespace orvane::testing {

class ModelsFolderScope {
 public:
  explicit ModelsFolderScope(const std::wstring& folder) {
    registry_.registry().root(RootKey::CurrentUser).createKey(kOrvaneKey).setString(L"ModelsFolder", folder);
  }

  static constexpr const wchar_t* kOrvaneKey = L"Software\\Tarrowind, Inc.\\Orvane";

 private:
  RegistryScope registry_;
};

}  // namespace orvane::testing
