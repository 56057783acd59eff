// ScriptObjectDispatch: a script object or function as a Dispatch object, so that the host
// calls a script's handlers by name (a JScript object given as a callback, the component's
// global object, a function).
//
// Names are the object's properties (own and inherited), found exactly first and then
// ignoring case; ids are handed out in the order names are asked for and stay valid for the
// object's life. Id 0 calls the object itself when it is a function. A method call runs the
// property's function with the object as `this`; a get returns the property's value (a
// method asked for with METHOD|PROPERTYGET is called); a put assigns it.
//
// The object lives in its component's heap. When the component is released before the host
// lets go of the object, every later call throws ComError E_UNEXPECTED ("... has been
// released"); nothing leaks and no reference cycle keeps the heap alive.
//
// Errors: DISP_E_MEMBERNOTFOUND for an unknown id or a METHOD call of a value that is not a
// function; the script's errors as ScriptEngine reports them.
// Thread rules: those of the component's engine.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/com/dispatch.h"

struct duk_hthread;

namespace orvane {

class ScriptEngine;

class ScriptObjectDispatch : public Dispatch {
 public:
  // Keeps a reference to the value at index (an object or function) in the engine's heap.
  ScriptObjectDispatch(duk_hthread* ctx, int index);
  ~ScriptObjectDispatch() override;

  std::optional<DispId> findName(std::wstring_view name) const override;
  Variant invoke(DispId id, InvokeFlags flags, std::span<const Variant> args) override;
  bool runStopRequested() const override;

  // Pushes the script object (when it belongs to the engine of ctx) and returns true.
  bool pushOriginal(duk_hthread* ctx) const;

 private:
  ScriptEngine& engine() const;
  void pushObject() const;

  std::shared_ptr<ScriptEngine*> engine_;  // null inside once the engine is gone
  std::string key_;                        // of the object in the heap stash
  mutable std::vector<std::string> names_; // id - 1 -> property name (UTF-8)
};

}  // namespace orvane
