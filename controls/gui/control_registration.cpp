#include "controls/gui/control_registration.h"

namespace orvane {
namespace {

// The container-facing status of every control: recompose on resize, no linking inside,
// inside-out, active when visible, client site first.
constexpr const wchar_t* kControlMiscStatus = L"131473";

}  // namespace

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
