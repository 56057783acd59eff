// Another disk for the tests of models kept there: a small tmpfs mounted at a folder for the
// object's lifetime (needs root; held() is false where mounting is refused, for the test to
// skip), and the two ways an administrator puts a model's folder on it.
#pragma once

#include <sys/mount.h>

#include <filesystem>
#include <system_error>

namespace orvane::testing {

class OtherDisk {
 public:
  explicit OtherDisk(const std::filesystem::path& at) : at_(at) {
    std::filesystem::create_directories(at);
    held_ = ::mount("tmpfs", at.c_str(), "tmpfs", 0, "size=16m") == 0;
  }
  ~OtherDisk() { release(); }
  OtherDisk(const OtherDisk&) = delete;
  OtherDisk& operator=(const OtherDisk&) = delete;

  bool held() const noexcept { return held_; }
  const std::filesystem::path& path() const noexcept { return at_; }
  void release() {
    if (held_) ::umount2(at_.c_str(), MNT_DETACH);
    held_ = false;
  }

 private:
  std::filesystem::path at_;
  bool held_ = false;
};

// Moves the folder's entries into to (made when missing), across file systems.
inline void moveEntries(const std::filesystem::path& folder, const std::filesystem::path& to) {
  namespace fs = std::filesystem;
  fs::create_directories(to);
  for (const fs::directory_entry& entry : fs::directory_iterator(folder))
    fs::copy(entry.path(), to / entry.path().filename(), fs::copy_options::recursive | fs::copy_options::copy_symlinks);
  for (const fs::directory_entry& entry : fs::directory_iterator(folder)) fs::remove_all(entry.path());
}

// The folder moved to target (on another disk) and a symbolic link to it left in its place.
inline void keepBehindALink(const std::filesystem::path& folder, const std::filesystem::path& target) {
  moveEntries(folder, target);
  std::filesystem::remove(folder);
  std::filesystem::create_directory_symlink(target, folder);
}

}  // namespace orvane::testing
