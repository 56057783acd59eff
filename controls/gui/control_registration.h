// What the registrations of the control modules share beyond every module's class keys (those
// and the type library key are in platform/com/class_registration.h): the keys containers read
// of a control. Thread-safe as the registry is.
#pragma once

#include <string>

#include "platform/com/guid.h"
#include "platform/oleaut/hresult.h"
#include "platform/registry/registry.h"

namespace orvane {

// The version under which a control module registers its type library and controls.
inline constexpr const wchar_t* kControlTypeLibraryVersion = L"1.0";

// The keys containers read of a control: Control, MiscStatus, ToolboxBitmap32 and Version.
void registerControlKeys(const Registry& registry, const Guid& clsid, const std::wstring& modulePath,
                         int toolboxBitmap);

}  // namespace orvane
