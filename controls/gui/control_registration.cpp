#include "controls/gui/control_registration.h"

namespace orvane {
namespace {

// The container-facing status of every control: recompose on resize, no linking inside,
// inside-out, active when visible, client site first.
constexpr const wchar_t* kControlMiscStatus = L"131473";

RegistryKey typeLibraryKey(const Registry& registry, const Guid& library) {
  return registry.root(RootKey::ClassesRoot).createKey(L"TypeLib\\" + guidText(library));
}

}  // namespace

HRESULT failingAs(HRESULT code, const std::function<void()>& work) noexcept {
  try {
    work();
    return S_OK;
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  } catch (...) {
    return code;
  }
}

void registerTypeLibrary(const Registry& registry, const Guid& library, const wchar_t* name,
                         const std::wstring& modulePath) {
  const RegistryKey version = typeLibraryKey(registry, library).createKey(kControlTypeLibraryVersion);
  version.setString(L"", name);
  version.createKey(L"0\\linux").setString(L"", modulePath);
  version.createKey(L"FLAGS").setString(L"", L"0");
}

void unregisterTypeLibrary(const Registry& registry, const Guid& library) {
  const RegistryKey key = typeLibraryKey(registry, library);
  key.deleteKey(kControlTypeLibraryVersion);
  if (key.subkeyNames().empty())
    registry.root(RootKey::ClassesRoot).deleteKey(L"TypeLib\\" + guidText(library));
}

void registerControlKeys(const Registry& registry, const Guid& clsid, const std::wstring& modulePath,
                         int toolboxBitmap) {
  const RegistryKey key = registry.root(RootKey::ClassesRoot).createKey(L"CLSID\\" + guidText(clsid));
  key.createKey(L"Control");
  const RegistryKey misc = key.createKey(L"MiscStatus");
  misc.setString(L"", L"0");
  misc.createKey(L"1").setString(L"", kControlMiscStatus);
  key.createKey(L"ToolboxBitmap32").setString(L"", modulePath + L", " + std::to_wstring(toolboxBitmap));
  key.createKey(L"Version").setString(L"", kControlTypeLibraryVersion);
}

}  // namespace orvane
