// Objects between scripts and the host (see js_values.h for plain values).
//
// Our objects reach a script as proxies: reading a member invokes it as a property get (or,
// when the member is a method or needs arguments, gives a function that invokes it by name),
// writing one invokes a property put, calling the object itself invokes its default member
// (id 0), so that rs.Fields("name").Value and rs.MoveNext() work as in JScript. Every call
// checks the run's stop flag.
// Script objects and functions reach the host as Dispatch objects (script_dispatch.h).
//
// ActiveXObject(progId) creates a class through the class registry (the ADODB-like classes of
// ado_objects.h first); GetObject("script:...") binds another component under the same roots
// and limits, GetObject("", progId) creates a class. A class registered as a control (its
// CLSID key has a Control subkey) is refused with E_ACCESSDENIED before its module is loaded:
// a script may run where no window can be made.
#pragma once

#include "platform/oleaut/variant.h"

struct duk_hthread;

namespace orvane {

// The Dispatch object that stands for the script value at index.
Variant scriptObjectToVariant(duk_hthread* ctx, int index);
// A proxy for a VT_DISPATCH / VT_UNKNOWN value (null objects are pushed as null).
void pushHostObject(duk_hthread* ctx, const Variant& object);

// Installs ActiveXObject and GetObject in a component's heap.
void installObjectFactories(duk_hthread* ctx);

}  // namespace orvane
