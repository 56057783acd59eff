// AutomationObject<T, Spec>: the base of the automation module's classes whose members run
// under the method guard (platform/com/error_guard.h): a member's COM error keeps its HRESULT
// (and is shown when it has a description), out of memory is E_OUTOFMEMORY, a runtime error
// E_FAIL and anything else E_UNEXPECTED; the caller gets a bare ComError with that code.
// Argument conversion errors are not the member's and reach the caller as they are.
//
// Single-apartment like every object (platform/oleaut/unknown.h).
#pragma once

#include "platform/com/dispatch_object.h"
#include "platform/com/error_guard.h"

namespace orvane {

template <class T, class Spec>
class AutomationObject : public DispatchObject<T, Spec> {
 public:
  Variant invoke(DispId id, InvokeFlags flags, std::span<const Variant> args) override {
    static const MemberTableCore::Around guard = [](const MemberTableCore::MemberCall& member) {
      return callGuarded(member);
    };
    return DispatchObject<T, Spec>::memberTable().invoke(*this, id, flags, args, &guard);
  }
};

}  // namespace orvane
