// Paths and folders as the library uses them. Paths are wide texts with '/' separators.
//
// The path texts, folders and file operations are platform/win32's (path.h, file_ops.h,
// temp_file.h, module_path.h): the names here that only rename one of them are inline and
// tested there. directoryExists (platform/win32/file_ops.h) is used as it is. Thread-safe; the
// file system is the only shared state.
#pragma once

#include <string>

#include "platform/win32/file_ops.h"
#include "platform/win32/module_path.h"
#include "platform/win32/path.h"
#include "platform/win32/temp_file.h"

namespace orvane {

// The folder, exactly one '/', then the name; when one is empty, the other (joinPath).
inline std::wstring concatPath(const std::wstring& folder, const std::wstring& name) {
  return joinPath(folder, name);
}

// The file-name part of a path; without withExtension cut before its extension, except that a
// name whose extension starts at its first character (".profile") is returned whole
// (fileName, fileNameWithoutExtension).
inline std::wstring getFileName(const std::wstring& path, bool withExtension) {
  return withExtension ? fileName(path) : fileNameWithoutExtension(path);
}

// The text before the file-name part, without the '/' that ends it; "/name" gives "/", a bare
// name gives "" (parentFolder).
inline std::wstring getDirectory(const std::wstring& path) { return parentFolder(path); }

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

// The user's temporary folder, ending in '/' (tempDirectory).
inline std::wstring getTempPath() { return tempDirectory(); }

// The folder of the module (shared library or executable) that holds the given address; null
// means the executable. No trailing '/' (moduleDirectory).
inline std::wstring getModuleDirectory(const void* addressInModule) {
  return moduleDirectory(addressInModule);
}

// The local path of a "file:" URL: a leading "file://" (any case) is dropped, keeping the
// path's own leading '/'; %XX escapes before the first '?' or '#' are decoded as UTF-8 bytes
// (a malformed escape stays as written). A text without the prefix is unescaped the same way.
// Throws ComError E_INVALIDARG when an escape decodes to NUL, which no path can hold.
std::wstring fileUrlToPath(const std::wstring& url);

// "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" and the path; a path holding ';', a quote or
// leading or trailing blanks is written in double quotes with inner double quotes doubled, so it
// cannot add attributes to the connection string.
std::wstring makeJetConnectionString(const std::wstring& path);

}  // namespace orvane
