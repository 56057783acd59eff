// The folders the model store keeps its files in:
//
//   models folder          every model family; the registry value ModelsFolder under
//                          HKEY_CURRENT_USER "Software\Tarrowind, Inc.\Orvane", else
//                          $XDG_DATA_HOME/orvane/Models (~/.local/share/orvane/Models)
//   built-in model types   read-only data beside the modules: "BuiltinModelTypes" in the
//                          folder of the library holding this code, else
//                          <that folder>/../share/orvane/BuiltinModelTypes (an installation)
//   settings folder        per-user writable settings (mailsettings.ini, the credentials
//                          file): $XDG_CONFIG_HOME/orvane (~/.config/orvane)
//
// Every call reads the registry and the environment afresh (a changed value counts from the
// next call on). None of them fails: a missing key, a value that is not a usable string, or
// an unreadable registry file gives the default. Whether the folders exist is not checked.
// Thread-safe.
#pragma once

#include <string>

namespace orvane {

// Values longer than this many characters count as missing.
constexpr std::size_t kMaxModelsFolderLength = 519;

std::wstring getModelsFolder();
// Whether path is the models folder or lies inside it, judged by its own components
// (platform/win32/path_below_folder.h): the links and mount points an administrator placed in
// the tree (a model's folder on another disk) are followed as the tree's own; a path holding
// "..", a relative or empty one, or one that reaches the models folder only through a link from
// outside is not inside. Folders that scripts and documents name are used only there.
bool isInModelsFolder(const std::wstring& path);
std::wstring getBuiltinModelTypesFolder();
std::wstring getSettingsFolder();
// getSettingsFolder() joined with "credentials.ini".
std::wstring getCredentialsFilePath();
// Creates the settings folder when missing, for the owner only (0700, whatever the umask: it
// holds the credentials file), and every missing folder above it. Throws std::runtime_error
// "Cannot create the folder '<path>': <system text>" when it cannot be created.
void createSettingsFolder();

}  // namespace orvane
