/*
 * Binds an object through its script: moniker, then puts each configured property by name in list
 * order. A failing name lookup or put throws, and the ComPtr releases the object already bound.
 */
#include "platform/script/object_binding.h"

namespace orvane {

ComPtr<Dispatch> bindObjectByMoniker(const std::wstring& displayName, const ScriptHostContext& context) {
  return bindScriptComponent(displayName, context);
}

ComPtr<Dispatch> createObjectWithProperties(const ScriptObjectSettings& settings, const ScriptHostContext& context) {
  ComPtr<Dispatch> object = bindObjectByMoniker(settings.displayName, context);
  for (const auto& [name, value] : settings.properties.entries) {
    const DispId id = object->idOfName(name);
    object->invoke(id, DISPATCH_PROPERTYPUT, std::span<const Variant>(&value, 1));
  }
  return object;
}

}  // namespace orvane
