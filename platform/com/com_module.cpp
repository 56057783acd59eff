/*
 * Serves a module's class table. Class objects are made on first request per class id, under a
 * mutex, and cached; unloading is allowed only at a zero lock count; registration walks the table
 * and turns any failure into a code.
 */
#include "platform/com/com_module.h"

#include "platform/com/com_hresult.h"

namespace orvane {

ComModule::ComModule(std::vector<ClassEntry> classes, std::optional<Guid> typeLibrary)
    : classes_(std::move(classes)) {
  // Each entry's typeLibrary is overwritten, so passing nullopt clears one the table set.
  for (auto& entry : classes_) entry.registration.typeLibrary = typeLibrary;
}

ComModule::ComModule(std::vector<ClassEntry> classes, ModuleCount& count, std::optional<Guid> typeLibrary)
    : ComModule(std::move(classes), typeLibrary) {
  // Replaces the default pointer to ownCount_, so factories and lockCount use the shared count.
  count_ = &count;
}

HRESULT ComModule::getClassObject(const Guid& clsid, const Guid& iid, ClassFactory** out) noexcept {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (iid != IID_IClassFactory && iid != IID_IUnknown) return E_NOINTERFACE;
  try {
    std::lock_guard lock(mutex_);
    // operator[] inserts a null entry for an unknown id; it is erased below, so the map holds only
    // made factories.
    auto& factory = classObjects_[clsid];
    if (!factory) {
      const ClassEntry* entry = nullptr;
      // There is no break, so a class id listed twice resolves to its last entry.
      for (const auto& candidate : classes_)
        if (candidate.registration.clsid == clsid) entry = &candidate;
      if (!entry) {
        classObjects_.erase(clsid);
        return CLASS_E_CLASSNOTAVAILABLE;
      }
      factory = ComPtr<ClassFactory>(new FunctionClassFactory(entry->create, count_));
    }
    // The caller gets its own reference while the map keeps one, so the class object lives as long
    // as the module.
    factory->addRef();
    *out = factory.get();
    return S_OK;
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
}

HRESULT ComModule::canUnloadNow() const noexcept { return count_->count() == 0 ? S_OK : S_FALSE; }

HRESULT ComModule::registerServer(const std::wstring& modulePath, const Registry& registry) noexcept {
  return registrationResult([&] {
    for (const auto& entry : classes_) registerClass(registry, entry.registration, modulePath);
  });
}

HRESULT ComModule::unregisterServer(const Registry& registry) noexcept {
  return registrationResult([&] {
    for (const auto& entry : classes_) unregisterClass(registry, entry.registration);
  });
}

}  // namespace orvane
