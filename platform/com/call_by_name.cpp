/*
 * Calls members of a Dispatch object by their names. The free functions look up the name's id on
 * every call. NamedMember looks the id up once when it is built and reuses it afterwards. An
 * optional NamedMember whose name was not found turns every call into a no-op that returns Empty.
 */
#include "platform/com/call_by_name.h"

#include "platform/oleaut/com_error.h"
#include "platform/oleaut/conversion.h"

namespace orvane {

// The arguments are passed as given, and the result of the invoke is returned as it is.
Variant callMethod(Dispatch& object, std::wstring_view name, const std::vector<Variant>& args) {
  return object.invoke(object.idOfName(name), DISPATCH_METHOD, args);
}

Variant getProperty(Dispatch& object, std::wstring_view name, const std::vector<Variant>& args) {
  return object.invoke(object.idOfName(name), DISPATCH_PROPERTYGET, args);
}

void putProperty(Dispatch& object, std::wstring_view name, const Variant& value) {
  // The value is passed as a one-element span, with no copy into a vector.
  object.invoke(object.idOfName(name), DISPATCH_PROPERTYPUT, std::span<const Variant>(&value, 1));
}

NamedMember::NamedMember(ComPtr<Dispatch> object, std::wstring_view name, MemberPresence presence)
    : object_(std::move(object)), name_(name) {
  if (!object_) throw ComError(E_POINTER, L"No object to call " + name_ + L" on");
  if (auto id = object_->findName(name)) {
    id_ = *id;
  } else if (presence == kRequired) {
    throw ComError(DISP_E_UNKNOWNNAME, L"Unknown name: " + name_);
  }
}

Variant NamedMember::call(const std::vector<Variant>& args) const {
  if (!exists()) return Variant();
  return object_->invoke(id_, DISPATCH_METHOD, args);
}

Variant NamedMember::get(const std::vector<Variant>& args) const {
  if (!exists()) return Variant();
  return object_->invoke(id_, DISPATCH_PROPERTYGET, args);
}

void NamedMember::put(const Variant& value) const {
  if (!exists()) return;
  object_->invoke(id_, DISPATCH_PROPERTYPUT, std::span<const Variant>(&value, 1));
}

bool callbackResultIsTrue(const Variant& result) {
  // A callback that returns nothing, or returns Empty by reference, counts as false without any
  // conversion. Any other result goes through toBool, which may throw on values it cannot convert.
  if (result.deref().isEmpty()) return false;
  return toBool(result);
}

}  // namespace orvane
