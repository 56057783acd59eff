// The Win32 private-profile functions over a file path: each call reads the file, and each
// write saves it again atomically, so every call sees the file as it is now. The rules of
// reading and editing are those of ProfileDocument (profile_document.h).
//
// A missing file reads as empty and is created by the first write (its folder must exist).
// Failures to read an existing file or to save throw std::runtime_error naming the file; bad
// names or values throw std::invalid_argument and leave the file unchanged. Concurrent writers
// of one file in different processes are not serialised: the last save wins.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace orvane {

// The key's value (trimmed, enclosing quotes removed), or defaultValue when the file, section
// or key is missing.
std::wstring getPrivateProfileString(std::wstring_view section, std::wstring_view key,
                                     std::wstring_view defaultValue, const std::wstring& path);

// The key's leading decimal integer, defaultValue when the key is missing (see
// ProfileDocument::getInt).
int getPrivateProfileInt(std::wstring_view section, std::wstring_view key, int defaultValue,
                         const std::wstring& path);

// Sets the key's value, keeping every other line of the file.
void writePrivateProfileString(std::wstring_view section, std::wstring_view key,
                               std::wstring_view value, const std::wstring& path);

// Removes the key (every line of it in the section); a missing key or file changes nothing.
void deletePrivateProfileKey(std::wstring_view section, std::wstring_view key, const std::wstring& path);

// Removes the section and its lines; a missing section or file changes nothing.
void deletePrivateProfileSection(std::wstring_view section, const std::wstring& path);

// Section names in file order, each once; key names of a section in file order, each once.
std::vector<std::wstring> getPrivateProfileSectionNames(const std::wstring& path);
std::vector<std::wstring> getPrivateProfileKeyNames(std::wstring_view section, const std::wstring& path);

}  // namespace orvane
