// Path texts: joining and splitting with '/' (the Win32 path functions' stand-ins).
//
// Pure text functions: nothing touches the disk, nothing throws. Thread-safe.
#pragma once

#include <string>
#include <string_view>

namespace orvane {

// The folder, exactly one '/', then the name: a '/' is added when neither side has one, and
// one is dropped when both have one. When one side is empty the result is the other side.
std::wstring joinPath(std::wstring_view folder, std::wstring_view name);

// The text before the last '/', without that '/'; a path of the form "/name" gives "/".
// A bare name gives "".
std::wstring parentFolder(std::wstring_view path);

// The text after the last '/' (the whole path when it has none).
std::wstring fileName(std::wstring_view path);

// fileName without its extension (from the last '.' of the file name on). A name whose only
// '.' is its first character (".profile") is returned whole; so is a name without '.'.
std::wstring fileNameWithoutExtension(std::wstring_view path);

}  // namespace orvane
