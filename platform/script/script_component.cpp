/*
 * Loads a script component into its own script engine and exposes its declared properties and
 * methods by dispatch id. load builds the component, stores a pointer to it in the heap stash so
 * natives such as getResource reach it through of(), installs the globals and runs every script
 * block before returning. Ids are positional: properties take 1 to P and methods P+1 to P+M, so
 * findName and invoke must keep that layout in step. bindScriptComponent resolves the moniker
 * against the allowed roots before load runs.
 */
#include "platform/script/script_component.h"

#include <duktape.h>

#include "platform/oleaut/com_error.h"
#include "platform/oleaut/text_case.h"
#include "platform/script/script_text.h"
#include "platform/script/host_call.h"
#include "platform/script/js_values.h"
#include "platform/script/script_moniker.h"
#include "platform/script/script_objects.h"
#include "platform/win32/path.h"

namespace orvane {
namespace {

// Kept in the heap stash, which script code cannot reach, so of() finds the component that owns
// this heap.
constexpr const char* kComponentKey = DUK_HIDDEN_SYMBOL("component");

duk_ret_t getResource(duk_context* ctx) {
  return hostCall(ctx, [&] {
    const std::wstring id = fromScriptText(duk_safe_to_string(ctx, 0));
    const std::wstring* text = ScriptComponent::of(ctx).resource(id);
    // Resource ids match ignoring case; an unknown id becomes a script error with E_INVALIDARG.
    if (!text) throw ComError(E_INVALIDARG, L"The component has no resource '" + id + L"'.", kScriptComponentSource);
    pushVariant(ctx, Variant(*text));
    return 1;
  });
}

[[noreturn]] void memberNotFound(const std::wstring& what) {
  throw ComError(DISP_E_MEMBERNOTFOUND, what, kScriptComponentSource);
}

}  // namespace

ScriptComponent::ScriptComponent(ComponentFile file, ScriptHostContext context)
    : file_(std::move(file)), context_(std::move(context)) {}

ComPtr<ScriptComponent> ScriptComponent::load(const std::wstring& path, const ScriptHostContext& context) {
  // A component whose global code binds itself (or a ring of components binding each other)
  // would nest until the stack runs out.
  thread_local int bindingDepth = 0;
  // The counter is thread_local, so only nested loads on this thread count: depths 0 to 7 proceed,
  // and the ninth nested load throws.
  if (bindingDepth >= kDeepestBinding)
    throw ComError(E_FAIL,
                   L"The script component '" + fileName(path) + L"' is not bound: components bind each other more than " +
                       std::to_wstring(kDeepestBinding) + L" deep while they load.",
                   kScriptComponentSource);
  ++bindingDepth;
  // Decrements on every exit, including when reading the file or running a block throws.
  const struct Unnest {
    ~Unnest() { --bindingDepth; }
  } unnest;
  ComPtr<ScriptComponent> component(new ScriptComponent(readComponentFile(path), context));
  // The engine belongs to the component, so the stash pointer below stays valid as long as the
  // heap exists.
  component->engine_ = std::make_unique<ScriptEngine>(fileName(path), context.limits);
  duk_context* ctx = component->engine_->context();
  duk_push_heap_stash(ctx);
  duk_push_pointer(ctx, component.get());
  duk_put_prop_string(ctx, -2, kComponentKey);
  duk_pop(ctx);
  duk_push_c_function(ctx, getResource, 1);
  duk_put_global_string(ctx, "getResource");
  installObjectFactories(ctx);
  // Blocks run in file order with their first line numbers; a throw here leaves load, and the
  // ComPtr drops the half-built component.
  for (const ComponentScript& script : component->file_.scripts) component->engine_->run(script.code, script.firstLine);
  return component;
}

ScriptComponent& ScriptComponent::of(duk_context* ctx) {
  duk_push_heap_stash(ctx);
  duk_get_prop_string(ctx, -1, kComponentKey);
  auto* component = static_cast<ScriptComponent*>(duk_get_pointer(ctx, -1));
  duk_pop_2(ctx);
  // Precondition: ctx belongs to a component's heap, where load has stored the pointer.
  return *component;
}

const std::wstring* ScriptComponent::resource(const std::wstring& id) const {
  for (const auto& [key, text] : file_.resources)
    if (compareTextNoCase(key, id) == 0) return &text;
  return nullptr;
}

std::optional<DispId> ScriptComponent::findName(std::wstring_view name) const {
  for (std::size_t i = 0; i < file_.properties.size(); ++i)
    if (compareTextNoCase(file_.properties[i].name, name) == 0) return static_cast<DispId>(i + 1);
  for (std::size_t i = 0; i < file_.methods.size(); ++i)
    if (compareTextNoCase(file_.methods[i].name, name) == 0)
      return static_cast<DispId>(file_.properties.size() + i + 1);
  return std::nullopt;
}

Variant ScriptComponent::invoke(DispId id, InvokeFlags flags, std::span<const Variant> args) {
  const auto properties = static_cast<DispId>(file_.properties.size());
  const auto methods = static_cast<DispId>(file_.methods.size());
  if (id >= 1 && id <= properties) {
    const ComponentProperty& p = file_.properties[static_cast<std::size_t>(id - 1)];
    // Puts are checked first, so flags holding both put and get bits are treated as a put.
    if (flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) {
      if (!p.writable) memberNotFound(L"The property '" + p.name + L"' is read-only.");
      if (args.empty()) throw ComError(DISP_E_BADPARAMCOUNT, L"A property put needs a value.", kScriptComponentSource);
      if (!p.variable.empty()) {
        // A variable-backed put stores the last argument and ignores any others.
        engine_->setGlobal(p.variable, args.back());
        return Variant();
      }
      engine_->call(p.setter, args);
      return Variant();
    }
    // A get also accepts DISPATCH_METHOD, so a property can be read by calling it.
    if (!(flags & (DISPATCH_PROPERTYGET | DISPATCH_METHOD))) memberNotFound(L"The member cannot be invoked that way.");
    if (!p.readable) memberNotFound(L"The property '" + p.name + L"' is write-only.");
    if (!p.variable.empty()) return engine_->getGlobal(p.variable);
    return engine_->call(p.getter, args);
  }
  if (id > properties && id <= properties + methods) {
    const ComponentMethod& m = file_.methods[static_cast<std::size_t>(id - properties - 1)];
    // Methods require DISPATCH_METHOD; a property get on a method id is refused.
    if (!(flags & DISPATCH_METHOD)) memberNotFound(L"'" + m.name + L"' is a method.");
    return engine_->call(m.function, args);
  }
  // Id 0, negative ids and ids beyond P+M end here.
  memberNotFound(L"The component has no member with the id " + std::to_wstring(id) + L".");
}

ComPtr<ScriptComponent> bindScriptComponent(const std::wstring& displayName, const ScriptHostContext& context) {
  return ScriptComponent::load(resolveScriptMoniker(displayName, context.allowedRoots), context);
}

}  // namespace orvane
