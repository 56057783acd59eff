// The OrvaneManagement module: its class table (the snap-in, the four observer objects of the
// controls, the About object) and what registration writes:
//   HKCR: the class and ProgID keys of the snap-in and the observers
//     ("OrvaneManagement.<Class>[.1]", type library named), the About object's ("MMCSnapInAbout.1", threading model Both, no library), the
//     type library;
//   HKLM\Software\Microsoft\MMC\Snapins\{snap-in clsid}: default "MMCSnapIn", NameString
//     "Orvane", About = the About object's class id, subkey StandAlone; replaced whole.
// Unregistering removes exactly these keys and leaves their parents. The first failure is
// returned (SELFREG_E_CLASS for a registry file that fails); never throws.
#pragma once

#include <string>

#include "idl/orvane_management.h"
#include "platform/registry/registry.h"

namespace orvane {

inline constexpr const wchar_t* kSnapInAboutClassText = L"{FCD956EF-41E3-43d8-A3ED-25E4216F3F5D}";

HRESULT registerManagementModule(const std::wstring& modulePath, const Registry& registry = Registry()) noexcept;
HRESULT unregisterManagementModule(const Registry& registry = Registry()) noexcept;

}  // namespace orvane
