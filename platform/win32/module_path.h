// Where the running program and its modules live on disk (GetModuleFileName's stand-in).
//
// Paths are absolute, with '/' separators, decoded from UTF-8. Thread-safe.
#pragma once

#include <string>

namespace orvane {

// Absolute path of the running executable (/proc/self/exe). Throws std::runtime_error with
// the system's text when it cannot be read.
std::wstring executablePath();

// Folder of executablePath(), without a trailing '/' (but "/" for the root).
std::wstring executableDirectory();

// Absolute path of the module (shared library or the executable) that holds the given code or
// data address; null means the executable. Throws std::runtime_error when the address belongs
// to no loaded module.
std::wstring modulePath(const void* addressInModule);

// Folder of modulePath(addressInModule), as executableDirectory().
std::wstring moduleDirectory(const void* addressInModule);

}  // namespace orvane
