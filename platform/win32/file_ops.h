// File and folder operations on wide paths (the Win32 file functions' stand-ins).
//
// Paths are encoded as UTF-8 for the system. Failures that the caller cannot treat as "not
// there" throw std::runtime_error "<what> '<path>': <system text>". Thread-safe (the file
// system itself is the only shared state).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvane {

// True when the path names an existing entry that is not a folder (symbolic links followed).
bool fileExists(const std::wstring& path);

// True when the path names an existing folder (symbolic links followed).
bool directoryExists(const std::wstring& path);

// Deletes a file (a symbolic link itself, not its target). Returns false when there was
// nothing to delete; throws on any other failure (a folder, no permission ...).
bool deleteFile(const std::wstring& path);

// Creates one folder (mode less the umask). Returns false when it exists already as a folder
// (its mode is left as it is); throws when the parent is missing, the name is taken by a file,
// or on any other failure.
bool createDirectory(const std::wstring& path, unsigned mode = 0777);

// Renames a file or folder without ever replacing an existing target. Returns 0 on success,
// otherwise the errno value (EEXIST when the target exists, ENOENT when the source is missing ...).
int renameNoReplace(const std::wstring& from, const std::wstring& to);

// Removes an empty folder. Returns false when there was nothing to remove; throws on any other
// failure (a folder that is not empty, no permission ...).
bool removeDirectory(const std::wstring& path);
// Copies a file's bytes into a new file (mode 0666 less the umask, so a read-only source gives a
// writable copy), flushed to disk before it returns; never replaces an existing target (throws
// "Cannot create '<to>': File exists"). A copy that fails half-way is removed. Throws when the
// source cannot be read as readWholeDataFile reads it, with maxBytes as its bound.
void copyFileNoReplace(const std::wstring& from, const std::wstring& to, std::uint64_t maxBytes);
// Flushes a folder's entries (creations, renames, deletions in it) to disk, as fsync does for
// a file's bytes. False when the folder cannot be opened or flushed; nothing throws, because a
// caller has finished its change by then and can only report it.
bool syncFolder(const std::wstring& folder) noexcept;

// What a path names, without following a symbolic link at its end.
enum class EntryKind { Missing, File, Folder, Link, Other };
EntryKind entryKindNoFollow(const std::wstring& path) noexcept;

// Names (not paths) of every entry of a folder, folders included, sorted by their code points.
// Throws when the folder cannot be read.
std::vector<std::wstring> listEntries(const std::wstring& folder);
// Names (not paths) of the entries of a folder that are not folders, in no particular order.
// Throws when the folder cannot be read.
std::vector<std::wstring> listFiles(const std::wstring& folder);

// Writes all bytes to a descriptor, going on after interrupted and partial writes. False (errno
// set) when the descriptor takes no more.
bool writeAll(int fd, std::string_view bytes) noexcept;

// Opens an existing file for reading and returns its descriptor (close-on-exec); the caller
// closes it. Throws when it cannot be opened.
int openFileForReading(const std::wstring& path);

// Opens a regular file (symbolic links followed) for reading without waiting on it and returns
// its descriptor (close-on-exec, non-blocking); the caller closes it. A named pipe, a device or
// a folder is refused before a byte is read: data-borne paths must not block the program or feed
// it without end. Throws std::runtime_error "Cannot open '<path>': ..." for those and for a file
// that cannot be opened. The open is openDataFile's (data_file_read.h): on a thread with an
// interruption scope an open that waits is given up at the interruption (ComError E_ABORT). Its
// bytes are read with readDataFileAt, which also refuses a file that only poses as regular.
// bytes, when given, gets the size the file stated when it was opened.
int openRegularFileForReading(const std::wstring& path, std::uint64_t* bytes = nullptr);

// The one whole-file read of the files data names and of the system's own documents and
// settings: the whole content of the regular file at path (symbolic links followed), opened and
// read as openDataFile and readDataFileAt do (an open or a read that waits is given up at the
// thread's interruption, with ComError E_ABORT), or nothing when no file is there. The bound is checked while the file is
// read, not only against its stated size (files of /proc state 0): a file holding more than
// maxBytes throws std::runtime_error "Cannot read '<path>': the file is larger than <maxBytes>
// bytes" once more than maxBytes bytes have come, whatever its size. Also throws "Cannot read
// '<path>': <reason>" for a named pipe or a device ("it is not a regular file", refused before
// a byte is read) and for a file that cannot be read; for a folder, or a failure to open, the
// std::system_error of throwSystemError (last_error.h).
std::optional<std::string> readWholeDataFile(const std::wstring& path, std::uint64_t maxBytes);
// The same read of a regular file its caller opened (fd, borrowed; read from offset 0) and whose
// size the caller took when it opened it (statedBytes: the file is not asked again, as a file
// system that stopped answering would keep that question waiting).
std::string readWholeDataFile(int fd, const std::wstring& path, std::uint64_t maxBytes, std::uint64_t statedBytes);

}  // namespace orvane
