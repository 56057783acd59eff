// The OrvaneManagement module's class ids, ProgIDs, node types and fixed texts.
#pragma once

#include "platform/com/com_module.h"
#include "platform/com/guid.h"

namespace orvane {

// The module's ComModule (console/module/management_module.cpp), over the count of its objects
// (console/shell/management_objects.h).
ComModule& managementModule();

inline constexpr Guid kManagementTypeLibrary = guid("1D25E42B-E0FE-491A-BD2B-5336BB27224B");
inline constexpr const wchar_t* kManagementTypeLibraryName = L"OrvaneManagement 1.0 Type Library";

inline constexpr Guid CLSID_MMCSnapIn = guid("18715E0D-F7D5-467E-A463-5A4E6B85614F");
inline constexpr Guid IID_IMMCSnapIn = guid("E4EB9B21-0A51-4AE2-A9E9-FF5ED56B8782");
inline constexpr const wchar_t* kSnapInProgId = L"OrvaneManagement.MMCSnapIn";
inline constexpr const wchar_t* kSnapInDescription = L"MMCSnapIn Class";

inline constexpr Guid CLSID_MMCSnapInAbout = guid("FCD956EF-41E3-43D8-A3ED-25E4216F3F5D");
inline constexpr const wchar_t* kSnapInAboutProgId = L"MMCSnapInAbout";
inline constexpr const wchar_t* kSnapInAboutDescription = L"MMCSnapInAbout Class";

// Where a console finds the snap-ins it may load, under HKEY_LOCAL_MACHINE; the snap-in's key is
// "{clsid}" with the values NameString and About.
inline constexpr const wchar_t* kSnapInsKey = L"Software\\Microsoft\\MMC\\Snapins";

// The root node's node type (also the snap-in's persisted class id).
inline constexpr Guid kRootNodeType = guid("2974380C-4C4B-11D2-89D8-000021473128");
inline constexpr Guid kModelFamilyGroupNodeType = guid("A5690D8A-D7A9-493B-B25B-657DDC67DDAD");
inline constexpr Guid kModelFamilyNodeType = guid("A4130D79-A8FF-48BA-A772-71032581347D");
// The name of the snap-in's private data-object format.
inline constexpr const wchar_t* kSnapInPrivateFormat = L"{2479DB32-5276-11d2-94F5-00C04FB92EC2}";

inline constexpr const wchar_t* kProductName = L"Orvane";
inline constexpr const wchar_t* kProductVersionName = L"Orvane 2.0";
inline constexpr const wchar_t* kModuleVersion = L"2.0.71.0";
inline constexpr const wchar_t* kModuleDate = L"29/12/2009";
inline constexpr const wchar_t* kProvider = L"Tarrowind, Inc.";
inline constexpr const wchar_t* kLegalNotice = L"Copyright (C) Tarrowind, Inc. All rights reserved.";
// The help page shipped beside the module (or in share/orvane of the installation).
inline constexpr const wchar_t* kHelpFileName = L"orvane-help.html";

}  // namespace orvane
