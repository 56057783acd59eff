// The schema components of the built-in model types ("Scripts/*.wsc" in the built-in model
// types folder) installed in the models folder, where the families' documents name them: each
// one missing there is copied in; one that is there, whatever its content, is the user's and is
// never replaced.
//
// A copy is saved atomically without replacing (platform/win32/atomic_save.h), so a crash at any
// step leaves the component missing (installed at the next start) or whole, never torn; the
// temporary files of installs that are not going on any more (their saves' lock rule, as for
// every file of work in progress) are removed first.
//
// Thread-safe; processes installing at once each end with the component whole.
#pragma once

#include <string>
#include <vector>

namespace orvane {

// Installs the components of builtinFolder's "Scripts" folder in modelsFolder (created when
// missing); nothing when that folder is missing. Returns a text per component that could not be installed, naming it and the
// reason; nothing throws.
std::vector<std::wstring> installBuiltinSchemas(const std::wstring& builtinFolder, const std::wstring& modelsFolder);

}  // namespace orvane
