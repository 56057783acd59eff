// orvane-regsvr MODULE [/u]: registers (or with /u unregisters) the classes of a module by
// running its DllRegisterServer (DllUnregisterServer) against the registry file of the
// environment ($ORVANE_REGISTRY, else the user's; see platform/registry/registry.h).
//
// Exit codes: 0 done, 1 bad arguments, 2 the registry file cannot be read (the file and what
// to do are printed), 3 the module cannot be loaded, 4 it lacks the entry point, 5 the entry
// point failed (its HRESULT is printed).
//
// Registering prints a warning for every class that the registry named another module for
// before: a second build or clone of a module takes the classes over, and the user should know
// which copy the console now loads.
#include <dlfcn.h>

#include <cstdio>
#include <map>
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

// The module path of every class: the default value of CLSID\{clsid}\InprocServer32. Reading it
// also proves the registry file readable, before the module writes anything.
std::map<std::wstring, std::wstring> registeredServers(const orvane::Registry& registry) {
  std::map<std::wstring, std::wstring> servers;
  const auto classes = registry.root(orvane::RootKey::ClassesRoot).openKey(L"CLSID");
  if (!classes) return servers;
  for (const std::wstring& clsid : classes->subkeyNames())
    if (const auto server = classes->openKey(clsid + L"\\InprocServer32")) servers[clsid] = server->getString(L"");
  return servers;
}

void reportTakenOver(const std::map<std::wstring, std::wstring>& before,
                     const std::map<std::wstring, std::wstring>& after) {
  for (const auto& [clsid, path] : after) {
    const auto earlier = before.find(clsid);
    if (earlier == before.end() || earlier->second.empty() || earlier->second == path) continue;
    std::fprintf(stderr, "orvane-regsvr: warning: class %s was registered for %s; it now loads %s\n",
                 orvane::toUtf8(clsid).c_str(), orvane::toUtf8(earlier->second).c_str(), orvane::toUtf8(path).c_str());
  }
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
  std::map<std::wstring, std::wstring> before;
  try {
    const orvane::Registry file;
    registry = orvane::toUtf8(file.path());
    before = registeredServers(file);
  } catch (const std::exception& e) {
    std::fprintf(stderr,
                 "orvane-regsvr: the registry file %s cannot be used: %s\n"
                 "  Repair the file, or move it aside to start with an empty registry (then register every\n"
                 "  module again), or set ORVANE_REGISTRY to another registry file.\n",
                 registry.empty() ? "(none)" : registry.c_str(), e.what());
    return 2;
  }
  const orvane::HRESULT hr = entry();
  if (orvane::FAILED(hr)) {
    std::fprintf(stderr, "orvane-regsvr: %s in %s failed with %s (registry %s)\n", entryName, path.c_str(),
                 orvane::hresultText(hr).c_str(), registry.c_str());
    return 5;
  }
  if (!unregister) {
    try {
      reportTakenOver(before, registeredServers(orvane::Registry()));
    } catch (const std::exception& e) {
      std::fprintf(stderr, "orvane-regsvr: the registry file %s cannot be read back: %s\n", registry.c_str(), e.what());
    }
  }
  std::printf("%s in %s succeeded (registry %s)\n", entryName, path.c_str(), registry.c_str());
  return 0;
}
