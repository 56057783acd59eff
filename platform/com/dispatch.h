// Dispatch: an object whose members are reached by name, as scripts and callbacks reach them.
//
// Usage
// -----
// A class declares its members once, in a table of names, dispatch ids and bound member
// functions; argument and result conversions follow from the member functions' types:
//
//   class Counter : public DispatchObject<Counter> {        // dispatch_object.h
//    public:
//     static MemberTable<Counter> members() {                // or in idl/<module>.h, see there
//       return MemberTable<Counter>()
//           .property(L"count", 1, &Counter::count, &Counter::setCount)
//           .method(L"add", 2, &Counter::add, {Variant(1)})  // last argument optional, default 1
//           .get(L"name", 3, &Counter::name);
//     }
//     std::int32_t count() const;  void setCount(std::int32_t);
//     std::int32_t add(std::int32_t step);  std::wstring name() const;
//   };
//
// Parameter and result types: Variant (passed as is; an omitted optional argument without a
// default arrives as Variant::missing()), std::wstring, bool, std::int16_t, std::int32_t,
// std::int64_t, float, double, SafeArray, ComPtr<Dispatch> or ComPtr<AnyDispatchClass>
// (member_table.h; specialise ArgTraits for more). Member functions may be const/noexcept.
//
// A class of a module names its interface in idl/<module>.h as a spec struct, and the table
// can live there too, bound to whatever class T implements it:
//
//   struct CounterSpec {
//     static constexpr Guid clsid = guid("...");  static constexpr Guid iid = guid("...");
//     static ComModule& module();                  // objects hold the module's lock
//     template <class T> static MemberTable<T> members() {
//       return MemberTable<T>().property(L"count", 1, &T::count, &T::setCount); }
//   };
//   class Counter : public DispatchObject<Counter, CounterSpec> { ... };
//
// A module lists its creatable classes in a ComModule (com_module.h: registration keys and
// creators) and exports the four entry points with ORVANE_MODULE_ENTRY_POINTS
// (module_exports.h). Objects crossing an interface "by address" use handles
// (handle_table.h); methods of automation objects run under the guard (error_guard.h).
//
// Calling by name (call_by_name.h): callMethod(*obj, L"add", {Variant(2)}),
// getProperty(*obj, L"count"), putProperty(*obj, L"count", Variant(5)); a callback resolved
// once and skipped when optional and missing: NamedMember(obj, L"groupComplete", kOptional),
// then member.call({args}); callbackResultIsTrue(result) reads a handler's answer.
// Creating by class id or ProgID (activation.h): createInstance(clsid) or
// createInstance(L"OrvaneAutomation.DataSource"); tests and programs may register a class
// object in the process with ClassObjectRegistration instead of the registry.
//
// Objects whose members are known only when they run (script objects) derive from Dispatch
// itself and implement findName and invoke.
//
// Errors are ComError exceptions (platform/oleaut/com_error.h): DISP_E_UNKNOWNNAME for a name
// the object lacks, DISP_E_MEMBERNOTFOUND for an id it lacks or a get/put/method it does not
// offer, DISP_E_BADPARAMCOUNT, DISP_E_PARAMNOTOPTIONAL, DISP_E_TYPEMISMATCH / DISP_E_OVERFLOW
// from the argument conversions, and whatever the member itself throws.
//
// Objects are single-apartment: one thread uses an object (unknown.h).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "platform/com/guid.h"
#include "platform/oleaut/unknown.h"
#include "platform/oleaut/variant.h"

namespace orvane {

using DispId = std::int32_t;

// The id of no member: what an optional callback name that was not found resolves to.
inline constexpr DispId DISPID_UNKNOWN = -1;

// What an invocation asks for; a caller may combine METHOD and PROPERTYGET (a script's
// "obj.x(...)" may mean either).
using InvokeFlags = std::uint16_t;
inline constexpr InvokeFlags DISPATCH_METHOD = 1;
inline constexpr InvokeFlags DISPATCH_PROPERTYGET = 2;
inline constexpr InvokeFlags DISPATCH_PROPERTYPUT = 4;
inline constexpr InvokeFlags DISPATCH_PROPERTYPUTREF = 8;

class Dispatch : public Unknown {
 public:
  ~Dispatch() override;

  // The id of a member, names compared ignoring case; nothing when there is no such member.
  virtual std::optional<DispId> findName(std::wstring_view name) const = 0;

  // Runs a member. args are in the order of the member's parameters (first argument first);
  // for a property put the new value is the last argument. Throws ComError as described above.
  virtual Variant invoke(DispId id, InvokeFlags flags, std::span<const Variant> args) = 0;

  // True when the object answers the interface (QueryInterface's stand-in): IUnknown and
  // IDispatch always; a class adds its own interface.
  virtual bool answers(const Guid& iid) const;

  // ISupportErrorInfo: true only for the interfaces whose failures the class describes.
  virtual bool supportsErrorInfo(const Guid& iid) const;

  // True when the object is a script's and that script's run was stopped or its call spent its
  // time budget; false for our own objects. A long loop of a loaded module asks the script
  // objects it was handed: the host's other state lies beyond the module's reach.
  virtual bool runStopRequested() const { return false; }

  // findName, throwing ComError DISP_E_UNKNOWNNAME ("Unknown name.") when missing.
  DispId idOfName(std::wstring_view name) const;

 private:
  friend class HandleTable;
  bool hasHandle_ = false;  // the handle table forgets the object when it dies
};

// The Dispatch object a value holds (VT_DISPATCH or VT_UNKNOWN, by reference or not), or null
// for a null object. Anything else throws ComError DISP_E_TYPEMISMATCH.
ComPtr<Dispatch> dispatchOf(const Variant& value);

// The object as the given Dispatch-derived class, or null when it is another class.
template <class T>
ComPtr<T> queryObject(const ComPtr<Dispatch>& object) {
  return ComPtr<T>(dynamic_cast<T*>(object.get()));
}

}  // namespace orvane
