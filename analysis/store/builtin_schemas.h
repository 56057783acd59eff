// The schema components of the built-in model types ("Scripts/*.wsc" in the built-in model
// types folder) installed in the models folder, where the families' documents name them: each
// one missing there is copied in; one that is there, whatever its content, is the user's and is
// never replaced.
//
// A copy is written under a hidden temporary name and renamed into place without replacing, so
// a crash at any step leaves the component missing (installed at the next start) or whole,
// never torn; temporaries of processes that died are removed first.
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
