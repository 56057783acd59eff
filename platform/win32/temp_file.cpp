/*
 * Finds the temporary folder and makes temporary files in it: named ones through mkostemp, and
 * nameless ones through O_TMPFILE, with a named file unlinked at once where the file system
 * refuses O_TMPFILE.
 */
#include "platform/win32/temp_file.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <stdexcept>

#include "platform/oleaut/utf8.h"
#include "platform/win32/last_error.h"
#include "platform/win32/path.h"

namespace orvane {

std::wstring tempDirectory() {
  const char* dir = std::getenv("TMPDIR");
  // An unset or empty TMPDIR gives "/tmp", and the trailing '/' is added only when missing.
  std::wstring path = (dir != nullptr && dir[0] != '\0') ? fromUtf8(dir) : std::wstring(L"/tmp");
  if (path.back() != L'/') path.push_back(L'/');
  return path;
}

TempFile createTempFile(const std::wstring& folder, const std::wstring& prefix) {
  if (prefix.find(L'/') != std::wstring::npos) {
    throw std::runtime_error("A temporary file prefix must not contain '/'");
  }
  // mkostemp replaces the six X in place in this buffer, so name holds the real path afterwards.
  std::string name = toUtf8(joinPath(folder.empty() ? tempDirectory() : folder, prefix + L"XXXXXX"));
  const int fd = ::mkostemp(name.data(), O_CLOEXEC);
  if (fd < 0) throwSystemError(errno, "Cannot create a temporary file in '" + toUtf8(folder) + "'");
  return TempFile{fromUtf8(name), fd};
}

int createNamelessTempFile() {
  const std::string folder = toUtf8(tempDirectory());
  const int fd = openNamelessFile(folder, 0600, "Cannot create a temporary file in '" + folder + "'");
  // -1 here means only that nameless files are unsupported; other failures already threw.
  if (fd >= 0) return fd;
  const TempFile named = createTempFile(L"", L"orvane-");
  ::unlink(toUtf8(named.path).c_str());
  return named.fd;
}

int openNamelessFile(const std::string& folder, unsigned mode, const std::string& failureText) {
  const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDWR | O_TMPFILE | O_CLOEXEC, mode);
  // A file system without nameless files says so in one of these (EISDIR: a kernel older than
  // O_TMPFILE takes it for O_DIRECTORY).
  if (fd < 0 && errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) throwSystemError(errno, failureText);
  return fd;
}

}  // namespace orvane
