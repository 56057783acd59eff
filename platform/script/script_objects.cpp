#include "platform/script/script_objects.h"

#include <cstring>

#include <duktape.h>

#include <typeindex>
#include <typeinfo>
#include <unordered_map>
#include <vector>

#include "platform/com/activation.h"
#include "platform/com/dispatch.h"
#include "platform/oleaut/com_error.h"
#include "platform/registry/registry.h"
#include "platform/script/script_text.h"
#include "platform/script/ado_objects.h"
#include "platform/script/host_call.h"
#include "platform/script/js_values.h"
#include "platform/script/script_component.h"
#include "platform/script/script_dispatch.h"
#include "platform/script/script_moniker.h"

namespace orvane {
namespace {

constexpr const char* kDispatchKey = DUK_HIDDEN_SYMBOL("dispatch");
constexpr const char* kIdKey = DUK_HIDDEN_SYMBOL("dispId");
constexpr const char* kMethodsKey = DUK_HIDDEN_SYMBOL("methods");
constexpr const char* kHandlerKey = DUK_HIDDEN_SYMBOL("hostHandler");

duk_ret_t releaseDispatch(duk_context* ctx) {
  if (duk_get_prop_string(ctx, 0, kDispatchKey)) {
    delete static_cast<ComPtr<Dispatch>*>(duk_get_pointer(ctx, -1));
    duk_pop(ctx);
    duk_push_pointer(ctx, nullptr);
    duk_put_prop_string(ctx, 0, kDispatchKey);
  }
  return 0;
}

// Gives the object at index a reference to the Dispatch object, released by its finalizer.
void attachDispatch(duk_context* ctx, duk_idx_t index, ComPtr<Dispatch> object) {
  index = duk_normalize_index(ctx, index);
  duk_push_pointer(ctx, new ComPtr<Dispatch>(std::move(object)));
  duk_put_prop_string(ctx, index, kDispatchKey);
  duk_push_c_function(ctx, releaseDispatch, 1);
  duk_set_finalizer(ctx, index);
}

// The Dispatch object behind a proxy or member function at index, or null. Hidden keys pass
// by a proxy's traps to its target.
Dispatch* dispatchAt(duk_context* ctx, duk_idx_t index) {
  if (!duk_is_object(ctx, index)) return nullptr;
  Dispatch* object = nullptr;
  if (duk_get_prop_string(ctx, index, kDispatchKey)) {
    if (auto* held = static_cast<ComPtr<Dispatch>*>(duk_get_pointer(ctx, -1))) object = held->get();
  }
  duk_pop(ctx);
  return object;
}

Dispatch& requireDispatch(duk_context* ctx, duk_idx_t index) {
  Dispatch* object = dispatchAt(ctx, index);
  if (!object) throw ComError(E_UNEXPECTED, L"The object has been released.", kScriptEngineSource);
  return *object;
}

std::vector<Variant> argumentsFrom(duk_context* ctx, duk_idx_t first, duk_idx_t end) {
  std::vector<Variant> args;
  for (duk_idx_t i = first; i < end; ++i) args.push_back(jsToVariant(ctx, i));
  return args;
}

std::vector<Variant> argumentsFromArray(duk_context* ctx, duk_idx_t array) {
  std::vector<Variant> args;
  const auto n = static_cast<duk_uarridx_t>(duk_get_length(ctx, array));
  for (duk_uarridx_t i = 0; i < n; ++i) {
    duk_get_prop_index(ctx, array, i);
    args.push_back(jsToVariant(ctx, -1));
    duk_pop(ctx);
  }
  return args;
}

// A method of a host object, called by id.
duk_ret_t callMember(duk_context* ctx) {
  return hostCall(ctx, [&] {
    const duk_idx_t n = duk_get_top(ctx);
    duk_push_current_function(ctx);
    Dispatch& object = requireDispatch(ctx, -1);
    duk_get_prop_string(ctx, -1, kIdKey);
    const auto id = static_cast<DispId>(duk_get_int(ctx, -1));
    duk_pop_2(ctx);
    const Variant result = object.invoke(id, DISPATCH_METHOD | DISPATCH_PROPERTYGET, argumentsFrom(ctx, 0, n));
    pushVariant(ctx, result);
    return 1;
  });
}

// toString and valueOf of a host object: its default member's value, as JScript gives it.
duk_ret_t defaultValue(duk_context* ctx) {
  return hostCall(ctx, [&] {
    duk_push_this(ctx);
    Dispatch& object = requireDispatch(ctx, -1);
    Variant value;
    try {
      value = object.invoke(0, DISPATCH_PROPERTYGET, {});
    } catch (const ComError& e) {
      if (e.hr() != DISP_E_MEMBERNOTFOUND) throw;
      value = Variant(L"[object]");
    }
    pushVariant(ctx, value);
    return 1;
  });
}

bool isProbeName(const std::wstring& name) {
  // Names the engine and libraries ask any object for; a host object answers undefined.
  return name == L"toJSON" || name == L"then" || name == L"constructor" || name == L"prototype" ||
         name == L"inspect" || name == L"length";
}

// Remembers the function on the top of the stack on the target under key, so that a method
// called per row is looked up once: the next read of it finds it before any name lookup.
void rememberOnTarget(duk_context* ctx, duk_idx_t target, const char* key) {
  if (!duk_get_prop_string(ctx, target, kMethodsKey)) {
    duk_pop(ctx);
    duk_push_object(ctx);
    duk_dup_top(ctx);
    duk_put_prop_string(ctx, target, kMethodsKey);
  }
  duk_dup(ctx, -2);
  duk_put_prop_string(ctx, -2, key);
  duk_pop(ctx);
}

void pushMethodFunction(duk_context* ctx, duk_idx_t target, Dispatch& object, DispId id, const char* key) {
  duk_push_c_function(ctx, callMember, DUK_VARARGS);
  attachDispatch(ctx, -1, ComPtr<Dispatch>(&object));
  duk_push_int(ctx, id);
  duk_put_prop_string(ctx, -2, kIdKey);
  rememberOnTarget(ctx, target, key);
}

// Whether reading a member of a class must give a function (a method, or a get that needs
// arguments) rather than its value. Classes with member tables answer the same for every
// object, so the answer is learnt once per class and member instead of by a failed get per
// read; script objects and components differ object by object and are not remembered.
class MemberKinds {
 public:
  static std::optional<bool> callable(const Dispatch& object, DispId id) {
    if (!remembered(object)) return std::nullopt;
    const auto it = kinds().find(Key{typeid(object), id});
    if (it == kinds().end()) return std::nullopt;
    return it->second;
  }
  static void learn(const Dispatch& object, DispId id, bool callable) {
    if (remembered(object)) kinds()[Key{typeid(object), id}] = callable;
  }

 private:
  struct Key {
    std::type_index type;
    DispId id;
    bool operator==(const Key&) const = default;
  };
  struct KeyHash {
    std::size_t operator()(const Key& k) const noexcept { return k.type.hash_code() * 31 + static_cast<std::size_t>(k.id); }
  };
  static bool remembered(const Dispatch& object) {
    return !dynamic_cast<const ScriptObjectDispatch*>(&object) && !dynamic_cast<const ScriptComponent*>(&object);
  }
  static std::unordered_map<Key, bool, KeyHash>& kinds() {
    thread_local std::unordered_map<Key, bool, KeyHash> map;  // heaps, like objects, keep to a thread
    return map;
  }
};

// A method of a class with a member table, shared by every object of the class in the heap:
// it runs on its `this`, so reading rs.MoveNext makes nothing new.
constexpr const char* kTypeKey = DUK_HIDDEN_SYMBOL("dispType");

duk_ret_t callClassMember(duk_context* ctx) {
  return hostCall(ctx, [&] {
    const duk_idx_t n = duk_get_top(ctx);
    duk_push_current_function(ctx);
    duk_get_prop_string(ctx, -1, kIdKey);
    const auto id = static_cast<DispId>(duk_get_int(ctx, -1));
    duk_get_prop_string(ctx, -2, kTypeKey);
    // The function keeps its type name alive: no copy of it per call.
    const char* type = duk_get_string(ctx, -1);
    duk_pop_3(ctx);
    duk_push_this(ctx);
    Dispatch* object = dispatchAt(ctx, -1);
    duk_pop(ctx);
    if (!object || type == nullptr || std::strcmp(type, typeid(*object).name()) != 0)
      throw ComError(E_UNEXPECTED, L"The method was called without its object.", kScriptEngineSource);
    const Variant result = object->invoke(id, DISPATCH_METHOD | DISPATCH_PROPERTYGET, argumentsFrom(ctx, 0, n));
    pushVariant(ctx, result);
    return 1;
  });
}

void pushClassMethod(duk_context* ctx, const Dispatch& object, DispId id) {
  const std::string type = typeid(object).name();
  const std::string key = "method:" + type + ":" + std::to_string(id);
  duk_push_heap_stash(ctx);
  if (!duk_get_prop_string(ctx, -1, key.c_str())) {
    duk_pop(ctx);
    duk_push_c_function(ctx, callClassMember, DUK_VARARGS);
    duk_push_int(ctx, id);
    duk_put_prop_string(ctx, -2, kIdKey);
    duk_push_string(ctx, type.c_str());
    duk_put_prop_string(ctx, -2, kTypeKey);
    duk_dup_top(ctx);
    duk_put_prop_string(ctx, -3, key.c_str());
  }
  duk_remove(ctx, -2);
}

duk_ret_t proxyGet(duk_context* ctx) {  // (target, key, receiver)
  return hostCall(ctx, [&] {
    if (duk_is_symbol(ctx, 1) || !duk_is_string(ctx, 1)) {
      duk_push_undefined(ctx);
      return 1;
    }
    const char* key = duk_get_string(ctx, 1);
    if (duk_get_prop_string(ctx, 0, kMethodsKey)) {
      if (duk_get_prop_string(ctx, -1, key)) return 1;
      duk_pop(ctx);
    }
    duk_pop(ctx);
    Dispatch& object = requireDispatch(ctx, 0);
    const std::wstring name = fromScriptText(key);
    const std::optional<DispId> id = object.findName(name);
    if (!id) {
      if (name == L"toString" || name == L"valueOf") {
        duk_push_c_function(ctx, defaultValue, 0);
        return 1;
      }
      if (isProbeName(name)) {
        duk_push_undefined(ctx);
        return 1;
      }
      throw ComError(DISP_E_UNKNOWNNAME, L"Object doesn't support this property or method: '" + name + L"'.",
                     kScriptEngineSource);
    }
    const std::optional<bool> callable = MemberKinds::callable(object, *id);
    if (callable != true) {
      try {
        pushVariant(ctx, object.invoke(*id, DISPATCH_PROPERTYGET, {}));
        if (!callable) MemberKinds::learn(object, *id, false);
        return 1;
      } catch (const ComError& e) {
        // A method, or a property that needs arguments: the script gets a function to call.
        if (callable == false ||
            (e.hr() != DISP_E_MEMBERNOTFOUND && e.hr() != DISP_E_BADPARAMCOUNT && e.hr() != DISP_E_PARAMNOTOPTIONAL))
          throw;
      }
      MemberKinds::learn(object, *id, true);
    }
    if (MemberKinds::callable(object, *id) == true) {
      pushClassMethod(ctx, object, *id);
      rememberOnTarget(ctx, 0, key);
      return 1;
    }
    pushMethodFunction(ctx, 0, object, *id, key);
    return 1;
  });
}

duk_ret_t proxySet(duk_context* ctx) {  // (target, key, value, receiver)
  return hostCall(ctx, [&] {
    Dispatch& object = requireDispatch(ctx, 0);
    const std::wstring name = fromScriptText(duk_safe_to_string(ctx, 1));
    const DispId id = object.idOfName(name);
    const Variant value = jsToVariant(ctx, 2);
    object.invoke(id, DISPATCH_PROPERTYPUT, std::span<const Variant>(&value, 1));
    duk_push_true(ctx);
    return 1;
  });
}

duk_ret_t proxyHas(duk_context* ctx) {  // (target, key)
  return hostCall(ctx, [&] {
    const bool has = duk_is_string(ctx, 1) && !duk_is_symbol(ctx, 1) &&
                     requireDispatch(ctx, 0).findName(fromScriptText(duk_get_string(ctx, 1))).has_value();
    duk_push_boolean(ctx, has);
    return 1;
  });
}

duk_ret_t proxyApply(duk_context* ctx) {  // (target, this, arguments)
  return hostCall(ctx, [&] {
    Dispatch& object = requireDispatch(ctx, 0);
    const Variant result = object.invoke(0, DISPATCH_METHOD | DISPATCH_PROPERTYGET, argumentsFromArray(ctx, 2));
    pushVariant(ctx, result);
    return 1;
  });
}

duk_ret_t callDefaultTarget(duk_context*) { return 0; }  // replaced by the apply trap

void pushHandler(duk_context* ctx) {
  duk_push_heap_stash(ctx);
  if (!duk_get_prop_string(ctx, -1, kHandlerKey)) {
    duk_pop(ctx);
    duk_push_object(ctx);
    const struct {
      const char* name;
      duk_c_function fn;
      duk_idx_t args;
    } traps[] = {{"get", proxyGet, 3}, {"set", proxySet, 4}, {"has", proxyHas, 2}, {"apply", proxyApply, 3}};
    for (const auto& t : traps) {
      duk_push_c_function(ctx, t.fn, t.args);
      duk_put_prop_string(ctx, -2, t.name);
    }
    duk_dup_top(ctx);
    duk_put_prop_string(ctx, -3, kHandlerKey);
  }
  duk_remove(ctx, -2);
}

// Scripts get the system's non-visual classes only. A control makes a window, which needs the
// program's user interface and its thread: a script may run on the worker thread of a run or
// in a program without a user interface, where making one would end the process. Refused
// before the control's module is loaded.
void refuseControlClass(const std::wstring& progId) {
  Guid clsid;
  try {
    clsid = clsidFromProgId(progId);
  } catch (const ComError&) {
    return;  // not registered: creating it reports that
  }
  if (Registry().root(RootKey::ClassesRoot).openKey(L"CLSID\\" + guidText(clsid) + L"\\Control"))
    throw ComError(E_ACCESSDENIED,
                   L"'" + progId + L"' is a control, which makes a window: scripts cannot create controls.",
                   kScriptEngineSource);
}

ComPtr<Dispatch> createByProgId(const std::wstring& progId) {
  if (ComPtr<Dispatch> ado = createAdoObject(progId)) return ado;
  refuseControlClass(progId);
  return createInstance(progId);
}

duk_ret_t activeXObject(duk_context* ctx) {
  return hostCall(ctx, [&] {
    const std::wstring progId = fromScriptText(duk_safe_to_string(ctx, 0));
    pushHostObject(ctx, Variant::fromDispatch(ComPtr<Unknown>(createByProgId(progId))));
    return 1;
  });
}

duk_ret_t getObject(duk_context* ctx) {
  return hostCall(ctx, [&] {
    const std::wstring path = duk_is_undefined(ctx, 0) ? L"" : fromScriptText(duk_safe_to_string(ctx, 0));
    const std::wstring progId = duk_is_undefined(ctx, 1) ? L"" : fromScriptText(duk_safe_to_string(ctx, 1));
    ComPtr<Dispatch> object;
    if (!path.empty())
      object = bindScriptComponent(path, ScriptComponent::of(ctx).context());
    else if (!progId.empty())
      object = createByProgId(progId);
    else
      throw ComError(MK_E_SYNTAX, L"GetObject needs a \"script:\" moniker or a class name.", kScriptEngineSource);
    pushHostObject(ctx, Variant::fromDispatch(ComPtr<Unknown>(object)));
    return 1;
  });
}

}  // namespace

Variant scriptObjectToVariant(duk_context* ctx, int index) {
  const duk_idx_t i = duk_normalize_index(ctx, index);
  if (Dispatch* object = dispatchAt(ctx, i)) return Variant::fromDispatch(ComPtr<Unknown>(object));
  return Variant::fromDispatch(ComPtr<Unknown>(new ScriptObjectDispatch(ctx, i)));
}

void pushHostObject(duk_context* ctx, const Variant& value) {
  ComPtr<Dispatch> object = dispatchOf(value);
  if (!object) {
    duk_push_null(ctx);
    return;
  }
  if (auto* script = dynamic_cast<ScriptObjectDispatch*>(object.get()); script && script->pushOriginal(ctx)) return;
  duk_push_c_function(ctx, callDefaultTarget, DUK_VARARGS);  // a function, so that the proxy can be called
  attachDispatch(ctx, -1, std::move(object));
  pushHandler(ctx);
  duk_push_proxy(ctx, 0);
}

void installObjectFactories(duk_context* ctx) {
  duk_push_c_function(ctx, activeXObject, 1);
  duk_put_global_string(ctx, "ActiveXObject");
  duk_push_c_function(ctx, getObject, 2);
  duk_put_global_string(ctx, "GetObject");
}

}  // namespace orvane
