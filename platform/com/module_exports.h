// The entry points every loadable module exports, and the macro that defines them over the
// module's ComModule:
//
//   ORVANE_MODULE_ENTRY_POINTS(automationModule())
//
// defines DllGetClassObject, DllCanUnloadNow, DllRegisterServer and DllUnregisterServer with C
// linkage and default visibility. Registration writes the registry file of the environment
// ($ORVANE_REGISTRY, see registry.h) with this module's own path.
#pragma once

#include <string>

#include "platform/com/com_module.h"
#include "platform/win32/module_path.h"

namespace orvane {

extern "C" {
using DllGetClassObjectFunction = HRESULT(const Guid& clsid, const Guid& iid, ClassFactory** out);
using DllCanUnloadNowFunction = HRESULT();
using DllRegisterServerFunction = HRESULT();
using DllUnregisterServerFunction = HRESULT();
}

}  // namespace orvane

#ifndef ORVANE_EXPORT
#define ORVANE_EXPORT __attribute__((visibility("default")))
#endif

// The same entry points for a module whose registration writes more than its class keys:
// registerFunction(modulePath) and unregisterFunction() return HRESULTs and never throw.
#define ORVANE_MODULE_ENTRY_POINTS_REGISTERED_BY(moduleExpression, registerFunction, unregisterFunction) \
  extern "C" ORVANE_EXPORT orvane::HRESULT DllGetClassObject(                                \
      const orvane::Guid& clsid, const orvane::Guid& iid, orvane::ClassFactory** out) {      \
    return (moduleExpression).getClassObject(clsid, iid, out);                               \
  }                                                                                          \
  extern "C" ORVANE_EXPORT orvane::HRESULT DllCanUnloadNow() {                               \
    return (moduleExpression).canUnloadNow();                                                \
  }                                                                                          \
  extern "C" ORVANE_EXPORT orvane::HRESULT DllRegisterServer() {                             \
    try {                                                                                    \
      return registerFunction(orvane::modulePath(reinterpret_cast<const void*>(&DllRegisterServer))); \
    } catch (...) {                                                                          \
      return orvane::E_FAIL; /* nothing may cross the module's boundary */                   \
    }                                                                                        \
  }                                                                                          \
  extern "C" ORVANE_EXPORT orvane::HRESULT DllUnregisterServer() { return unregisterFunction(); }

#define ORVANE_MODULE_ENTRY_POINTS(moduleExpression)                                          \
  ORVANE_MODULE_ENTRY_POINTS_REGISTERED_BY(                                                   \
      moduleExpression,                                                                       \
      [](const std::wstring& path) { return (moduleExpression).registerServer(path); },       \
      [] { return (moduleExpression).unregisterServer(); })
