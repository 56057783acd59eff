// A file is another process's live work exactly while its lock is held: lockIfNotLive takes
// only files nobody holds, never waits, and refuses what is no regular file; a save holds its
// temporary file, and a held save holds the saved file, until it lets go.
#include "platform/win32/live_work_lock.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "platform/win32/atomic_save.h"
#include "tests/platform/win32/scratch_folder.h"

namespace orvane {
namespace {

using testing::ScratchFolder;

HeldFile holdOtherwise(const std::filesystem::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  EXPECT_EQ(::flock(fd, LOCK_EX), 0);
  return HeldFile(fd);
}

TEST(LiveWorkLock, OnlyAFileNobodyHoldsIsTakenAndNothingWaits) {
  ScratchFolder dir;
  dir.write("left", "x");
  dir.write("held", "x");
  dir.write("target", "x");
  std::filesystem::create_symlink(dir.path() / "target", dir.path() / "link");
  std::filesystem::create_directory(dir.path() / "folder");
  ASSERT_EQ(::mkfifo((dir.path() / "fifo").c_str(), 0600), 0);
  const HeldFile held = holdOtherwise(dir.path() / "held");
  const struct {
    const char* name;
    bool taken;
  } cases[] = {{"left", true},    {"held", false},   {"missing", false},
               {"link", false},   {"folder", false}, {"fifo", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<HeldFile> lock = lockIfNotLive(dir.wide(c.name));
    EXPECT_EQ(lock.has_value(), c.taken);
  }
  // Taken, it is held against every other holder until it is let go.
  std::optional<HeldFile> taken = lockIfNotLive(dir.wide("left"));
  ASSERT_TRUE(taken);
  EXPECT_FALSE(lockIfNotLive(dir.wide("left")));
  taken->release();
  EXPECT_TRUE(lockIfNotLive(dir.wide("left")));
}

TEST(LiveWorkLock, AHeldSaveKeepsTheSavedFileLockedUntilItLetsGo) {
  ScratchFolder dir;
  HeldFile saved = saveFileAtomicallyAndHold(dir.wide("record"), "content");
  EXPECT_EQ(dir.read("record"), "content");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1) << "no temporary stays";
  EXPECT_FALSE(lockIfNotLive(dir.wide("record")));
  saved.release();
  EXPECT_TRUE(lockIfNotLive(dir.wide("record")));
}

TEST(LiveWorkLock, RemovingCutSavesLeavesATemporaryItsSaveStillHolds) {
  ScratchFolder dir;
  dir.write("a.ini", "x");
  dir.write(".a.ini.Ab12Cd", "cut");
  dir.write(".a.ini.Ef34Gh", "being written");
  const HeldFile saving = holdOtherwise(dir.path() / ".a.ini.Ef34Gh");
  removeCutSaves(dir.wide("a.ini"));
  EXPECT_FALSE(std::filesystem::exists(dir.path() / ".a.ini.Ab12Cd"));
  EXPECT_TRUE(std::filesystem::exists(dir.path() / ".a.ini.Ef34Gh"));
}

}  // namespace
}  // namespace orvane
