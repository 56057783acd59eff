#include "platform/win32/folder_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include "platform/oleaut/utf8.h"
#include "platform/win32/live_work_lock.h"

namespace orvane {
namespace {

// The locks this process holds, so that a thread about to wait for a folder it holds itself
// is stopped instead of waiting for ever: flock(2) sees two descriptors of one process as two
// holders.
struct Holding {
  int fd;
  dev_t device;
  ino_t inode;
  std::thread::id thread;
  bool exclusive;
};
std::mutex holdingsMutex;
std::vector<Holding>& holdings() {
  static std::vector<Holding> all;
  return all;
}

void noteHeld(int fd, bool exclusive) {
  struct stat folder{};
  if (::fstat(fd, &folder) != 0) return;
  std::lock_guard lock(holdingsMutex);
  holdings().push_back({fd, folder.st_dev, folder.st_ino, std::this_thread::get_id(), exclusive});
}

void forget(int fd) {
  std::lock_guard lock(holdingsMutex);
  auto& all = holdings();
  all.erase(std::remove_if(all.begin(), all.end(), [fd](const Holding& h) { return h.fd == fd; }), all.end());
}

// A shared lock waits for an exclusive holder, an exclusive one for any holder.
void refuseWaitingForItself(int fd, bool exclusive) {
  struct stat folder{};
  if (::fstat(fd, &folder) != 0) return;
  std::lock_guard lock(holdingsMutex);
  for (const Holding& h : holdings())
    if (h.fd != fd && h.device == folder.st_dev && h.inode == folder.st_ino &&
        h.thread == std::this_thread::get_id() && (exclusive || h.exclusive))
      throw std::logic_error("A thread would wait for a folder lock it holds itself");
}

}  // namespace

FolderLock::FolderLock(const std::wstring& folder, Mode mode) {
  fd_ = ::open(toUtf8(folder.empty() ? L"." : folder).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd_ < 0) return;
  const int operation = mode == Mode::Shared ? LOCK_SH : mode == Mode::Exclusive ? LOCK_EX : LOCK_EX | LOCK_NB;
  try {
    if (mode != Mode::ExclusiveIfFree) refuseWaitingForItself(fd_, mode == Mode::Exclusive);
  } catch (...) {
    ::close(fd_);
    fd_ = -1;
    throw;
  }
  if (lockRetrying(fd_, operation) != 0) {
    ::close(fd_);
    fd_ = -1;
    return;
  }
  noteHeld(fd_, mode != Mode::Shared);
}

FolderLock::~FolderLock() { release(); }

void FolderLock::release() noexcept {
  if (fd_ < 0) return;
  forget(fd_);
  ::close(fd_);
  fd_ = -1;
}

}  // namespace orvane
