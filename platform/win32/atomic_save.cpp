#include "platform/win32/atomic_save.h"

#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <exception>
#include <fstream>
#include <functional>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>

#include "platform/oleaut/utf8.h"
#include "platform/win32/file_ops.h"
#include "platform/win32/last_error.h"
#include "platform/win32/path.h"

namespace orvane {

namespace {

// umask() can only be read by changing it, which races with other threads; the kernel reports
// it in /proc/self/status instead.
mode_t processUmask() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("Umask:", 0) == 0) return static_cast<mode_t>(std::stoul(line.substr(6), nullptr, 8));
  }
  return 022;
}

// The file a symbolic link points at, so that saving through a link replaces the target and
// keeps the link.
std::string resolveTarget(const std::string& path) {
  std::unique_ptr<char, decltype(&::free)> resolved(::realpath(path.c_str(), nullptr), &::free);
  return resolved ? std::string(resolved.get()) : path;
}

}  // namespace

namespace {

// A link, a special file or another user's file at path: what a file that data names may not be
// replaced over. "" when path is missing or a regular file of this user.
std::string whyNotOwnRegular(const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return {};
  if (S_ISLNK(st.st_mode)) return "it is a symbolic link";
  if (!S_ISREG(st.st_mode)) return "it is not a regular file";
  if (st.st_uid != ::geteuid()) return "it belongs to another user";
  return {};
}

[[noreturn]] void refuseNotOwnRegular(const std::wstring& shown, const std::string& why) {
  throw std::runtime_error("Cannot save '" + toUtf8(shown) + "': " + why +
                           ", and this file is written only as a regular file of its own user.");
}

// The temporary file of a save, held (live_work_lock.h) before any other process can find it
// by a name: a start of another process must never take a save in progress for the leftover of
// a crash. Made without a name where the file system allows it and named only right before its
// rename; elsewhere made under a name of its own, covered by its owner lock until it is held.
struct Temporary {
  HeldFile file;
  std::string path;  // empty while it has no name
};

std::string temporaryPattern(const std::string& folder, const std::string& target) {
  return (folder.empty() ? std::string(".") : folder) + "/." + toUtf8(fileName(fromUtf8(target))) + ".XXXXXX";
}

// What the six X of a temporary's name are drawn from.
constexpr char kTemporaryLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
constexpr std::size_t kTemporaryTagLength = 6;

// The pattern with its six X replaced by letters and digits at random.
std::string randomTemporaryName(const std::string& folder, const std::string& target) {
  thread_local std::mt19937 random{std::random_device{}()};
  std::uniform_int_distribution<std::size_t> pick(0, sizeof(kTemporaryLetters) - 2);
  std::string path = temporaryPattern(folder, target);
  for (std::size_t i = path.size() - kTemporaryTagLength; i < path.size(); ++i)
    path[i] = kTemporaryLetters[pick(random)];
  return path;
}

constexpr int kNamingAttempts = 100;

Temporary makeTemporary(const std::string& folder, const std::string& target, const std::wstring& shown) {
  const std::string failure = "Cannot save '" + toUtf8(shown) + "'";
  Temporary temporary;
  if (std::optional<HeldFile> nameless = makeHeldNamelessFile(folder, 0600, failure)) {
    temporary.file = std::move(*nameless);
    return temporary;
  }
  for (int attempt = 0; attempt < kNamingAttempts; ++attempt) {
    std::string path = randomTemporaryName(folder, target);
    if (std::optional<HeldFile> named = makeHeldNamedFile(path, 0600, failure)) {
      temporary.file = std::move(*named);
      temporary.path = std::move(path);
      return temporary;
    }
  }
  throwSystemError(EEXIST, failure);
}

// Gives an unnamed temporary its ".<name>.XXXXXX" name beside the target (a rename needs one);
// false with errno set when it cannot.
bool nameTemporary(Temporary& temporary, const std::string& folder, const std::string& target) {
  if (!temporary.path.empty()) return true;
  for (int attempt = 0; attempt < kNamingAttempts; ++attempt) {
    std::string path = randomTemporaryName(folder, target);
    if (nameHeldFile(temporary.file, path)) {
      temporary.path = std::move(path);
      return true;
    }
    if (errno != EEXIST) return false;
  }
  return false;
}

// Makes the name just given to a saved file durable (a failure here no longer endangers either
// version), then hands the file's lock on.
HeldFile syncedFolderThen(const std::string& folder, HeldFile saved) {
  const int dir = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return saved;
}

// Writes a save's content to the temporary's descriptor: false with errno set when the file
// takes no more; what it throws ends the save.
using ContentWriter = std::function<bool(int fd)>;

// What the rename may put the temporary file over.
enum class Placing {
  OverAnyFile,
  OverOwnRegularFile,  // target is judged (whyNotOwnRegular) right before the rename too
  WhereNothingIs,      // a target there already stays, and the save is not made
};

// Writes the content to a temporary file beside target and renames it to target; the lock on
// the saved file is returned (held until the caller lets it go), nothing when the target was
// there for a save WhereNothingIs. A target judged (OverOwnRegularFile) once the bytes are on
// disk, right before the rename: a rename replaces a link put there since, it never writes
// through it.
std::optional<HeldFile> writeThenRename(const std::string& target, const std::wstring& shown, const ContentWriter& write,
                                        std::optional<unsigned> mode, Placing placing) {
  const std::string folder = toUtf8(parentFolder(fromUtf8(target)));
  Temporary temporary = makeTemporary(folder, target, shown);
  const int fd = temporary.file.descriptor();
  const auto removeTemporary = [&temporary] {
    if (!temporary.path.empty()) ::unlink(temporary.path.c_str());
  };

  mode_t wanted = mode ? static_cast<mode_t>(*mode) : (0666 & ~processUmask());
  struct stat old {};
  // A mode asked for is kept exactly: files that hold secrets must never inherit the looser
  // bits of the file they replace.
  if (!mode && ::stat(target.c_str(), &old) == 0) wanted = old.st_mode & 07777;

  // A file this process has just made is its own: a mode refused for it is one the file system
  // cannot hold (vfat keeps none), and the file has the mode all files there have.
  bool ok = false;
  try {
    ok = (::fchmod(fd, wanted) == 0 || errno == EPERM) && write(fd) && ::fsync(fd) == 0;
  } catch (...) {
    removeTemporary();
    throw;
  }
  const int code = errno;
  const std::string refused =
      ok && placing == Placing::OverOwnRegularFile ? whyNotOwnRegular(target) : std::string();
  if (!refused.empty()) {
    removeTemporary();
    refuseNotOwnRegular(shown, refused);
  }
  // The descriptor stays open through the rename: its lock is what tells another process's
  // start that the temporary file is no crash's leftover.
  const auto placed = [&]() -> int {
    if (placing != Placing::WhereNothingIs) return ::rename(temporary.path.c_str(), target.c_str()) == 0 ? 0 : errno;
    return renameNoReplace(fromUtf8(temporary.path), fromUtf8(target));
  };
  // A nameless temporary takes the target's own name where nothing stands there: it never has a
  // name of its own, so no crash leaves a whole copy beside the target. Where something does, it
  // is named beside it for the rename, which replaces the target at once.
  if (ok && temporary.path.empty()) {
    if (nameHeldFile(temporary.file, target)) return syncedFolderThen(folder, std::move(temporary.file));
    if (errno == EEXIST && placing == Placing::WhereNothingIs) return std::nullopt;
  }
  const int failure = !ok ? code : !nameTemporary(temporary, folder, target) ? errno : placed();
  if (failure != 0) {
    removeTemporary();
    if (failure == EEXIST && placing == Placing::WhereNothingIs) return std::nullopt;
    throwSystemError(failure, "Cannot save '" + toUtf8(shown) + "'");
  }
  return syncedFolderThen(folder, std::move(temporary.file));
}

ContentWriter writerOf(std::string_view bytes) {
  return [bytes](int fd) { return writeAll(fd, bytes); };
}

// A writer of content made as it is written; a piece that does not go throws.
ContentWriter writerOf(const SaveContent& content, const std::string& shown) {
  return [&content, shown](int fd) {
    content([&](std::string_view piece) {
      if (!writeAll(fd, piece)) throwSystemError(errno, "Cannot save '" + shown + "'");
    });
    return true;
  };
}

}  // namespace

void saveFileAtomically(const std::wstring& path, std::string_view bytes, std::optional<unsigned> mode) {
  writeThenRename(resolveTarget(toUtf8(path)), path, writerOf(bytes), mode, Placing::OverAnyFile);
}

void saveFileAtomically(const std::wstring& path, const SaveContent& content) {
  writeThenRename(resolveTarget(toUtf8(path)), path, writerOf(content, toUtf8(path)), std::nullopt,
                  Placing::OverAnyFile);
}

HeldFile saveFileAtomicallyAndHold(const std::wstring& path, std::string_view bytes) {
  return std::move(
      *writeThenRename(resolveTarget(toUtf8(path)), path, writerOf(bytes), std::nullopt, Placing::OverAnyFile));
}

bool saveNewFileAtomically(const std::wstring& path, std::string_view bytes) {
  return writeThenRename(toUtf8(path), path, writerOf(bytes), std::nullopt, Placing::WhereNothingIs).has_value();
}

void saveOwnRegularFileAtomically(const std::wstring& path, std::string_view bytes) {
  saveOwnRegularFileAtomically(path, [bytes](const ContentSink& append) { append(bytes); });
}

void saveOwnRegularFileAtomically(const std::wstring& path, const SaveContent& content) {
  const std::string target = toUtf8(path);
  // Judged before anything is written too, so a refused file leaves no temporary behind.
  if (const std::string refused = whyNotOwnRegular(target); !refused.empty()) refuseNotOwnRegular(path, refused);
  writeThenRename(target, path, writerOf(content, target), std::nullopt, Placing::OverOwnRegularFile);
}

std::string whyNotOwnRegularFile(const std::wstring& path) { return whyNotOwnRegular(toUtf8(path)); }

std::wstring savedFileOfTemporary(const std::wstring& name) {
  // "." + at least one character of the target + "." + the tag.
  if (name.size() < kTemporaryTagLength + 3 || name.front() != L'.') return {};
  const std::size_t dot = name.size() - kTemporaryTagLength - 1;
  if (name[dot] != L'.') return {};
  for (std::size_t i = dot + 1; i < name.size(); ++i) {
    const wchar_t c = name[i];
    if (c > 0x7F || std::char_traits<char>::find(kTemporaryLetters, sizeof(kTemporaryLetters) - 1,
                                                  static_cast<char>(c)) == nullptr)
      return {};
  }
  return name.substr(1, dot - 1);
}

void removeCutSaves(const std::wstring& path) noexcept {
  try {
    const std::wstring target = fileName(path);
    removeLeftWork(parentFolder(path), [&](const std::wstring& name) { return savedFileOfTemporary(name) == target; });
  } catch (const std::exception&) {
    // Left for the next call.
  }
}

}  // namespace orvane
