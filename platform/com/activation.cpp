/*
 * Creates COM-style objects from a ProgID or a class id. A single process-wide table holds the
 * class factories registered through ClassObjectRegistration, with their folded ProgIDs, behind
 * one mutex. Both clsidFromProgId and getClassObject look in that table first and fall back to
 * HKEY_CLASSES_ROOT. For a registered module, the entry point is loaded once and cached by its
 * path. createInstance chains the two lookups and then calls the factory.
 */
#include "platform/com/activation.h"

#include <dlfcn.h>

#include <map>
#include <mutex>
#include <unordered_map>

#include "platform/com/com_hresult.h"
#include "platform/com/module_exports.h"
#include "platform/oleaut/text_case.h"
#include "platform/oleaut/utf8.h"
#include "platform/registry/registry.h"

namespace orvane {

namespace {

// One mutex guards both maps. The ProgID keys are stored folded, so lookups do not depend on
// letter case.
struct InProcessClasses {
  std::mutex mutex;
  std::unordered_map<Guid, ComPtr<ClassFactory>> factories;
  std::unordered_map<std::wstring, Guid> progIds;  // folded
};

InProcessClasses& inProcess() {
  static InProcessClasses classes;
  return classes;
}

// Modules stay loaded for the life of the process: objects and class objects of a module may
// outlive any one caller, and unloading code that still has live objects would crash.
DllGetClassObjectFunction* entryPointOf(const std::wstring& modulePath) {
  // The lock is held across dlopen, so two threads asking for the same path load it only once.
  static std::mutex mutex;
  static std::map<std::wstring, DllGetClassObjectFunction*> loaded;
  std::lock_guard lock(mutex);
  // The cache is keyed by the path text exactly as the registry gives it.
  if (auto found = loaded.find(modulePath); found != loaded.end()) return found->second;
  void* handle = ::dlopen(toUtf8(modulePath).c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    const char* error = ::dlerror();
    throw ComError(CO_E_DLLNOTFOUND, L"Cannot load " + modulePath + L": " + fromUtf8(error ? error : ""));
  }
  auto* entry = reinterpret_cast<DllGetClassObjectFunction*>(::dlsym(handle, "DllGetClassObject"));
  // On failure the handle is closed and nothing is cached, so a later call tries the load again.
  if (!entry) {
    ::dlclose(handle);
    throw ComError(CO_E_ERRORINDLL, modulePath + L" has no DllGetClassObject");
  }
  loaded.emplace(modulePath, entry);
  return entry;
}

}  // namespace

Guid clsidFromProgId(std::wstring_view progId) {
  // Text that parses as a GUID is taken as the class id directly, without any lookup.
  if (auto clsid = parseGuid(progId)) return *clsid;
  {
    auto& classes = inProcess();
    std::lock_guard lock(classes.mutex);
    if (auto found = classes.progIds.find(foldCase(progId)); found != classes.progIds.end())
      return found->second;
  }
  // The in-process lock is released by this point, so registry reads never run under it.
  const RegistryKey root = Registry().root(RootKey::ClassesRoot);
  std::wstring name(progId);
  // A CurVer chain longer than a few steps is a loop in a damaged registry.
  for (int step = 0; step < 4 && !name.empty(); ++step) {
    const auto key = root.openKey(name);
    if (!key) break;
    if (const auto clsidKey = key->openKey(L"CLSID"))
      if (auto clsid = parseGuid(clsidKey->getString(L""))) return *clsid;
    const auto current = key->openKey(L"CurVer");
    name = current ? current->getString(L"") : std::wstring();
  }
  throw ComError(CO_E_CLASSSTRING, L"Invalid class string: " + std::wstring(progId));
}

ComPtr<ClassFactory> getClassObject(const Guid& clsid) {
  {
    auto& classes = inProcess();
    std::lock_guard lock(classes.mutex);
    if (auto found = classes.factories.find(clsid); found != classes.factories.end()) return found->second;
  }
  const auto server = Registry().root(RootKey::ClassesRoot).openKey(L"CLSID\\" + guidText(clsid) + L"\\InprocServer32");
  const std::wstring modulePath = server ? server->getString(L"") : std::wstring();
  if (modulePath.empty()) throw ComError(REGDB_E_CLASSNOTREG, L"Class not registered: " + guidText(clsid));
  // The module's code runs outside the in-process lock.
  DllGetClassObjectFunction* entry = entryPointOf(modulePath);
  ClassFactory* raw = nullptr;
  const HRESULT hr = entry(clsid, IID_IClassFactory, &raw);
  if (FAILED(hr) || !raw)
    throw ComError(FAILED(hr) ? hr : E_UNEXPECTED, modulePath + L" does not serve class " + guidText(clsid));
  ComPtr<ClassFactory> factory(raw);
  raw->release();  // the entry point handed over a reference of its own
  return factory;
}

ComPtr<Dispatch> createInstance(const Guid& clsid, const Guid& iid) {
  return getClassObject(clsid)->createInstance(iid);
}

ComPtr<Dispatch> createInstance(std::wstring_view progIdOrClsid, const Guid& iid) {
  return createInstance(clsidFromProgId(progIdOrClsid), iid);
}

// Registering a class id again replaces the earlier factory, and the same goes for the ProgID.
ClassObjectRegistration::ClassObjectRegistration(const Guid& clsid, ComPtr<ClassFactory> factory,
                                                 std::wstring progId)
    : clsid_(clsid), progId_(foldCase(progId)) {
  auto& classes = inProcess();
  std::lock_guard lock(classes.mutex);
  classes.factories[clsid] = std::move(factory);
  if (!progId_.empty()) classes.progIds[progId_] = clsid;
}

ClassObjectRegistration::~ClassObjectRegistration() {
  auto& classes = inProcess();
  std::lock_guard lock(classes.mutex);
  classes.factories.erase(clsid_);
  if (!progId_.empty()) classes.progIds.erase(progId_);
}

}  // namespace orvane
