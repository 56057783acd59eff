// The modules the registry file names for the system's classes, checked before the console
// starts. The registry names each module by absolute path (the InprocServer32 value of its
// class ids under HKEY_CLASSES_ROOT\CLSID), so moving or deleting the folder the modules were
// built in leaves registrations that point nowhere; the user is told which, and how to mend it.
//
// Reads the registry file only; thread-safe.
#pragma once

#include <string>
#include <vector>

#include "platform/registry/registry.h"

namespace orvane {

// Paths of registered modules that do not exist, each once, in class id order. A class without
// a module path is no concern here (creating it says so).
std::vector<std::wstring> missingRegisteredModules(const Registry& registry);

// The text for the user naming every missing module and saying to run scripts/run again, which
// builds and registers the modules where the clone now is; "" for an empty list.
std::wstring missingModulesMessage(const std::vector<std::wstring>& paths);

}  // namespace orvane
