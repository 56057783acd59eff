/*
 * Computes the console's folders from a per-user registry value or XDG environment variables,
 * falling back to paths under HOME.
 */
#include "console/shell/settings_paths.h"

#include <cstdlib>

#include "platform/oleaut/utf8.h"
#include "platform/registry/registry.h"
#include "platform/win32/path.h"

namespace orvane {
namespace {

std::wstring xdgFolder(const char* variable, const wchar_t* homeFallback) {
  const char* value = std::getenv(variable);
  // An empty variable counts as unset; with XDG_DATA_HOME unset and HOME=/home/u the data base is
  // /home/u/.local/share, and without HOME it is under /tmp.
  if (value && *value) return fromUtf8(value);
  const char* home = std::getenv("HOME");
  return joinPath(fromUtf8(home ? home : "/tmp"), homeFallback);
}

}  // namespace

std::wstring modelsFolder() {
  try {
    Registry registry;
    if (auto key = registry.root(RootKey::CurrentUser).openKey(kOrvaneUserKey)) {
      std::wstring folder = key->getString(L"ModelsFolder");
      if (!folder.empty()) return folder;
    }
  } catch (const std::exception&) {
    // An unreadable registry file gives the default folder, as a missing value does.
  }
  return joinPath(joinPath(xdgFolder("XDG_DATA_HOME", L".local/share"), L"orvane"), L"Models");
}

std::wstring userConfigFolder() {
  return joinPath(xdgFolder("XDG_CONFIG_HOME", L".config"), L"orvane");
}

}  // namespace orvane
