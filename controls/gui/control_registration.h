// What the registrations of the control modules share: the type library key, the keys
// containers read of a control, and turning a failing registry write into a registration code.
// Each throws what the registry throws unless said otherwise. Thread-safe as the registry is.
#pragma once

#include <functional>
#include <string>

#include "platform/com/guid.h"
#include "platform/oleaut/hresult.h"
#include "platform/registry/registry.h"

namespace orvane {

inline constexpr HRESULT SELFREG_E_TYPELIB = static_cast<HRESULT>(0x80040200u);
// The version under which a control module registers its type library and controls.
inline constexpr const wchar_t* kControlTypeLibraryVersion = L"1.0";

// What the control modules' registrations share. Each throws what the registry throws.
// The type library key HKEY_CLASSES_ROOT\TypeLib\{library}\1.0 with its name and module path.
void registerTypeLibrary(const Registry& registry, const Guid& library, const wchar_t* name,
                         const std::wstring& modulePath);
// Removes version 1.0, and the library's key when no other version is left.
void unregisterTypeLibrary(const Registry& registry, const Guid& library);
// The keys containers read of a control: Control, MiscStatus, ToolboxBitmap32 and Version.
void registerControlKeys(const Registry& registry, const Guid& clsid, const std::wstring& modulePath,
                         int toolboxBitmap);
// S_OK when work runs through, E_OUTOFMEMORY for std::bad_alloc, code for any other failure.
HRESULT failingAs(HRESULT code, const std::function<void()>& work) noexcept;

}  // namespace orvane
