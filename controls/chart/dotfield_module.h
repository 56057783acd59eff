// The Dotfield module: its class table (the control DotfieldView), registration and entry
// points.
//
// Registration writes the type library key, the AppID key ("Dotfield"), the class keys
// (class_registration.h) and the keys containers read of a control (ToolboxBitmap32 103).
// Thread-safe as the registry is.
#pragma once

#include <string>

#include "idl/orvane_dotfield.h"
#include "platform/registry/registry.h"

namespace orvane {

// S_OK, SELFREG_E_TYPELIB when the type library or AppID key cannot be written, SELFREG_E_CLASS
// when the class cannot. Never throws.
HRESULT registerDotfieldModule(const std::wstring& modulePath, const Registry& registry = Registry()) noexcept;
// Removes what registerDotfieldModule wrote; the same codes.
HRESULT unregisterDotfieldModule(const Registry& registry = Registry()) noexcept;

}  // namespace orvane
