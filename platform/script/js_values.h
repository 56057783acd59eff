// Values between scripts and the host.
//
// Script to host: undefined -> EMPTY, null -> NULL, booleans -> VT_BOOL, whole numbers that fit
// 32 bits -> VT_I4 and other numbers -> VT_R8, strings -> VT_BSTR, Date -> VT_DATE (local
// time), arrays -> a one-dimensional SafeArray of VARIANT (lower bound 0, elements converted
// the same way), a VBArray or a safe array handed to the script -> that array, our objects ->
// themselves, other script objects and functions -> VT_DISPATCH objects whose members the host
// calls by name (script_dispatch.h).
// Host to script: the reverse, with every number type as a number, VT_DATE as a Date, arrays
// as opaque values that `new VBArray(value)` opens, objects as proxies whose members the
// script reaches by name, VT_ERROR (a missing argument) as undefined.
//
// Conversions run inside a script call (ScriptEngine::guarded); failures are script errors.
// A script value becomes host memory outside the heap's limit, so one conversion may make no
// more than the heap's memory limit of elements and text (ComError E_OUTOFMEMORY, nothing
// converted), arrays nest at most kDeepestScriptArray deep (an array holding itself is
// DISP_E_TYPEMISMATCH), and long conversions end when the call is interrupted (E_ABORT).
#pragma once

#include "platform/oleaut/variant.h"

struct duk_hthread;

namespace orvane {

inline constexpr int kDeepestScriptArray = 32;

Variant jsToVariant(duk_hthread* ctx, int index);
void pushVariant(duk_hthread* ctx, const Variant& value);

// Installs VBArray in the heap's global object.
void installVBArray(duk_hthread* ctx);

}  // namespace orvane
