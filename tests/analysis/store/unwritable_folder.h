// Two ways a start finds a folder of the models folder it may not write, for the tests of what
// it then repairs: the folder bind-mounted read-only over itself (needs root), and a process of
// its own whose rights are dropped to nobody's (root may write anywhere; the test runs as root).
// And a folder that will not move.
#pragma once

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace orvane::store_testing {

// The folder read-only, seen at the path at (its own path by default) for the object's lifetime;
// held() is false where mounts are not allowed.
class ReadOnlyBind {
 public:
  explicit ReadOnlyBind(const std::filesystem::path& folder, const std::filesystem::path& at = {})
      : folder_(at.empty() ? folder : at) {
    if (::mount(folder.c_str(), folder_.c_str(), nullptr, MS_BIND, nullptr) != 0) return;
    mounted_ = true;
    held_ = ::mount(nullptr, folder_.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) == 0;
  }
  ~ReadOnlyBind() { release(); }
  ReadOnlyBind(const ReadOnlyBind&) = delete;
  ReadOnlyBind& operator=(const ReadOnlyBind&) = delete;

  bool held() const noexcept { return held_; }
  void release() {
    if (mounted_) ::umount2(folder_.c_str(), MNT_DETACH);
    mounted_ = held_ = false;
  }

 private:
  std::filesystem::path folder_;
  bool mounted_ = false;
  bool held_ = false;
};

// A file or folder marked immutable or append-only (chattr +i / +a) for the object's lifetime
// (needs root and a file system that keeps the marks; held() is false otherwise).
class MarkedEntry {
 public:
  // The flags of <linux/fs.h> (which clashes with <sys/mount.h>).
  enum class Mark { Immutable = 0x10, AppendOnly = 0x20 };
  MarkedEntry(const std::filesystem::path& entry, Mark mark) : entry_(entry), mark_(static_cast<int>(mark)) {
    held_ = setMark(true);
  }
  ~MarkedEntry() { release(); }
  MarkedEntry(const MarkedEntry&) = delete;
  MarkedEntry& operator=(const MarkedEntry&) = delete;

  bool held() const noexcept { return held_; }
  void release() {
    if (held_) setMark(false);
    held_ = false;
  }

 private:
  // FS_IOC_GETFLAGS and FS_IOC_SETFLAGS.
  static constexpr unsigned long kGetFlags = _IOR('f', 1, long), kSetFlags = _IOW('f', 2, long);

  bool setMark(bool on) const {
    const int fd = ::open(entry_.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return false;
    int flags = 0;
    bool set = ::ioctl(fd, kGetFlags, &flags) == 0;
    flags = on ? flags | mark_ : flags & ~mark_;
    set = set && ::ioctl(fd, kSetFlags, &flags) == 0;
    ::close(fd);
    return set;
  }

  std::filesystem::path entry_;
  int mark_;
  bool held_ = false;
};

// A folder that no rename can move for the object's lifetime (needs root; held() is false where
// this process cannot make one): bind-mounted over itself, a mount point, or marked immutable
// (chattr +i), as a share that will not rename a folder one of its files is open in.
class UnmovableFolder {
 public:
  enum class How { BindMounted, Immutable };
  UnmovableFolder(const std::filesystem::path& folder, How how) : folder_(folder) {
    if (how == How::BindMounted) {
      held_ = ::mount(folder.c_str(), folder.c_str(), nullptr, MS_BIND, nullptr) == 0;
      return;
    }
    marked_.emplace(folder, MarkedEntry::Mark::Immutable);
    held_ = marked_->held();
  }
  ~UnmovableFolder() { release(); }
  UnmovableFolder(const UnmovableFolder&) = delete;
  UnmovableFolder& operator=(const UnmovableFolder&) = delete;

  bool held() const noexcept { return held_; }
  void release() {
    if (held_ && !marked_) ::umount2(folder_.c_str(), MNT_DETACH);
    marked_.reset();
    held_ = false;
  }

 private:
  std::filesystem::path folder_;
  std::optional<MarkedEntry> marked_;
  bool held_ = false;
};

// What say returns, run in a child process with nobody's rights; "" when this process cannot
// drop its rights (it is not root).
inline std::string saidAsNobody(const std::function<std::string()>& say) {
  int said[2];
  if (::getuid() != 0 || ::pipe(said) != 0) return {};
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(said[0]);
    const uid_t nobody = 65534;
    std::string text = ::setgid(nobody) == 0 && ::setuid(nobody) == 0 ? say() : "cannot drop rights";
    (void)!::write(said[1], text.data(), text.size());
    ::_exit(0);
  }
  ::close(said[1]);
  std::string text;
  char bytes[4096];
  for (ssize_t n; (n = ::read(said[0], bytes, sizeof bytes)) > 0;) text.append(bytes, static_cast<std::size_t>(n));
  ::close(said[0]);
  ::waitpid(pid, nullptr, 0);
  return text;
}

}  // namespace orvane::store_testing
