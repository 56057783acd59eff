#include "platform/win32/file_ops.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <exception>
#include <memory>
#include <stdexcept>

#include "platform/oleaut/utf8.h"
#include "platform/win32/data_file_read.h"
#include "platform/win32/last_error.h"

namespace orvane {

namespace {

[[noreturn]] void fail(int code, const char* what, const std::wstring& path) {
  throwSystemError(code, std::string(what) + " '" + toUtf8(path) + "'");
}

bool statOf(const std::wstring& path, struct stat& st) {
  return !path.empty() && ::stat(toUtf8(path).c_str(), &st) == 0;
}

struct DirCloser {
  void operator()(DIR* dir) const noexcept { ::closedir(dir); }
};

// Names of a folder's entries (without "." and ".."), folders only when withFolders is true.
std::vector<std::wstring> readFolder(const std::wstring& folder, bool withFolders) {
  const std::string base = toUtf8(folder);
  std::unique_ptr<DIR, DirCloser> dir(::opendir(base.c_str()));
  if (!dir) fail(errno, "Cannot read the folder", folder);
  std::vector<std::wstring> names;
  for (;;) {
    errno = 0;
    const dirent* entry = ::readdir(dir.get());
    if (entry == nullptr) break;
    const std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    bool isFolder = entry->d_type == DT_DIR;
    if (!withFolders && (entry->d_type == DT_UNKNOWN || entry->d_type == DT_LNK)) {
      struct stat st {};
      isFolder = ::stat((base + "/" + name).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    }
    if (withFolders || !isFolder) names.push_back(fromUtf8(name));
  }
  if (errno != 0) fail(errno, "Cannot read the folder", folder);
  return names;
}

}  // namespace

bool fileExists(const std::wstring& path) {
  struct stat st {};
  return statOf(path, st) && !S_ISDIR(st.st_mode);
}

bool directoryExists(const std::wstring& path) {
  struct stat st {};
  return statOf(path, st) && S_ISDIR(st.st_mode);
}

bool deleteFile(const std::wstring& path) {
  if (::unlink(toUtf8(path).c_str()) == 0) return true;
  if (errno == ENOENT) return false;
  fail(errno, "Cannot delete", path);
}

bool createDirectory(const std::wstring& path, unsigned mode) {
  if (::mkdir(toUtf8(path).c_str(), static_cast<mode_t>(mode)) == 0) return true;
  const int code = errno;
  if (code == EEXIST && directoryExists(path)) return false;
  fail(code, "Cannot create the folder", path);
}

int renameNoReplace(const std::wstring& from, const std::wstring& to) {
  const std::string source = toUtf8(from);
  const std::string target = toUtf8(to);
  if (::renameat2(AT_FDCWD, source.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) {
    return 0;
  }
  if (errno != EINVAL && errno != ENOSYS) return errno;
  // File systems without RENAME_NOREPLACE: check first; the window between the check and the
  // rename is accepted there.
  struct stat st {};
  if (::lstat(target.c_str(), &st) == 0) return EEXIST;
  return ::rename(source.c_str(), target.c_str()) == 0 ? 0 : errno;
}

bool removeDirectory(const std::wstring& path) {
  if (::rmdir(toUtf8(path).c_str()) == 0) return true;
  if (errno == ENOENT) return false;
  fail(errno, "Cannot remove the folder", path);
}

void copyFileNoReplace(const std::wstring& from, const std::wstring& to, std::uint64_t maxBytes) {
  const std::optional<std::string> bytes = readWholeDataFile(from, maxBytes);
  if (!bytes) fail(ENOENT, "Cannot read", from);
  const int fd = ::open(toUtf8(to).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) fail(errno, "Cannot create", to);
  const bool written = writeAll(fd, *bytes) && ::fsync(fd) == 0;
  const int code = errno;
  if (::close(fd) != 0 || !written) {
    ::unlink(toUtf8(to).c_str());
    fail(written ? errno : code, "Cannot write", to);
  }
}

bool syncFolder(const std::wstring& folder) noexcept {
  try {
    const int fd = ::open(folder.empty() ? "." : toUtf8(folder).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    return synced;
  } catch (const std::exception&) {
    return false;  // a path that does not encode names no folder
  }
}

EntryKind entryKindNoFollow(const std::wstring& path) noexcept {
  struct stat st {};
  try {
    if (path.empty() || ::lstat(toUtf8(path).c_str(), &st) != 0) return EntryKind::Missing;
  } catch (const std::exception&) {
    return EntryKind::Missing;
  }
  if (S_ISLNK(st.st_mode)) return EntryKind::Link;
  if (S_ISDIR(st.st_mode)) return EntryKind::Folder;
  return S_ISREG(st.st_mode) ? EntryKind::File : EntryKind::Other;
}

std::vector<std::wstring> listEntries(const std::wstring& folder) {
  std::vector<std::wstring> names = readFolder(folder, true);
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<std::wstring> listFiles(const std::wstring& folder) { return readFolder(folder, false); }

bool writeAll(int fd, std::string_view bytes) noexcept {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

int openFileForReading(const std::wstring& path) {
  const int fd = ::open(toUtf8(path).c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) fail(errno, "Cannot open", path);
  return fd;
}

namespace {

// Opens path for reading without waiting on it (opening a named pipe would wait for a writer)
// and leaves the descriptor non-blocking, so that no read of it waits either (data_file_read.h).
// A pipe or a device is refused with "<what> '<path>': it is not a regular file", and so is a
// folder, or with the system's error (EISDIR) when folderIsSystemError; -1 when nothing is at
// path and missingIsNull.
int openRegular(const std::wstring& path, const char* what, bool missingIsNull, bool folderIsSystemError,
                struct stat* status = nullptr) {
  // Opened as every data file is (data_file_read.h): a run's Stop ends an open that waits.
  const DataFileOpening opened = openDataFile(path);
  if (opened.fd < 0) {
    if (opened.error == ENOENT && missingIsNull) return -1;
    fail(opened.error, what, path);
  }
  const int fd = opened.fd;
  const struct stat& st = opened.status;
  if (S_ISDIR(st.st_mode) && folderIsSystemError) {
    ::close(fd);
    fail(EISDIR, what, path);
  }
  if (!S_ISREG(st.st_mode)) {
    ::close(fd);
    throw std::runtime_error(std::string(what) + " '" + toUtf8(path) + "': it is not a regular file");
  }
  if (status != nullptr) *status = st;
  return fd;
}

struct Descriptor {
  int fd;
  ~Descriptor() { ::close(fd); }
};

}  // namespace

int openRegularFileForReading(const std::wstring& path, std::uint64_t* bytes) {
  struct stat status {};
  const int fd = openRegular(path, "Cannot open", false, false, &status);
  if (bytes != nullptr) *bytes = static_cast<std::uint64_t>(status.st_size);
  return fd;
}

std::optional<std::string> readWholeDataFile(const std::wstring& path, std::uint64_t maxBytes) {
  struct stat status {};
  const int fd = openRegular(path, "Cannot read", true, true, &status);
  if (fd < 0) return std::nullopt;
  const Descriptor file{fd};
  return readWholeDataFile(fd, path, maxBytes, static_cast<std::uint64_t>(status.st_size));
}

std::string readWholeDataFile(int fd, const std::wstring& path, std::uint64_t maxBytes, std::uint64_t statedBytes) {
  const auto tooLarge = [&] {
    throw std::runtime_error("Cannot read '" + toUtf8(path) + "': the file is larger than " +
                             std::to_string(maxBytes) + " bytes");
  };
  if (statedBytes > maxBytes) tooLarge();
  constexpr std::size_t kBlock = 65536;
  std::string bytes;
  bytes.reserve(static_cast<std::size_t>(statedBytes) + kBlock);
  for (;;) {
    // Whole blocks, also past the bound: some files of /proc read only so. The file may have
    // grown since its size was taken, or state none (/proc).
    const std::size_t before = bytes.size();
    bytes.resize(before + kBlock);
    const std::size_t n = readDataFileAt(fd, before, bytes.data() + before, kBlock, path);
    bytes.resize(before + n);
    if (n == 0) break;
    if (bytes.size() > maxBytes) tooLarge();
  }
  return bytes;
}

}  // namespace orvane
