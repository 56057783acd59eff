// The registry keys that make a class creatable by class id and ProgID, written and removed
// exactly (all under HKEY_CLASSES_ROOT):
//
//   <ProgID>.<version>   default = description; CLSID\ default = "{clsid}"
//   <ProgID>             default = description; CLSID\ default = "{clsid}";
//                        CurVer\ default = "<ProgID>.<version>"
//   CLSID\{clsid}        (replaced whole) default = description; ProgID\ = "<ProgID>.<version>";
//                        VersionIndependentProgID\ = "<ProgID>"; Programmable\ (empty);
//                        InprocServer32\ default = module path, ThreadingModel = threading model;
//                        TypeLib\ = "{libid}" when the class names a type library
//
// Unregistering removes CLSID\{clsid} and the two ProgID keys (a ProgID key that now names
// another class is left alone); the CLSID key itself stays. Failures of the registry file
// propagate (std::runtime_error, std::invalid_argument). Thread-safe as the registry is.
#pragma once

#include <new>
#include <optional>
#include <string>

#include "platform/com/com_hresult.h"
#include "platform/com/guid.h"
#include "platform/registry/registry.h"

namespace orvane {

struct ClassRegistration {
  Guid clsid;
  std::wstring progId;        // version-independent, e.g. "OrvaneAutomation.Model"
  std::wstring description;   // e.g. "Model Class"
  int version = 1;
  std::wstring threadingModel = L"Apartment";
  std::optional<Guid> typeLibrary = std::nullopt;

  std::wstring versionedProgId() const { return progId + L"." + std::to_wstring(version); }
};

void registerClass(const Registry& registry, const ClassRegistration& info, const std::wstring& modulePath);
void unregisterClass(const Registry& registry, const ClassRegistration& info);

// A module's type library: TypeLib\{libid}\<version> (default = name) with 0\linux = the
// module's path and FLAGS = 0. Unregistering removes the version, and the library's key when no
// other version is left.
// Runs a registration step and reports its failure as a code, as a module's entry points do
// (the registrar shows the code): S_OK, E_OUTOFMEMORY, or failure for anything else.
template <class F>
HRESULT registrationResult(F&& work, HRESULT failure = SELFREG_E_CLASS) noexcept {
  try {
    work();
    return S_OK;
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  } catch (...) {
    // The registrar learns only the code: nothing may cross the module's boundary.
    return failure;
  }
}

void registerTypeLibrary(const Registry& registry, const Guid& libid, std::wstring_view version,
                         std::wstring_view name, const std::wstring& modulePath);
void unregisterTypeLibrary(const Registry& registry, const Guid& libid, std::wstring_view version);

}  // namespace orvane
