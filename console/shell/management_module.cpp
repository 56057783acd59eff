/*
 * Registers and unregisters the snap-in's COM server and exports the DLL entry points. The class
 * table is a function-local static built on first use, and it serves class objects and the unload
 * check. Registration writes the type library, the console's snap-in key, the snap-in class and
 * the About class; unregistration removes the same four. Each registry pass runs inside
 * registryWork, which turns exceptions into HRESULTs so nothing escapes the noexcept functions.
 */
#include "console/shell/management_module.h"

#include "console/shell/snapin.h"
#include "platform/com/class_registration.h"
#include "platform/com/com_hresult.h"
#include "platform/com/module_exports.h"

namespace orvane {
namespace {

const ClassRegistration kSnapInRegistration{CLSID_MMCSnapIn, kSnapInProgId, kSnapInDescription, 1, L"Apartment",
                                            kManagementTypeLibrary};
constexpr const wchar_t* kAboutProgId = L"MMCSnapInAbout.1";

// The snap-in's key under kSnapInsKey, named by the class's GUID text.
std::wstring snapInKeyName() { return std::wstring(kSnapInsKey) + L"\\" + guidText(CLSID_MMCSnapIn); }

void registerAbout(const Registry& registry, const std::wstring& modulePath) {
  const RegistryKey classes = registry.root(RootKey::ClassesRoot);
  const RegistryKey progId = classes.createKey(kAboutProgId);
  progId.setString(L"", kSnapInAboutDescription);
  progId.createKey(L"CLSID").setString(L"", kSnapInAboutClassText);
  progId.createKey(L"CurVer").setString(L"", kAboutProgId);
  const std::wstring clsidKey = L"CLSID\\" + guidText(CLSID_MMCSnapInAbout);
  // The CLSID key is deleted before it is rebuilt, so values or subkeys from an earlier
  // registration do not survive.
  classes.deleteKey(clsidKey);
  const RegistryKey key = classes.createKey(clsidKey);
  key.setString(L"", kSnapInAboutDescription);
  key.createKey(L"ProgID").setString(L"", kAboutProgId);
  key.createKey(L"VersionIndependentProgID").setString(L"", kAboutProgId);
  key.createKey(L"Programmable");
  const RegistryKey server = key.createKey(L"InprocServer32");
  server.setString(L"", modulePath);
  server.setString(L"ThreadingModel", L"Both");
}

void unregisterAbout(const Registry& registry) {
  const RegistryKey classes = registry.root(RootKey::ClassesRoot);
  classes.deleteKey(L"CLSID\\" + guidText(CLSID_MMCSnapInAbout));
  classes.deleteKey(kAboutProgId);
}

void registerSnapInKey(const Registry& registry) {
  const RegistryKey machine = registry.root(RootKey::LocalMachine);
  // This uses the same delete-then-create as the About class, so the key ends up with only the
  // values written here.
  machine.deleteKey(snapInKeyName());
  const RegistryKey key = machine.createKey(snapInKeyName());
  key.setString(L"", L"MMCSnapIn");
  key.setString(L"NameString", kProductName);
  key.setString(L"About", kSnapInAboutClassText);
  key.createKey(L"StandAlone");
}

// bad_alloc maps to E_OUTOFMEMORY and any other exception to SELFREG_E_CLASS; work that returns
// normally gives S_OK.
template <class F>
HRESULT registryWork(F&& work) noexcept {
  try {
    work();
    return S_OK;
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  } catch (...) {
    return SELFREG_E_CLASS;
  }
}

}  // namespace

ComModule& managementModule() {
  static ComModule module(
      {
          {kSnapInRegistration, creatorOf<MMCSnapIn>()},
          {{CLSID_MMCSnapInAbout, kSnapInAboutProgId, kSnapInAboutDescription, 1, L"Both"},
           creatorOf<MMCSnapInAbout>()},
      },
      kManagementTypeLibrary);
  return module;
}

HRESULT registerManagementModule(const std::wstring& modulePath, const Registry& registry) noexcept {
  return registryWork([&] {
    registerTypeLibrary(registry, kManagementTypeLibrary, L"1.0", kManagementTypeLibraryName, modulePath);
    registerSnapInKey(registry);
    registerClass(registry, kSnapInRegistration, modulePath);
    registerAbout(registry, modulePath);
  });
}

HRESULT unregisterManagementModule(const Registry& registry) noexcept {
  return registryWork([&] {
    unregisterTypeLibrary(registry, kManagementTypeLibrary, L"1.0");
    registry.root(RootKey::LocalMachine).deleteKey(snapInKeyName());
    unregisterClass(registry, kSnapInRegistration);
    unregisterAbout(registry);
  });
}

}  // namespace orvane

extern "C" ORVANE_EXPORT orvane::HRESULT DllGetClassObject(const orvane::Guid& clsid, const orvane::Guid& iid,
                                                           orvane::ClassFactory** out) {
  return orvane::managementModule().getClassObject(clsid, iid, out);
}

extern "C" ORVANE_EXPORT orvane::HRESULT DllCanUnloadNow() { return orvane::managementModule().canUnloadNow(); }

extern "C" ORVANE_EXPORT orvane::HRESULT DllRegisterServer() {
  // The catch covers modulePath, which runs outside the noexcept registration; it is given this
  // exported function's address so it can find the module holding this code, and any exception
  // gives E_FAIL.
  try {
    return orvane::registerManagementModule(
        orvane::modulePath(reinterpret_cast<const void*>(&DllRegisterServer)));
  } catch (...) {
    return orvane::E_FAIL;
  }
}

extern "C" ORVANE_EXPORT orvane::HRESULT DllUnregisterServer() { return orvane::unregisterManagementModule(); }
