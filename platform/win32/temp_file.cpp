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
  std::wstring path = (dir != nullptr && dir[0] != '\0') ? fromUtf8(dir) : std::wstring(L"/tmp");
  if (path.back() != L'/') path.push_back(L'/');
  return path;
}

TempFile createTempFile(const std::wstring& folder, const std::wstring& prefix) {
  if (prefix.find(L'/') != std::wstring::npos) {
    throw std::runtime_error("A temporary file prefix must not contain '/'");
  }
  std::string name = toUtf8(joinPath(folder.empty() ? tempDirectory() : folder, prefix + L"XXXXXX"));
  const int fd = ::mkostemp(name.data(), O_CLOEXEC);
  if (fd < 0) throwSystemError(errno, "Cannot create a temporary file in '" + toUtf8(folder) + "'");
  return TempFile{fromUtf8(name), fd};
}

int createNamelessTempFile() {
  const std::string folder = toUtf8(tempDirectory());
  const int fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd >= 0) return fd;
  if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)
    throwSystemError(errno, "Cannot create a temporary file in '" + folder + "'");
  const TempFile named = createTempFile(L"", L"orvane-");
  ::unlink(toUtf8(named.path).c_str());
  return named.fd;
}

}  // namespace orvane
