// "script:" monikers: the display names by which the system binds script components
// ("script:" followed by the full path of a *.wsc file).
//
// Only files inside the allowed roots may be bound (the models folder and the BuiltinModelTypes
// folder, given by the caller), judged by the path the display name gives
// (platform/win32/path_below_folder.h): the links an administrator placed in a root's tree (a
// model's folder on another disk) are the tree's own, while a path holding ".." or reaching a
// root only through a link from outside it is outside, so a model's configuration cannot name
// code elsewhere.
//
// Only script component files (component_file_name.h) are bound: a family file or any other
// data file is refused whatever it holds, also when reached through a link with a component's
// name.
//
// Failures throw ComError: MK_E_SYNTAX for a display name without the "script:" prefix (or
// with nothing after it); MK_E_CANTOPENFILE for a file that does not exist or is not a
// regular file; E_ACCESSDENIED for a file that is no component file, or one outside every
// root (also when no root is given, or the path is relative).
// Stateless; thread-safe.
#pragma once

#include <string>
#include <vector>

#include "platform/oleaut/hresult.h"

namespace orvane {

constexpr HRESULT MK_E_SYNTAX = static_cast<HRESULT>(0x800401E4u);
constexpr HRESULT MK_E_CANTOPENFILE = static_cast<HRESULT>(0x800401EAu);

// The path after "script:" (the prefix compared ignoring case).
std::wstring scriptMonikerPath(const std::wstring& displayName);

// The real path of the file a "script:" display name names, checked against the roots.
std::wstring resolveScriptMoniker(const std::wstring& displayName, const std::vector<std::wstring>& allowedRoots);

}  // namespace orvane
