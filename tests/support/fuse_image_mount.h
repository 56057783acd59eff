// A small ext2 image mounted through FUSE (fuse2fs) for one test: a file system that makes no
// nameless files (open with O_TMPFILE fails there), as vfat and exFAT drives, network shares and
// many FUSE file systems do, where a team may keep its models folder.
//
// Mounting needs root, /dev/fuse, and the programs mkfs.ext2 and fuse2fs (scripts/install-deps
// installs them); where any is missing, or the mount fails, nothing is mounted and whyNot()
// says why, for the test to skip with. The image is unmounted when the object ends.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

namespace orvane::testing {

class FuseImageMount {
 public:
  // With othersMayUse, processes of other users may use the mounted files too (allow_other).
  FuseImageMount(const std::filesystem::path& image, const std::filesystem::path& mountPoint,
                 bool othersMayUse = false)
      : mountPoint_(mountPoint) {
    if (::geteuid() != 0) {
      whyNot_ = "mounting an image needs root";
      return;
    }
    if (::access("/dev/fuse", R_OK | W_OK) != 0) {
      whyNot_ = "there is no /dev/fuse";
      return;
    }
    const std::string mkfs = program("mkfs.ext2"), fuse2fs = program("fuse2fs");
    if (mkfs.empty() || fuse2fs.empty()) {
      whyNot_ = "mkfs.ext2 or fuse2fs is not installed (scripts/install-deps installs them)";
      return;
    }
    std::filesystem::create_directories(mountPoint);
    if (!run({mkfs, "-q", "-F", image.string(), "32M"})) {
      whyNot_ = "mkfs.ext2 could not make the image";
      return;
    }
    std::vector<std::string> mount{fuse2fs, image.string(), mountPoint.string()};
    if (othersMayUse) mount.insert(mount.end(), {"-o", "allow_other"});
    if (!run(mount)) {
      whyNot_ = "fuse2fs could not mount the image";
      return;
    }
    mounted_ = true;
  }
  ~FuseImageMount() {
    if (mounted_ && ::umount2(mountPoint_.c_str(), 0) != 0) ::umount2(mountPoint_.c_str(), MNT_DETACH);
  }
  FuseImageMount(const FuseImageMount&) = delete;
  FuseImageMount& operator=(const FuseImageMount&) = delete;

  bool mounted() const { return mounted_; }
  const std::string& whyNot() const { return whyNot_; }

 private:
  // The program's path on $PATH or in the system's own folders ("" when there is none).
  static std::string program(const std::string& name) {
    std::string folders = std::string(std::getenv("PATH") ? std::getenv("PATH") : "") + ":/usr/sbin:/sbin";
    for (std::size_t start = 0; start <= folders.size();) {
      const std::size_t end = std::min(folders.find(':', start), folders.size());
      const std::filesystem::path candidate = std::filesystem::path(folders.substr(start, end - start)) / name;
      if (end > start && ::access(candidate.c_str(), X_OK) == 0) return candidate.string();
      start = end + 1;
    }
    return {};
  }

  // Runs the program with its output left out; true when it exited with 0.
  static bool run(std::vector<std::string> arguments) {
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    ::posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const bool started = ::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0;
    ::posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    return started && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }

  std::filesystem::path mountPoint_;
  bool mounted_ = false;
  std::string whyNot_;
};

}  // namespace orvane::testing
