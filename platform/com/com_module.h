// ComModule: what a loadable module (liborvane_automation.so ...) keeps to serve its classes:
// the class table, the class objects, the lock count and its registration.
//
// A module defines one ComModule (a function-local static) over its class table and exports
// its four entry points with ORVANE_MODULE_ENTRY_POINTS (module_exports.h). Every object of
// the module holds the lock count (DispatchObject with a spec naming module()), and so does a
// class object locked with lockServer; canUnloadNow is S_OK only at zero.
//
// Thread-safe: the class objects are made under a lock and the count is atomic.
#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/com/class_factory.h"
#include "platform/com/class_registration.h"
#include "platform/com/module_lock.h"
#include "platform/registry/registry.h"

namespace orvane {

// One creatable class of a module: how it is registered and how its objects are made.
struct ClassEntry {
  ClassRegistration registration;
  FunctionClassFactory::Creator create;
};

class ComModule {
 public:
  // typeLibrary, when given, is named in every class's registration.
  ComModule(std::vector<ClassEntry> classes, std::optional<Guid> typeLibrary = std::nullopt);
  // The same over a lock count kept apart, which must outlive the module: for a module whose
  // objects are made in layers below the one that makes its class table, so that they hold the
  // count without reaching up to the table.
  ComModule(std::vector<ClassEntry> classes, ModuleCount& count, std::optional<Guid> typeLibrary = std::nullopt);

  ModuleCount& lockCount() noexcept { return *count_; }
  const std::vector<ClassEntry>& classes() const noexcept { return classes_; }

  // The class object of a class of the table, made on first request and kept for the life
  // of the module. CLASS_E_CLASSNOTAVAILABLE for any other class, E_NOINTERFACE unless iid is
  // IClassFactory or IUnknown, E_POINTER for a null out. Never throws.
  HRESULT getClassObject(const Guid& clsid, const Guid& iid, ClassFactory** out) noexcept;
  // S_OK when nothing holds the module, else S_FALSE.
  HRESULT canUnloadNow() const noexcept;
  // Registers every class of the table in table order, the module at modulePath; the first
  // failure is returned (SELFREG_E_CLASS when the registry file fails). Never throws.
  HRESULT registerServer(const std::wstring& modulePath, const Registry& registry = Registry()) noexcept;
  HRESULT unregisterServer(const Registry& registry = Registry()) noexcept;

 private:
  std::vector<ClassEntry> classes_;
  ModuleCount ownCount_;
  ModuleCount* count_ = &ownCount_;
  std::mutex mutex_;
  std::unordered_map<Guid, ComPtr<ClassFactory>> classObjects_;
};

}  // namespace orvane
