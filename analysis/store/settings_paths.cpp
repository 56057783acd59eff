/*
 * Resolves the per-user folders the store uses, each recomputed on every call from the registry,
 * the environment or the module's location. The models folder comes from a current-user registry
 * string, else the XDG data home; the settings folder comes from the XDG config home; built-in
 * model types lie beside the module, else in an installed share layout. createSettingsFolder is
 * the only call that changes the disk.
 */
#include "analysis/store/settings_paths.h"

#include <cstdlib>
#include <exception>
#include <filesystem>

#include "platform/win32/path_utilities.h"
#include "platform/oleaut/utf8.h"
#include "platform/registry/registry.h"
#include "platform/win32/file_ops.h"
#include "platform/win32/module_path.h"
#include "platform/win32/path.h"
#include "platform/win32/path_below_folder.h"

namespace orvane {
namespace {

// An unset variable and one set to an empty value both give an empty string, so callers treat them
// alike.
std::wstring environment(const char* name) {
  const char* value = std::getenv(name);
  return value ? fromUtf8(value) : std::wstring();
}

// $<variable>, else $HOME joined with homeRelative; "" when neither is set.
std::wstring xdgFolder(const char* variable, const wchar_t* homeRelative) {
  std::wstring folder = environment(variable);
  if (!folder.empty()) return folder;
  const std::wstring home = environment("HOME");
  return home.empty() ? std::wstring() : joinPath(home, homeRelative);
}

// Empty for a missing key, a value longer than kMaxModelsFolderLength (520 characters or more), or
// any std::exception from the registry; getModelsFolder then falls back to the XDG path.
std::wstring registryModelsFolder() {
  try {
    const auto key = Registry().root(RootKey::CurrentUser).openKey(L"Software\\Tarrowind, Inc.\\Orvane");
    if (!key) return {};
    const std::wstring value = key->getString(L"ModelsFolder");
    return value.size() > kMaxModelsFolderLength ? std::wstring() : value;
  } catch (const std::exception&) {
    return {};  // an unreadable registry is no reason to lose the models folder
  }
}

}  // namespace

std::wstring getModelsFolder() {
  std::wstring folder = registryModelsFolder();
  if (!folder.empty()) return folder;
  return joinPath(xdgFolder("XDG_DATA_HOME", L".local/share"), L"orvane/Models");
}

bool isInModelsFolder(const std::wstring& path) {
  return pathBelowFolder(std::filesystem::path(toUtf8(path)), std::filesystem::path(toUtf8(getModelsFolder())))
      .has_value();
}

std::wstring getBuiltinModelTypesFolder() {
  // The address of this very function locates the module that holds it.
  const std::wstring moduleFolder = moduleDirectory(reinterpret_cast<const void*>(&getBuiltinModelTypesFolder));
  const std::wstring beside = joinPath(moduleFolder, L"BuiltinModelTypes");
  if (directoryExists(beside)) return beside;
  const std::wstring installed = joinPath(parentFolder(moduleFolder), L"share/orvane/BuiltinModelTypes");
  // When neither folder exists, the path beside the module is still returned, so callers get a
  // missing folder rather than an empty path.
  return directoryExists(installed) ? installed : beside;
}

std::wstring getSettingsFolder() { return joinPath(xdgFolder("XDG_CONFIG_HOME", L".config"), L"orvane"); }

std::wstring getCredentialsFilePath() { return joinPath(getSettingsFolder(), L"credentials.ini"); }

void createSettingsFolder() {
  const std::wstring folder = getSettingsFolder();
  if (directoryExists(folder)) return;
  const std::wstring parent = parentFolder(folder);
  // The folders above are made first, so the 0700 mode set by createDirectory lands on the
  // settings folder itself.
  if (!parent.empty()) createDirectoryTree(parent);
  createDirectory(folder, 0700);
}

}  // namespace orvane
