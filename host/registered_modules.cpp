/*
 * Finds classes under CLSID in the classes root whose InprocServer32 default value names a file
 * that is gone, and writes the user's message listing those paths.
 */
#include "host/registered_modules.h"

#include <algorithm>

#include "platform/win32/file_ops.h"

namespace orvane {

std::vector<std::wstring> missingRegisteredModules(const Registry& registry) {
  std::vector<std::wstring> missing;
  const auto classes = registry.root(RootKey::ClassesRoot).openKey(L"CLSID");
  if (!classes) return missing;
  for (const std::wstring& clsid : classes->subkeyNames()) {
    const auto server = classes->openKey(clsid + L"\\InprocServer32");
    const std::wstring path = server ? server->getString(L"") : std::wstring();
    // A class with no InprocServer32 key, an empty value or an existing file is skipped.
    if (path.empty() || fileExists(path)) continue;
    // Several classes can share one module; this search keeps each path once, in first-seen order.
    if (std::find(missing.begin(), missing.end(), path) == missing.end()) missing.push_back(path);
  }
  return missing;
}

std::wstring missingModulesMessage(const std::vector<std::wstring>& paths) {
  // An empty list gives an empty string, not a header with no paths.
  if (paths.empty()) return {};
  std::wstring text = paths.size() == 1 ? L"An Orvane module is registered but no longer exists:\n"
                                        : L"Orvane modules are registered but no longer exist:\n";
  for (const std::wstring& path : paths) text += L"  " + path + L"\n";
  text += L"\nThe folder they were built in was moved or deleted. Run scripts/run again from the "
          L"Orvane folder: it builds the modules and registers them where they now are.";
  return text;
}

}  // namespace orvane
