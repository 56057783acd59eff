/*
 * Converts between duktape values and host Variants and installs the VBArray global. jsToVariant
 * opens a Conversion budget from the engine's memory limit and walks the value through toVariant,
 * which charges strings and array slots to that budget and tracks nesting depth; pushVariant goes
 * the other way. Safe arrays cross as plain objects holding a hidden pointer to a heap-allocated
 * shared_ptr, freed by a finalizer, so the script can hand the same array back or open it with
 * VBArray. Every VBArray native runs inside hostCall, so the ComErrors thrown here become script
 * errors.
 */
#include "platform/script/js_values.h"

#include <duktape.h>

#include <cmath>
#include <memory>

#include "platform/oleaut/com_error.h"
#include "platform/oleaut/conversion.h"
#include "platform/oleaut/ole_date.h"
#include "platform/oleaut/safe_array.h"
#include "platform/script/script_text.h"
#include "platform/script/host_call.h"
#include "platform/script/script_engine.h"
#include "platform/script/script_objects.h"
#include "platform/win32/interruption.h"

namespace orvane {
namespace {

// Duktape hidden symbols cannot be reached from script code, so a script can neither read nor
// replace this pointer.
constexpr const char* kArrayKey = DUK_HIDDEN_SYMBOL("safeArray");

using SharedArray = std::shared_ptr<const SafeArray>;

// Runs as the object's finalizer with the object at index 0. It deletes the heap-allocated
// shared_ptr, dropping this object's share of the array, then stores null, so a second run deletes
// nothing.
duk_ret_t releaseArray(duk_context* ctx) {
  if (duk_get_prop_string(ctx, 0, kArrayKey)) {
    delete static_cast<SharedArray*>(duk_get_pointer(ctx, -1));
    duk_pop(ctx);
    duk_push_pointer(ctx, nullptr);
    duk_put_prop_string(ctx, 0, kArrayKey);
  }
  return 0;
}

// Gives the object at index the array (and a finalizer that lets it go).
void attachArray(duk_context* ctx, duk_idx_t index, SharedArray array) {
  // Normalized first because the pushes below move the stack top, and a relative index such as -1
  // would then name the wrong slot.
  index = duk_normalize_index(ctx, index);
  duk_push_pointer(ctx, new SharedArray(std::move(array)));
  duk_put_prop_string(ctx, index, kArrayKey);
  duk_push_c_function(ctx, releaseArray, 1);
  duk_set_finalizer(ctx, index);
}

// The array an object holds (a safe array handed to the script, or a VBArray), or null.
const SharedArray* arrayOf(duk_context* ctx, duk_idx_t index) {
  if (!duk_is_object(ctx, index)) return nullptr;
  const SharedArray* array = nullptr;
  if (duk_get_prop_string(ctx, index, kArrayKey)) array = static_cast<const SharedArray*>(duk_get_pointer(ctx, -1));
  // duk_get_prop_string pushes a value even when the property is missing, so this pop is needed on
  // both paths.
  duk_pop(ctx);
  return array;
}

bool isDate(duk_context* ctx, duk_idx_t index) {
  if (!duk_is_object(ctx, index)) return false;
  duk_get_global_string(ctx, "Date");
  // Checked against the current global Date, so any object whose prototype chain reaches
  // Date.prototype counts.
  const bool date = duk_instanceof(ctx, index, -1);
  duk_pop(ctx);
  return date;
}

double dateField(duk_context* ctx, duk_idx_t index, const char* getter) {
  // Calls the named method on the Date with no arguments and reads the number it leaves on the
  // stack.
  duk_push_string(ctx, getter);
  duk_call_prop(ctx, index, 0);
  const double v = duk_get_number(ctx, -1);
  duk_pop(ctx);
  return v;
}

Variant dateToVariant(duk_context* ctx, duk_idx_t index) {
  SystemTime t;
  const double year = dateField(ctx, index, "getFullYear");
  // An invalid Date reports NaN from every getter, so checking the year is enough.
  if (std::isnan(year)) throw ComError(DISP_E_TYPEMISMATCH, L"An invalid Date cannot be passed.", kScriptEngineSource);
  t.year = static_cast<int>(year);
  // getMonth counts from 0, so January (0) becomes month 1.
  t.month = static_cast<int>(dateField(ctx, index, "getMonth")) + 1;
  t.day = static_cast<int>(dateField(ctx, index, "getDate"));
  t.hour = static_cast<int>(dateField(ctx, index, "getHours"));
  t.minute = static_cast<int>(dateField(ctx, index, "getMinutes"));
  t.second = static_cast<int>(dateField(ctx, index, "getSeconds"));
  t.milliseconds = static_cast<int>(dateField(ctx, index, "getMilliseconds"));
  double oleDate = 0;
  // The range check is left to systemTimeToVariantTime; an out-of-range year becomes
  // DISP_E_OVERFLOW.
  if (!systemTimeToVariantTime(t, oleDate))
    throw ComError(DISP_E_OVERFLOW, L"The Date lies outside the years 100 to 9999.", kScriptEngineSource);
  return Variant::fromDate(oleDate);
}

void pushDate(duk_context* ctx, double oleDate) {
  SystemTime t;
  // An OLE date that does not convert becomes NaN instead of an error.
  if (!variantTimeToSystemTime(oleDate, t)) {
    duk_push_nan(ctx);
    return;
  }
  duk_get_global_string(ctx, "Date");
  // Pushes the seven local-time arguments of new Date(year, month - 1, day, ...), the reverse of
  // dateToVariant.
  for (int v : {t.year, t.month - 1, t.day, t.hour, t.minute, t.second, t.milliseconds}) duk_push_int(ctx, v);
  duk_new(ctx, 7);
}

// What one conversion of a script value may still make in host memory, and how deep it is in
// nested arrays.
struct Conversion {
  // One budget for the whole conversion of a value, so every nested array and string draws from
  // it.
  std::size_t bytesLeft;
  int depth = 0;

  void take(std::size_t bytes) {
    // Throws before subtracting, and the throw abandons the conversion; with 1000 bytes left, a
    // 600-byte charge leaves 400 and a further 500-byte one throws.
    if (bytes > bytesLeft)
      throw ComError(E_OUTOFMEMORY,
                     L"The value is too large to pass to the host: it would take more memory than the script's "
                     L"heap may hold.",
                     kScriptEngineSource);
    bytesLeft -= bytes;
  }
};

// Interruption is polled at elements 0, 4096, 8192 and so on.
constexpr std::int64_t kElementsBetweenInterruptionChecks = 4096;

Variant toVariant(duk_context* ctx, duk_idx_t index, Conversion& conversion);

Variant arrayToVariant(duk_context* ctx, duk_idx_t index, Conversion& conversion) {
  // An array that holds itself would recurse without end; it instead reaches this check after 32
  // levels.
  if (conversion.depth >= kDeepestScriptArray)
    throw ComError(DISP_E_TYPEMISMATCH,
                   L"Arrays nested more than " + std::to_wstring(kDeepestScriptArray) +
                       L" deep (or an array holding itself) cannot be passed to the host.",
                   kScriptEngineSource);
  // A sparse array's length costs the script nothing; its elements would cost the host.
  const auto n = static_cast<std::int64_t>(duk_get_length(ctx, index));
  // The slots are charged before the SafeArray is made, so a sparse array with a huge length fails
  // here instead of allocating.
  conversion.take(static_cast<std::size_t>(n) * sizeof(Variant));
  SafeArray array = SafeArray::vector(n);
  ++conversion.depth;
  for (std::int64_t i = 0; i < n; ++i) {
    if (i % kElementsBetweenInterruptionChecks == 0) throwIfInterruptionRequested();
    duk_get_prop_index(ctx, index, static_cast<duk_uarridx_t>(i));
    // Holes and missing indices read as undefined and become EMPTY.
    array.data()[static_cast<std::size_t>(i)] = toVariant(ctx, -1, conversion);
    duk_pop(ctx);
  }
  // Restored only on success; a throw abandons the whole Conversion, so the stale depth is never
  // read.
  --conversion.depth;
  return Variant::fromArray(std::move(array));
}

// ---- VBArray -----------------------------------------------------------------------------

const SafeArray& thisArray(duk_context* ctx) {
  duk_push_this(ctx);
  const SharedArray* array = arrayOf(ctx, -1);
  duk_pop(ctx);
  if (!array || !*array) throw ComError(DISP_E_TYPEMISMATCH, L"VBArray expected.", kScriptEngineSource);
  // The reference stays valid after the pop because the call frame keeps `this`, and with it the
  // shared_ptr, alive.
  return **array;
}

int dimensionArgument(duk_context* ctx, const SafeArray& array) {
  // An omitted argument means dimension 1; on a 2-D array, ubound(3) throws DISP_E_BADINDEX.
  const int dimension = duk_is_undefined(ctx, 0) ? 1 : duk_to_int(ctx, 0);
  if (dimension < 1 || dimension > array.dimensions())
    throw ComError(DISP_E_BADINDEX, L"Subscript out of range.", kScriptEngineSource);
  return dimension;
}

// Works both as new VBArray(x) and as a plain VBArray(x) call; a plain call builds the object and
// gives it VBArray.prototype itself.
duk_ret_t vbArrayConstruct(duk_context* ctx) {
  return hostCall(ctx, [&] {
    const SharedArray* array = arrayOf(ctx, 0);
    if (!array) throw ComError(DISP_E_TYPEMISMATCH, L"VBArray expected: the value is not a safe array.", kScriptEngineSource);
    // This copy becomes the new object's own share, so it and the argument keep the array alive
    // independently.
    const SharedArray keep = *array;
    if (!duk_is_constructor_call(ctx)) {
      duk_push_object(ctx);
      duk_get_global_string(ctx, "VBArray");
      duk_get_prop_string(ctx, -1, "prototype");
      // The stack is object, VBArray, prototype here, so -3 is the new object; the pop then drops
      // VBArray.
      duk_set_prototype(ctx, -3);
      duk_pop(ctx);
    } else {
      duk_push_this(ctx);
    }
    attachArray(ctx, -1, keep);
    return 1;
  });
}

duk_ret_t vbArrayToArray(duk_context* ctx) {
  return hostCall(ctx, [&] {
    const SafeArray& array = thisArray(ctx);
    const duk_idx_t out = duk_push_array(ctx);
    duk_uarridx_t i = 0;
    // Elements are pushed in the order data() stores them, so a multi-dimensional array comes out
    // flattened.
    for (const Variant& v : array.data()) {
      if (i % kElementsBetweenInterruptionChecks == 0) throwIfInterruptionRequested();
      pushVariant(ctx, v);
      duk_put_prop_index(ctx, out, i++);
    }
    return 1;
  });
}

duk_ret_t vbArrayUbound(duk_context* ctx) {
  return hostCall(ctx, [&] {
    const SafeArray& array = thisArray(ctx);
    duk_push_number(ctx, static_cast<double>(array.upperBound(dimensionArgument(ctx, array))));
    return 1;
  });
}

duk_ret_t vbArrayLbound(duk_context* ctx) {
  return hostCall(ctx, [&] {
    const SafeArray& array = thisArray(ctx);
    duk_push_number(ctx, static_cast<double>(array.lowerBound(dimensionArgument(ctx, array))));
    return 1;
  });
}

duk_ret_t vbArrayDimensions(duk_context* ctx) {
  return hostCall(ctx, [&] {
    duk_push_int(ctx, thisArray(ctx).dimensions());
    return 1;
  });
}

duk_ret_t vbArrayGetItem(duk_context* ctx) {
  return hostCall(ctx, [&] {
    const SafeArray& array = thisArray(ctx);
    // With DUK_VARARGS the stack top is the argument count; getItem(1, 2) on a 2-D array gives n =
    // 2.
    const duk_idx_t n = duk_get_top(ctx);
    if (n != array.dimensions())
      throw ComError(DISP_E_BADPARAMCOUNT, L"getItem takes one index per dimension (" +
                                               std::to_wstring(array.dimensions()) + L").", kScriptEngineSource);
    std::int64_t index[3] = {0, 0, 0};
    if (n > 3) throw ComError(DISP_E_BADINDEX, L"Subscript out of range.", kScriptEngineSource);
    // Indices are truncated toward zero, so getItem(1.9) reads index 1.
    for (duk_idx_t i = 0; i < n; ++i) index[i] = static_cast<std::int64_t>(duk_to_number(ctx, i));
    const Variant& v = n == 1 ? array.at({index[0]}) : n == 2 ? array.at({index[0], index[1]})
                                                              : array.at({index[0], index[1], index[2]});
    pushVariant(ctx, v);
    return 1;
  });
}

}  // namespace

void throwIntoScript(duk_context* ctx, const ComError& err) {
  // An empty description falls back to the HRESULT's own text.
  const std::string text = toScriptText(err.description().empty() ? fromScriptText(hresultText(err.hr())) : err.description());
  duk_push_error_object(ctx, DUK_ERR_ERROR, "%s", text.c_str());
  // Besides the message, the error carries number (the HRESULT as a signed int) and description,
  // so a script's catch can read both.
  duk_push_int(ctx, static_cast<duk_int_t>(err.hr()));
  duk_put_prop_string(ctx, -2, "number");
  duk_push_string(ctx, text.c_str());
  duk_put_prop_string(ctx, -2, "description");
  duk_throw(ctx);
  __builtin_unreachable();  // duk_throw does not return, though it is not declared so
}

// hostCall runs this before every native body.
void checkStopFromScript(duk_context* ctx) { ScriptEngine::of(ctx).checkStop(); }

Variant jsToVariant(duk_context* ctx, int index) {
  // A fresh budget for each top-level value, equal to the heap's memory limit.
  Conversion conversion{ScriptEngine::of(ctx).limits().memoryLimitBytes};
  return toVariant(ctx, index, conversion);
}

namespace {

Variant toVariant(duk_context* ctx, duk_idx_t index, Conversion& conversion) {
  // Normalized so that recursive calls, which push onto the stack, keep addressing the same value.
  const duk_idx_t i = duk_normalize_index(ctx, index);
  switch (duk_get_type(ctx, i)) {
    case DUK_TYPE_NONE:
    case DUK_TYPE_UNDEFINED:
      return Variant();
    case DUK_TYPE_NULL:
      return Variant::null();
    case DUK_TYPE_BOOLEAN:
      return Variant::fromBool(duk_get_boolean(ctx, i) != 0);
    case DUK_TYPE_NUMBER: {
      const double d = duk_get_number(ctx, i);
      // Whole numbers in int32 range become VT_I4, except -0, whose sign would be lost. 3.0 gives
      // VT_I4 3; 3.5, 2^31, NaN and Infinity give VT_R8.
      if (d >= -2147483648.0 && d <= 2147483647.0 && d == std::floor(d) && !(d == 0 && std::signbit(d)))
        return Variant(static_cast<std::int32_t>(d));
      return Variant(d);
    }
    case DUK_TYPE_STRING: {
      duk_size_t length = 0;
      const char* s = duk_get_lstring(ctx, i, &length);
      // Charged at sizeof(wchar_t) for each byte of the script string.
      conversion.take(length * sizeof(wchar_t));
      return Variant(fromScriptText(std::string_view(s, length)));
    }
    default:
      break;
  }
  // Checked before the array, Date and object tests, so an object carrying a safe array passes
  // that array back, not itself.
  if (const SharedArray* array = arrayOf(ctx, i)) return Variant::fromArray(**array);
  if (duk_is_array(ctx, i)) return arrayToVariant(ctx, i, conversion);
  if (isDate(ctx, i)) return dateToVariant(ctx, i);
  if (duk_is_object(ctx, i) || duk_is_lightfunc(ctx, i)) return scriptObjectToVariant(ctx, i);
  throw ComError(DISP_E_TYPEMISMATCH, L"This script value cannot be passed to the host.", kScriptEngineSource);
}

}  // namespace

void pushVariant(duk_context* ctx, const Variant& value) {
  const Variant& v = value.deref();
  // Arrays become plain objects without VBArray.prototype; the script opens them with new
  // VBArray(value).
  if (v.isArray()) {
    duk_push_object(ctx);
    attachArray(ctx, -1, std::make_shared<const SafeArray>(v.array()));
    return;
  }
  switch (v.vt()) {
    case VT_EMPTY:
    case VT_ERROR:
      duk_push_undefined(ctx);
      return;
    case VT_NULL:
      duk_push_null(ctx);
      return;
    case VT_BOOL:
      duk_push_boolean(ctx, v.boolean());
      return;
    case VT_BSTR: {
      const std::string s = toScriptText(v.bstr());
      duk_push_lstring(ctx, s.data(), s.size());
      return;
    }
    case VT_DATE:
      pushDate(ctx, v.date());
      return;
    case VT_DISPATCH:
    case VT_UNKNOWN:
      pushHostObject(ctx, v);
      return;
    case VT_I4:
      duk_push_int(ctx, v.i4());
      return;
    default:
      duk_push_number(ctx, toDouble(v, kLocaleEnglishUS));
      return;
  }
}

void installVBArray(duk_context* ctx) {
  // The constructor takes one argument and gets a fresh prototype holding the five methods.
  // getItem takes any number of arguments, and the finished function is stored as the global
  // VBArray.
  duk_push_c_function(ctx, vbArrayConstruct, 1);
  duk_push_object(ctx);
  const struct {
    const char* name;
    duk_c_function fn;
    duk_idx_t args;
  } methods[] = {{"toArray", vbArrayToArray, 0},     {"ubound", vbArrayUbound, 1},
                 {"lbound", vbArrayLbound, 1},       {"getItem", vbArrayGetItem, DUK_VARARGS},
                 {"dimensions", vbArrayDimensions, 0}};
  for (const auto& m : methods) {
    duk_push_c_function(ctx, m.fn, m.args);
    duk_put_prop_string(ctx, -2, m.name);
  }
  duk_put_prop_string(ctx, -2, "prototype");
  duk_put_global_string(ctx, "VBArray");
}

}  // namespace orvane
