// The OrvaneGUI module: its class table, registration and entry points.
//
// guiModule() (declared in idl/orvane_gui.h) serves the creatable classes: the controls
// RichSplitter, PropertyList, TabularViewer, XTabber and ProgressTracker and a property page for
// each. MenuDefinition, SplitterPaneDecorator and the property objects have no factory: only the
// controls make them.
//
// Registration (DllRegisterServer) writes the type library key, then every class (the keys of
// class_registration.h), then for controls the keys containers read: Control, MiscStatus (1 =
// 131473), ToolboxBitmap32 ("<module>, <n>") and Version "1.0". Thread-safe as the registry is.
#pragma once

#include <string>

#include "controls/gui/control_registration.h"
#include "idl/orvane_gui.h"
#include "platform/registry/registry.h"

namespace orvane {

// HKEY_CLASSES_ROOT\TypeLib\{libid}\1.0 and below.
inline constexpr const wchar_t* kGuiTypeLibraryVersion = kControlTypeLibraryVersion;

// S_OK, SELFREG_E_TYPELIB when the type library key cannot be written, SELFREG_E_CLASS when a
// class cannot. Never throws.
HRESULT registerGuiModule(const std::wstring& modulePath, const Registry& registry = Registry()) noexcept;
// Removes what registerGuiModule wrote; the same codes.
HRESULT unregisterGuiModule(const Registry& registry = Registry()) noexcept;

}  // namespace orvane
