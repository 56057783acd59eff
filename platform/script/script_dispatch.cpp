/*
 * Wraps a script object of a duktape heap as a Dispatch. The constructor stores the object under a
 * fresh key in a hidden stash object, so the heap keeps it alive while the host holds the wrapper,
 * and the destructor deletes that entry inside the engine's releasing scope. Every use goes
 * through engine(), which reads the shared liveness pointer and throws E_UNEXPECTED once the
 * engine is destroyed. findName gives each resolved name the id of its position in names_ plus
 * one, and invoke maps id 0 to calling the object and other ids to that property.
 */
#include "platform/script/script_dispatch.h"

#include <duktape.h>

#include "platform/oleaut/com_error.h"
#include "platform/oleaut/text_case.h"
#include "platform/script/script_text.h"
#include "platform/script/js_values.h"
#include "platform/script/script_engine.h"

namespace orvane {
namespace {

constexpr const char* kObjectsKey = DUK_HIDDEN_SYMBOL("hostHeld");

// The stash object that keeps the script objects the host holds.
void pushHeldObjects(duk_context* ctx) {
  duk_push_heap_stash(ctx);
  // On first use an empty object is made and stored under the hidden key, with a copy left on the
  // stack; the final remove drops the stash, so only the held-objects object stays on top.
  if (!duk_get_prop_string(ctx, -1, kObjectsKey)) {
    duk_pop(ctx);
    duk_push_object(ctx);
    duk_dup_top(ctx);
    duk_put_prop_string(ctx, -3, kObjectsKey);
  }
  duk_remove(ctx, -2);
}

std::string nextKey() {
  static std::uint64_t counter = 0;  // heaps belong to one thread each; keys need only differ
  return std::to_string(++counter);
}

}  // namespace

ScriptObjectDispatch::ScriptObjectDispatch(duk_context* ctx, int index)
    : engine_(ScriptEngine::of(ctx).liveness()), key_(nextKey()) {
  // Normalized before any push: after pushHeldObjects, an index of -1 would name the held-objects
  // object instead of the caller's value.
  const duk_idx_t i = duk_normalize_index(ctx, index);
  pushHeldObjects(ctx);
  duk_dup(ctx, i);
  duk_put_prop_string(ctx, -2, key_.c_str());
  duk_pop(ctx);
}

ScriptObjectDispatch::~ScriptObjectDispatch() {
  // With the engine gone its heap is already destroyed, so there is no entry left to delete.
  if (!*engine_) return;
  ScriptEngine& engine = **engine_;
  duk_context* ctx = engine.context();
  // Letting go may run the object's finalizer: script code, which must end.
  engine.releasing([&] {
    pushHeldObjects(ctx);
    duk_del_prop_string(ctx, -1, key_.c_str());
    duk_pop(ctx);
  });
}

ScriptEngine& ScriptObjectDispatch::engine() const {
  if (!*engine_)
    throw ComError(E_UNEXPECTED, L"The script object has been released with its script component.",
                   L"Script engine");
  return **engine_;
}

void ScriptObjectDispatch::pushObject() const {
  duk_context* ctx = engine().context();
  pushHeldObjects(ctx);
  duk_get_prop_string(ctx, -1, key_.c_str());
  duk_remove(ctx, -2);
}

bool ScriptObjectDispatch::pushOriginal(duk_context* ctx) const {
  // Compared by context pointer: a different context gives false and the caller must wrap the
  // object instead.
  if (!*engine_ || (*engine_)->context() != ctx) return false;
  pushObject();
  return true;
}

bool ScriptObjectDispatch::runStopRequested() const { return *engine_ && (*engine_)->runStopRequested(); }

std::optional<DispId> ScriptObjectDispatch::findName(std::wstring_view name) const {
  const std::string wanted = toScriptText(name);
  // Ids start at 1 so that 0 stays free for calling the object itself.
  for (std::size_t i = 0; i < names_.size(); ++i)
    if (names_[i] == wanted) return static_cast<DispId>(i + 1);
  std::optional<std::string> found;
  ScriptEngine& e = engine();
  e.guarded([&] {
    duk_context* ctx = e.context();
    pushObject();
    // duk_has_prop_string also sees inherited properties, as the `in` operator does.
    if (duk_has_prop_string(ctx, -1, wanted.c_str())) {
      found = wanted;
      return;
    }
    // Callers name members as automation does, ignoring case.
    duk_enum(ctx, -1, DUK_ENUM_INCLUDE_NONENUMERABLE);
    // duk_next with no value pushes only the key; the loop stops at the first key that matches
    // ignoring case.
    while (!found && duk_next(ctx, -1, 0)) {
      if (duk_is_string(ctx, -1) && compareTextNoCase(fromScriptText(duk_get_string(ctx, -1)), name) == 0)
        found = duk_get_string(ctx, -1);
      duk_pop(ctx);
    }
  });
  if (!found) return std::nullopt;
  // A case-insensitive match may equal a name already stored, so asking for "onload" after
  // "onLoad" reuses the earlier id instead of adding a duplicate.
  for (std::size_t i = 0; i < names_.size(); ++i)
    if (names_[i] == *found) return static_cast<DispId>(i + 1);
  names_.push_back(*found);
  return static_cast<DispId>(names_.size());
}

Variant ScriptObjectDispatch::invoke(DispId id, InvokeFlags flags, std::span<const Variant> args) {
  if (id < 0 || id > static_cast<DispId>(names_.size()))
    throw ComError(DISP_E_MEMBERNOTFOUND, L"The script object has no member with the id " + std::to_wstring(id) + L".",
                   L"Script engine");
  ScriptEngine& e = engine();
  Variant result;
  // guarded restores the stack top afterwards, so nothing pushed here is popped by hand.
  e.guarded([&] {
    duk_context* ctx = e.context();
    pushObject();
    // Kept as an absolute index because later pushes move the top.
    const duk_idx_t self = duk_get_top_index(ctx);
    if (id == 0) {  // the object itself, called
      if (!duk_is_callable(ctx, self))
        throw ComError(DISP_E_MEMBERNOTFOUND, L"The script object is not a function.", L"Script engine");
      duk_dup(ctx, self);
      // Undefined as `this`, since duk_call_method expects the function, then `this`, then the
      // arguments.
      duk_push_undefined(ctx);
      for (const Variant& a : args) pushVariant(ctx, a);
      duk_call_method(ctx, static_cast<duk_idx_t>(args.size()));
      result = jsToVariant(ctx, -1);
      return;
    }
    const std::string& name = names_[static_cast<std::size_t>(id - 1)];
    if (flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) {
      if (args.empty()) throw ComError(DISP_E_BADPARAMCOUNT, L"A property put needs a value.", L"Script engine");
      // The last argument is the new value, as automation passes it.
      pushVariant(ctx, args.back());
      duk_put_prop_string(ctx, self, name.c_str());
      return;
    }
    duk_get_prop_string(ctx, self, name.c_str());
    // METHOD|PROPERTYGET calls a function and returns any other value; METHOD alone on a value
    // that is not a function throws; PROPERTYGET alone returns the function itself.
    if ((flags & DISPATCH_METHOD) && duk_is_callable(ctx, -1)) {
      duk_dup(ctx, self);
      for (const Variant& a : args) pushVariant(ctx, a);
      duk_call_method(ctx, static_cast<duk_idx_t>(args.size()));
    } else if (!(flags & DISPATCH_PROPERTYGET)) {
      throw ComError(DISP_E_MEMBERNOTFOUND, L"The script member '" + fromScriptText(name) + L"' is not a function.",
                     L"Script engine");
    }
    result = jsToVariant(ctx, -1);
  });
  return result;
}

}  // namespace orvane
