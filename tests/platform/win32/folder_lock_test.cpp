// The folder lock's waiting exclusive mode: it waits for every other holder and shared holders
// wait for it; and a thread never waits for a lock it holds itself.
#include "platform/win32/folder_lock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <optional>
#include <stdexcept>
#include <thread>

#include "tests/platform/win32/scratch_folder.h"

namespace orvane {
namespace {

using namespace std::chrono_literals;

// Takes the lock on a thread of its own; taken() turns true once it holds it.
class LockOnThread {
 public:
  LockOnThread(const std::wstring& folder, FolderLock::Mode mode)
      : thread_([this, folder, mode] {
          const FolderLock lock(folder, mode);
          taken_ = lock.held();
          while (!done_) std::this_thread::sleep_for(1ms);
        }) {}
  ~LockOnThread() {
    done_ = true;
    thread_.join();
  }
  bool taken() const { return taken_; }
  // True once the lock is taken, false when it is not within a second.
  bool takenSoon() const {
    for (int i = 0; i < 1000 && !taken_; ++i) std::this_thread::sleep_for(1ms);
    return taken_;
  }

 private:
  std::atomic<bool> taken_{false};
  std::atomic<bool> done_{false};
  std::thread thread_;
};

TEST(FolderLock, AnExclusiveLockWaitsForEveryHolderAndSharedOnesWaitForIt) {
  const testing::ScratchFolder folder;
  {
    FolderLock reader(folder.wide(), FolderLock::Mode::Shared);
    ASSERT_TRUE(reader.held());
    const LockOnThread writer(folder.wide(), FolderLock::Mode::Exclusive);
    std::this_thread::sleep_for(50ms);
    EXPECT_FALSE(writer.taken()) << "taken while a reader held the folder";
    EXPECT_FALSE(FolderLock(folder.wide(), FolderLock::Mode::ExclusiveIfFree).held());
    reader.release();
    EXPECT_TRUE(writer.takenSoon());
  }
  FolderLock writer(folder.wide(), FolderLock::Mode::Exclusive);
  ASSERT_TRUE(writer.held());
  const LockOnThread reader(folder.wide(), FolderLock::Mode::Shared);
  std::this_thread::sleep_for(50ms);
  EXPECT_FALSE(reader.taken()) << "read while the folder was held exclusively";
  writer.release();
  EXPECT_TRUE(reader.takenSoon());
}

TEST(FolderLock, AThreadNeverWaitsForALockItHoldsItself) {
  const testing::ScratchFolder folder;
  {
    const FolderLock shared(folder.wide(), FolderLock::Mode::Shared);
    EXPECT_TRUE(FolderLock(folder.wide(), FolderLock::Mode::Shared).held()) << "readers share the folder";
    EXPECT_THROW(FolderLock(folder.wide(), FolderLock::Mode::Exclusive), std::logic_error);
    EXPECT_FALSE(FolderLock(folder.wide(), FolderLock::Mode::ExclusiveIfFree).held()) << "a try never waits";
  }
  FolderLock exclusive(folder.wide(), FolderLock::Mode::Exclusive);
  EXPECT_THROW(FolderLock(folder.wide(), FolderLock::Mode::Shared), std::logic_error);
  // Another thread just waits.
  const LockOnThread reader(folder.wide(), FolderLock::Mode::Shared);
  std::this_thread::sleep_for(20ms);
  EXPECT_FALSE(reader.taken());
  exclusive.release();
  EXPECT_TRUE(reader.takenSoon());
}

}  // namespace
}  // namespace orvane
