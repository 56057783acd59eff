// orvane-regsvr MODULE [/u]: registers (or with /u unregisters) the classes of a module by
// running its DllRegisterServer (DllUnregisterServer) against the registry file of the
// environment ($ORVANE_REGISTRY, else the user's; see platform/registry/registry.h).
//
// Exit codes: 0 done, 1 bad arguments, 3 the module cannot be loaded, 4 it lacks the entry
// point, 5 the entry point failed (its HRESULT is printed).
#include <dlfcn.h>

#include <cstdio>
#include <string>

#include "platform/com/module_exports.h"
#include "platform/oleaut/com_error.h"
#include "platform/oleaut/utf8.h"
#include "platform/registry/registry.h"

namespace {

int usage() {
  std::fprintf(stderr,
               "usage: orvane-regsvr MODULE [/u]\n"
               "  registers the classes of MODULE (a .so exporting DllRegisterServer) in the registry\n"
               "  file $ORVANE_REGISTRY (else the user's); /u unregisters them\n");
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  std::string module;
  bool unregister = false;
  // Options are whole words, so an absolute path ("/usr/lib/...") is never taken for one.
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "/u" || arg == "/U" || arg == "-u") {
      unregister = true;
    } else if (module.empty() && !arg.empty() && arg != "-h" && arg != "--help") {
      module = arg;
    } else {
      return usage();
    }
  }
  if (module.empty()) return usage();

  // Given as it stands: a name without '/' is searched for as the loader searches libraries;
  // the module registers the real path it was loaded from.
  const std::string& path = module;
  void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    const char* text = ::dlerror();
    std::fprintf(stderr, "orvane-regsvr: cannot load %s: %s\n", path.c_str(), text ? text : "unknown error");
    return 3;
  }
  const char* entryName = unregister ? "DllUnregisterServer" : "DllRegisterServer";
  auto* entry = reinterpret_cast<orvane::DllRegisterServerFunction*>(::dlsym(handle, entryName));
  if (!entry) {
    std::fprintf(stderr, "orvane-regsvr: %s has no entry point %s\n", path.c_str(), entryName);
    return 4;
  }
  std::string registry;
  try {
    registry = orvane::toUtf8(orvane::Registry::defaultPath());
  } catch (const std::exception& e) {
    std::fprintf(stderr, "orvane-regsvr: no registry file: %s\n", e.what());
    return 5;
  }
  const orvane::HRESULT hr = entry();
  if (orvane::FAILED(hr)) {
    std::fprintf(stderr, "orvane-regsvr: %s in %s failed with %s (registry %s)\n", entryName, path.c_str(),
                 orvane::hresultText(hr).c_str(), registry.c_str());
    return 5;
  }
  std::printf("%s in %s succeeded (registry %s)\n", entryName, path.c_str(), registry.c_str());
  return 0;
}
