// The folders the console keeps its files in.
//
// modelsFolder: the registry value "ModelsFolder" under HKEY_CURRENT_USER
// "Software\Tarrowind, Inc.\Orvane" when it is a non-empty text, else $XDG_DATA_HOME/orvane/Models
// (~/.local/share/orvane/Models): the program's own folder is read-only here. Read anew at
// every call. userConfigFolder: $XDG_CONFIG_HOME/orvane (~/.config/orvane), where the writable
// settings files live (mailsettings.ini). Neither fails nor checks that the folder exists.
#pragma once

#include <string>

namespace orvane {

inline constexpr const wchar_t* kOrvaneUserKey = L"Software\\Tarrowind, Inc.\\Orvane";

std::wstring modelsFolder();
std::wstring userConfigFolder();

}  // namespace orvane
