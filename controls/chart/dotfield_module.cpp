/*
 * Builds a class table with one entry, the DotfieldView control, and joins it to the module entry
 * points with its own register and unregister functions. Registration runs in three steps and
 * stops at the first failure: the type library and AppID key (failing as SELFREG_E_TYPELIB), then
 * the server's class keys through the ComModule, then the control keys. Unregistration undoes the
 * first step and then asks the ComModule to unregister its server.
 */
#include "controls/chart/dotfield_module.h"

#include "controls/chart/dotfield_view.h"
#include "controls/gui/control_registration.h"
#include "platform/com/class_registration.h"
#include "platform/com/com_hresult.h"
#include "platform/com/module_exports.h"

namespace orvane {
namespace {

std::vector<ClassEntry> classEntries() {
  return {{ClassRegistration{kDotfieldViewClass.clsid, kDotfieldViewClass.progId, kDotfieldViewClass.typeName},
           creatorOf<DotfieldView>()}};
}

// The AppID key path under the classes root; register and unregister both use it, so they touch
// the same key.
std::wstring appIdKey() { return L"AppID\\" + guidText(kDotfieldAppId); }

}  // namespace

ComModule& dotfieldModule() {
  // A function-local static, so the module and its class table are built once, on first use, and
  // shared by the entry points and both functions below.
  static ComModule module(classEntries(), kDotfieldTypeLibrary);
  return module;
}

HRESULT registerDotfieldModule(const std::wstring& modulePath, const Registry& registry) noexcept {
  HRESULT hr = registrationResult([&] {
    registerTypeLibrary(registry, kDotfieldTypeLibrary, kControlTypeLibraryVersion, kDotfieldTypeLibraryName,
                        modulePath);
    registry.root(RootKey::ClassesRoot).createKey(appIdKey()).setString(L"", kDotfieldAppName);
  }, SELFREG_E_TYPELIB);
  if (FAILED(hr)) return hr;
  hr = dotfieldModule().registerServer(modulePath, registry);
  if (FAILED(hr)) return hr;
  // Control keys are written only after the class keys exist; a failure here gets
  // registrationResult's default error code.
  return registrationResult([&] {
    registerControlKeys(registry, kDotfieldViewClass.clsid, modulePath, kDotfieldViewToolboxBitmap);
  });
}

HRESULT unregisterDotfieldModule(const Registry& registry) noexcept {
  const HRESULT hr = registrationResult([&] {
    unregisterTypeLibrary(registry, kDotfieldTypeLibrary, kControlTypeLibraryVersion);
    registry.root(RootKey::ClassesRoot).deleteKey(appIdKey());
  }, SELFREG_E_TYPELIB);
  if (FAILED(hr)) return hr;
  return dotfieldModule().unregisterServer(registry);
}

}  // namespace orvane

ORVANE_MODULE_ENTRY_POINTS_REGISTERED_BY(orvane::dotfieldModule(), orvane::registerDotfieldModule,
                                        orvane::unregisterDotfieldModule)
