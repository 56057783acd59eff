#include "controls/chart/dotfield_module.h"

#include "controls/chart/dotfield_view.h"
#include "controls/gui/control_registration.h"
#include "platform/com/com_hresult.h"
#include "platform/com/module_exports.h"

namespace orvane {
namespace {

std::vector<ClassEntry> classEntries() {
  return {{ClassRegistration{kDotfieldViewClass.clsid, kDotfieldViewClass.progId, kDotfieldViewClass.typeName},
           creatorOf<DotfieldView>()}};
}

std::wstring appIdKey() { return L"AppID\\" + guidText(kDotfieldAppId); }

}  // namespace

ComModule& dotfieldModule() {
  static ComModule module(classEntries(), kDotfieldTypeLibrary);
  return module;
}

HRESULT registerDotfieldModule(const std::wstring& modulePath, const Registry& registry) noexcept {
  HRESULT hr = failingAs(SELFREG_E_TYPELIB, [&] {
    registerTypeLibrary(registry, kDotfieldTypeLibrary, kDotfieldTypeLibraryName, modulePath);
    registry.root(RootKey::ClassesRoot).createKey(appIdKey()).setString(L"", kDotfieldAppName);
  });
  if (FAILED(hr)) return hr;
  hr = dotfieldModule().registerServer(modulePath, registry);
  if (FAILED(hr)) return hr;
  return failingAs(SELFREG_E_CLASS, [&] {
    registerControlKeys(registry, kDotfieldViewClass.clsid, modulePath, kDotfieldViewToolboxBitmap);
  });
}

HRESULT unregisterDotfieldModule(const Registry& registry) noexcept {
  const HRESULT hr = failingAs(SELFREG_E_TYPELIB, [&] {
    unregisterTypeLibrary(registry, kDotfieldTypeLibrary);
    registry.root(RootKey::ClassesRoot).deleteKey(appIdKey());
  });
  if (FAILED(hr)) return hr;
  return dotfieldModule().unregisterServer(registry);
}

}  // namespace orvane

extern "C" ORVANE_EXPORT orvane::HRESULT DllGetClassObject(const orvane::Guid& clsid, const orvane::Guid& iid,
                                                           orvane::ClassFactory** out) {
  return orvane::dotfieldModule().getClassObject(clsid, iid, out);
}

extern "C" ORVANE_EXPORT orvane::HRESULT DllCanUnloadNow() { return orvane::dotfieldModule().canUnloadNow(); }

extern "C" ORVANE_EXPORT orvane::HRESULT DllRegisterServer() {
  try {
    return orvane::registerDotfieldModule(
        orvane::modulePath(reinterpret_cast<const void*>(&DllRegisterServer)));
  } catch (...) {
    return orvane::E_FAIL;
  }
}

extern "C" ORVANE_EXPORT orvane::HRESULT DllUnregisterServer() { return orvane::unregisterDotfieldModule(); }
