// Activation: creating objects by class id or ProgID (CoCreateInstance's stand-in).
//
// A class is found first among the class objects registered in this process
// (registerClassObject: for tests, and for modules linked into a program), then in the
// registry file (HKEY_CLASSES_ROOT\CLSID\{clsid}\InprocServer32 names the module's .so): the
// module is loaded once per process (dlopen, never unloaded) and its DllGetClassObject asked.
// A ProgID is resolved through HKEY_CLASSES_ROOT\<ProgID>\CLSID (following CurVer when a
// version-independent ProgID has no CLSID of its own); "{clsid}" text is accepted as well.
//
// Errors (ComError): CO_E_CLASSSTRING for a ProgID that is not registered, REGDB_E_CLASSNOTREG
// for a class id that is not, CO_E_DLLNOTFOUND when the module cannot be loaded (the loader's
// text in the description), CO_E_ERRORINDLL when it lacks the entry point, the module's own
// HRESULT (CLASS_E_CLASSNOTAVAILABLE ...) when it refuses the class, E_NOINTERFACE when the
// object does not answer iid, and whatever the class's creator throws. Registry file failures
// propagate as std::runtime_error.
//
// Thread-safe; the objects made belong to the calling thread.
#pragma once

#include <string_view>

#include "platform/com/class_factory.h"
#include "platform/com/guid.h"

namespace orvane {

ComPtr<ClassFactory> getClassObject(const Guid& clsid);
ComPtr<Dispatch> createInstance(const Guid& clsid, const Guid& iid = IID_IDispatch);
ComPtr<Dispatch> createInstance(std::wstring_view progIdOrClsid, const Guid& iid = IID_IDispatch);

// The class id of a ProgID (or of "{clsid}" text); ComError CO_E_CLASSSTRING when unknown.
Guid clsidFromProgId(std::wstring_view progId);

// A class object registered in this process until the registration is destroyed. A ProgID,
// when given, resolves to the class in this process before the registry is read.
class ClassObjectRegistration {
 public:
  ClassObjectRegistration(const Guid& clsid, ComPtr<ClassFactory> factory, std::wstring progId = {});
  ~ClassObjectRegistration();
  ClassObjectRegistration(const ClassObjectRegistration&) = delete;
  ClassObjectRegistration& operator=(const ClassObjectRegistration&) = delete;

 private:
  Guid clsid_;
  std::wstring progId_;
};

}  // namespace orvane
