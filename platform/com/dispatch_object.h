// DispatchObject<T, Spec>: a Dispatch class whose members come from a MemberTable.
//
// The table is Spec::members<T>() when the spec (a struct of idl/) declares one, otherwise
// T::members(). A spec may also give:
//   static constexpr Guid iid          the class's own interface: answered, and the one whose
//                                      failures the class describes (supportsErrorInfo);
//   static ComModule& module()         the module whose lock every live object holds, so that
//                                      the module is not unloaded under it (com_module.h).
// Only a separate spec can name module(): T itself is incomplete where the base is made.
// The table is built once, on first use.
#pragma once

#include <type_traits>

#include "platform/com/dispatch.h"
#include "platform/com/member_table.h"
#include "platform/com/module_lock.h"

namespace orvane {

template <class T, class Spec = T>
class DispatchObject : public Dispatch {
 public:
  static const MemberTable<T>& memberTable() {
    static const MemberTable<T> table = [] {
      if constexpr (requires { Spec::template members<T>(); })
        return Spec::template members<T>();
      else
        return T::members();
    }();
    return table;
  }

  std::optional<DispId> findName(std::wstring_view name) const override {
    return memberTable().findName(name);
  }

  Variant invoke(DispId id, InvokeFlags flags, std::span<const Variant> args) override {
    return memberTable().invoke(*this, id, flags, args);
  }

  bool answers(const Guid& iid) const override {
    if constexpr (requires { Spec::iid; })
      if (iid == Spec::iid) return true;
    return Dispatch::answers(iid);
  }

  bool supportsErrorInfo(const Guid& iid) const override {
    if constexpr (requires { Spec::iid; })
      return iid == Spec::iid;
    else
      return false;
  }

 private:
  struct NoLock {};
  static auto moduleLock() {
    if constexpr (requires { Spec::module(); })
      return ModuleLock(Spec::module());
    else
      return NoLock{};
  }
  [[no_unique_address]] decltype(moduleLock()) lock_ = moduleLock();
};

}  // namespace orvane
