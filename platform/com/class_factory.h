// ClassFactory: makes the objects of one class (a class object, as activation hands out).
//
// createInstance gives a new object that answers the asked interface; an object that does not
// is released at once and ComError E_NOINTERFACE thrown. Failures of the creator propagate
// (ComError, std::bad_alloc ...). lockServer holds the module's lock count (com_module.h).
#pragma once

#include <functional>

#include "platform/com/dispatch.h"
#include "platform/com/module_lock.h"
#include "platform/oleaut/com_error.h"

namespace orvane {

class ClassFactory : public Unknown {
 public:
  virtual ComPtr<Dispatch> createInstance(const Guid& iid = IID_IDispatch) = 0;
  virtual void lockServer(bool lock) = 0;
};

// A factory that calls a creator; lockServer counts on the given module count, if any.
class FunctionClassFactory : public ClassFactory {
 public:
  using Creator = std::function<ComPtr<Dispatch>()>;
  explicit FunctionClassFactory(Creator create, ModuleCount* count = nullptr)
      : create_(std::move(create)), count_(count) {}

  ComPtr<Dispatch> createInstance(const Guid& iid = IID_IDispatch) override {
    ComPtr<Dispatch> object = create_();
    if (!object || !object->answers(iid))
      throw ComError(E_NOINTERFACE, L"The object does not answer the requested interface");
    return object;
  }
  void lockServer(bool lock) override {
    if (!count_) return;
    lock ? count_->lock() : count_->unlock();
  }

 private:
  Creator create_;
  ModuleCount* count_;
};

// The creator of class T made with new (T must be default-constructible).
template <class T>
FunctionClassFactory::Creator creatorOf() {
  return [] { return ComPtr<Dispatch>(new T()); };
}

}  // namespace orvane
