// Folder trees, file patterns and file URLs, as the store and the automation objects use
// them. Paths are wide texts with '/' separators.
//
// concatPath and renamePath are the names those callers use for joinPath (path.h) and
// renameNoReplace (file_ops.h); they are inline here and tested there. Thread-safe; the file
// system is the only shared state.
#pragma once

#include <string>

#include "platform/win32/file_ops.h"
#include "platform/win32/path.h"

namespace orvane {

// The folder, exactly one '/', then the name; when one is empty, the other (joinPath).
inline std::wstring concatPath(const std::wstring& folder, const std::wstring& name) {
  return joinPath(folder, name);
}

// Creates the folder and every missing folder above it. Returns when the folder exists
// afterwards; throws std::runtime_error "Cannot create the folder '<path>': <system text>" at
// the first folder that cannot be created (folders created before the failure stay).
void createDirectoryTree(const std::wstring& folder);

// Renames a file or folder; never replaces an existing target. Returns 0 on success, otherwise
// the system's error code (EEXIST when the target exists); throws nothing (renameNoReplace).
inline int renamePath(const std::wstring& oldPath, const std::wstring& newPath) {
  return renameNoReplace(oldPath, newPath);
}

// Deletes every entry of the folder that matches the wildcard pattern ('*' any run, '?' one
// character, compared ignoring case) and is not a folder. No match deletes nothing. The first
// failed deletion throws std::runtime_error with the system's text and stops. A pattern holding
// '/' is refused with std::runtime_error before anything is deleted.
void deleteMatchingFiles(const std::wstring& folder, const std::wstring& pattern);

// True when name matches the wildcard pattern of deleteMatchingFiles. As in the system's file
// searches, a pattern ending in ".*" also matches names without any '.' ("*.*" matches all).
bool matchesWildcard(const std::wstring& name, const std::wstring& pattern);

// The local path of a "file:" URL: a leading "file://" (any case) is dropped, keeping the
// path's own leading '/'; %XX escapes before the first '?' or '#' are decoded as UTF-8 bytes
// (a malformed escape stays as written). A text without the prefix is unescaped the same way.
// Throws ComError E_INVALIDARG when an escape decodes to NUL, which no path can hold.
std::wstring fileUrlToPath(const std::wstring& url);

}  // namespace orvane
