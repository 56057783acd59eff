// ScriptComponent: a bound script component (*.wsc), an object whose public properties and
// methods are called by name.
//
// Binding reads the file (wsc_file.h), makes the component's own heap (script_engine.h),
// installs getResource(id), VBArray, ActiveXObject and GetObject, and runs the script blocks
// in file order. Members get ids 1, 2, ... in declaration order; names are matched ignoring
// case. A property backed by a variable reads and writes that global; one backed by functions
// calls them (a get with arguments passes them on). A method calls its function with the
// arguments given (missing ones arrive as undefined).
//
// Errors (ComError): those of reading the file; DISP_E_EXCEPTION for a script error while
// binding or in a member (source: the file name, description: the script's message and line);
// E_ABORT when the run is stopped or a call outlasts its time budget; DISP_E_MEMBERNOTFOUND for
// an id the component lacks, a get of a write-only property (or a put of a read-only one) and
// a member whose function the script does not define; DISP_E_UNKNOWNNAME from idOfName.
//
// Thread rules: one thread at a time (ScriptEngine).
#pragma once

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/com/dispatch.h"
#include "platform/script/script_engine.h"
#include "platform/script/wsc_file.h"

namespace orvane {

// Where components may come from and how long they may run.
struct ScriptHostContext {
  std::vector<std::wstring> allowedRoots;  // models folder, BuiltinModelTypes
  ScriptLimits limits;
};

class ScriptComponent : public Dispatch {
 public:
  // How deep components may bind each other from their global code.
  static constexpr int kDeepestBinding = 8;

  // Binds the component at path (already checked against the roots: see bindScriptComponent).
  // Binding from the global code of components being bound more than kDeepestBinding deep on
  // this thread is ComError E_FAIL naming the file.
  static ComPtr<ScriptComponent> load(const std::wstring& path, const ScriptHostContext& context);

  std::optional<DispId> findName(std::wstring_view name) const override;
  Variant invoke(DispId id, InvokeFlags flags, std::span<const Variant> args) override;

  const ComponentFile& file() const noexcept { return file_; }
  const ScriptHostContext& context() const noexcept { return context_; }
  ScriptEngine& engine() noexcept { return *engine_; }
  // The component whose heap ctx belongs to.
  static ScriptComponent& of(duk_hthread* ctx);
  // The text of a resource, or nothing.
  const std::wstring* resource(const std::wstring& id) const;

 private:
  ScriptComponent(ComponentFile file, ScriptHostContext context);

  ComponentFile file_;
  ScriptHostContext context_;
  std::unique_ptr<ScriptEngine> engine_;
};

// Binds a "script:" display name: the file must lie inside the allowed roots (script_moniker.h).
ComPtr<ScriptComponent> bindScriptComponent(const std::wstring& displayName, const ScriptHostContext& context);

}  // namespace orvane
