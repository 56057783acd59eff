// Binding script objects by moniker and handing them their settings.
//
// The system names a script component by a display name, "script:" and the full path of its
// *.wsc file; binding parses the name, checks the file against the allowed roots and binds the
// component (script_component.h). Properties are then put by name, in list order.
//
// Failures raise ComError with the failing HRESULT: MK_E_SYNTAX for a display name no moniker
// understands (nothing is bound), MK_E_CANTOPENFILE / E_ACCESSDENIED from the path check, the
// component's errors while binding, DISP_E_UNKNOWNNAME for a property the object lacks and the
// object's own error for a failing put. Properties put before a failure stay put; the object is
// released. Thread rules: the bound object belongs to the calling thread.
#pragma once

#include <string>

#include "platform/com/dispatch.h"
#include "platform/script/named_values.h"
#include "platform/script/script_component.h"
#include "platform/script/script_moniker.h"

namespace orvane {

struct ScriptObjectSettings {
  std::wstring displayName;    // the moniker of the object to bind
  NamedValueList properties;   // put on it, in this order
};

ComPtr<Dispatch> bindObjectByMoniker(const std::wstring& displayName, const ScriptHostContext& context);
ComPtr<Dispatch> createObjectWithProperties(const ScriptObjectSettings& settings, const ScriptHostContext& context);

}  // namespace orvane
