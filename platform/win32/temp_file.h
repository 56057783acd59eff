// Temporary folder and uniquely named temporary files (GetTempPath / GetTempFileName stand-ins).
// Thread-safe.
#pragma once

#include <string>

namespace orvane {

// The user's temporary folder, ending in '/': $TMPDIR when set and not empty, else "/tmp/".
std::wstring tempDirectory();

// A newly created, empty file with a unique name. The descriptor is open for reading and
// writing (close-on-exec, mode 0600); the caller closes it and deletes the file.
struct TempFile {
  std::wstring path;
  int fd = -1;
};

// Creates "<folder>/<prefix>XXXXXX" with mkstemp (folder "" means tempDirectory()). The prefix
// must not hold '/'. Throws std::runtime_error with the system's text when it cannot be created.
TempFile createTempFile(const std::wstring& folder, const std::wstring& prefix);

// A new, empty file in tempDirectory() that has no name, open for reading and writing
// (close-on-exec, mode 0600): it is gone with its descriptor, also when the process is killed.
// Where the file system makes no nameless files (O_TMPFILE), it is made with a name that is
// removed at once. Throws std::runtime_error with the system's text when it cannot be made.
int createNamelessTempFile();

// A new, empty file without a name in folder (UTF-8; "" is the current folder), opened with
// open(O_TMPFILE) for reading and writing (close-on-exec, mode less the umask). -1 (errno set)
// when the file system makes no nameless files; any other failure throws std::runtime_error
// "<failureText>: <system text>".
int openNamelessFile(const std::string& folder, unsigned mode, const std::string& failureText);

}  // namespace orvane
