/*
 * Base Dispatch behaviour: a name lookup that throws, the interfaces every object answers, and
 * getting a Dispatch out of a Variant.
 */
#include "platform/com/dispatch.h"

#include "platform/com/handle_table.h"
#include "platform/oleaut/com_error.h"

namespace orvane {

Dispatch::~Dispatch() {
  // Only an object that was given a handle is removed from the handle table.
  if (hasHandle_) HandleTable::instance().forget(*this);
}

bool Dispatch::answers(const Guid& iid) const {
  return iid == IID_IUnknown || iid == IID_IDispatch;
}

bool Dispatch::supportsErrorInfo(const Guid&) const { return false; }

DispId Dispatch::idOfName(std::wstring_view name) const {
  if (auto id = findName(name)) return *id;
  throw ComError(DISP_E_UNKNOWNNAME, L"Unknown name: " + std::wstring(name));
}

ComPtr<Dispatch> dispatchOf(const Variant& value) {
  // deref lets a by-reference variant be read as the value it refers to.
  const Variant& v = value.deref();
  if (v.vt() != VT_DISPATCH && v.vt() != VT_UNKNOWN)
    throw ComError(DISP_E_TYPEMISMATCH, L"Type mismatch: an object was expected");
  Unknown* object = v.object();
  // A null object comes back as null rather than as a type mismatch.
  if (!object) return nullptr;
  auto* dispatch = dynamic_cast<Dispatch*>(object);
  // An Unknown that is not a Dispatch has no members to call, so it is rejected.
  if (!dispatch) throw ComError(DISP_E_TYPEMISMATCH, L"Type mismatch: the object has no members");
  return ComPtr<Dispatch>(dispatch);
}

}  // namespace orvane
