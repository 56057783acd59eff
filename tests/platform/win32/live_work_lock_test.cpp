// A file is another process's live work exactly while its lock is held, or while its maker holds
// its owner lock: lockIfNotLive takes only files nobody holds and nobody is making, never waits,
// and refuses what is no regular file; a save holds its temporary file, and a held save holds
// the saved file, until it lets go. Where no nameless file can be made, a file made under its
// name is held from its first moment and leaves no owner lock behind.
#include "platform/win32/live_work_lock.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <optional>

#include "platform/win32/atomic_save.h"
#include "tests/platform/win32/scratch_folder.h"

namespace orvane {
namespace {

using testing::ScratchFolder;

HeldFile holdOtherwise(const std::filesystem::path& path) {
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  EXPECT_EQ(::flock(fd, LOCK_EX), 0);
  return HeldFile(fd);
}

// Files of work in progress made as where the file system makes no nameless files, while it lives.
struct MadeUnderTheirNames {
  MadeUnderTheirNames() { refuseNamelessFiles(true); }
  ~MadeUnderTheirNames() { refuseNamelessFiles(false); }
};

std::size_t entriesOf(const std::filesystem::path& folder) {
  return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(folder), {}));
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

TEST(LiveWorkLock, AFileWhoseMakerHoldsItsOwnerLockIsBeingMadeAndADeadMakersOwnerLockGoes) {
  ScratchFolder dir;
  const std::filesystem::path work = dir.path() / "work", owner = dir.path() / "work.owner";
  EXPECT_EQ(ownerLockPath(dir.wide("work")), dir.wide("work.owner"));
  EXPECT_EQ(announcedFileName(L"work.owner"), L"work");
  EXPECT_FALSE(isOwnerLockName(L"work"));
  const struct {
    const char* name;
    bool file;
    bool ownerLock;
    bool ownerLockHeld;
    bool taken;
  } cases[] = {
      {"made, its maker about to hold it", true, true, true, false},
      {"not made yet, announced", false, true, true, false},
      {"left by a maker that died before it held it", true, true, false, true},
      {"only the owner lock of a dead maker", false, true, false, false},
      {"left, with no owner lock", true, false, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(work);
    std::filesystem::remove(owner);
    if (c.file) dir.write("work", "x");
    HeldFile maker;
    if (c.ownerLock) maker = holdOtherwise(owner);
    if (!c.ownerLockHeld) maker.release();
    EXPECT_EQ(isBeingMade(dir.wide("work")), c.ownerLockHeld);
    EXPECT_EQ(lockIfNotLive(dir.wide("work")).has_value(), c.taken);
    EXPECT_EQ(std::filesystem::exists(owner), c.ownerLockHeld) << "an owner lock nobody holds goes, a held one stays";
  }
  dir.write("other.owner", "");
  const HeldFile making = holdOtherwise(dir.path() / "other.owner");
  EXPECT_FALSE(removeLeftOwnerLock(dir.wide("other.owner")));
  EXPECT_TRUE(std::filesystem::exists(dir.path() / "other.owner"));
}

TEST(LiveWorkLock, AFileMadeUnderItsNameIsHeldFromItsFirstMomentAndLeavesNoOwnerLock) {
  ScratchFolder dir;
  const MadeUnderTheirNames named;
  const std::string path = (dir.path() / "work").string();
  std::optional<HeldFile> made = makeHeldFile(path, 0600, "cannot make");
  ASSERT_TRUE(made);
  EXPECT_EQ(entriesOf(dir.path()), 1u) << "its owner lock is gone";
  EXPECT_FALSE(lockIfNotLive(dir.wide("work")));
  errno = 0;
  EXPECT_FALSE(makeHeldFile(path, 0600, "cannot make")) << "the name is taken";
  EXPECT_EQ(errno, EEXIST);
  made->release();
  EXPECT_TRUE(lockIfNotLive(dir.wide("work")));

  // Another maker of the same name announces it: this one makes none; a dead maker's owner
  // lock does not stop it.
  const HeldFile another = holdOtherwise(dir.path() / "next.owner");
  EXPECT_FALSE(makeHeldNamedFile((dir.path() / "next").string(), 0600, "cannot make"));
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "next"));
  dir.write("last.owner", "");
  EXPECT_TRUE(makeHeldNamedFile((dir.path() / "last").string(), 0600, "cannot make"));
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "last.owner"));

  // A save leaves only what it saved.
  saveFileAtomically(dir.wide("saved"), "content");
  EXPECT_EQ(dir.read("saved"), "content");
  EXPECT_EQ(entriesOf(dir.path()), 4u);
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

TEST(LiveWorkLock, RemovingCutSavesLeavesATemporaryItsSaveStillHoldsOrIsMaking) {
  ScratchFolder dir;
  dir.write("a.ini", "x");
  dir.write(".a.ini.Ab12Cd", "cut");
  dir.write(".a.ini.Ef34Gh", "being written");
  dir.write(".a.ini.Ij56Kl", "being made under its name");
  dir.write(".a.ini.Mn78Op.owner", "");  // its maker died before it made the temporary
  const HeldFile saving = holdOtherwise(dir.path() / ".a.ini.Ef34Gh");
  const HeldFile making = holdOtherwise(dir.path() / ".a.ini.Ij56Kl.owner");
  removeCutSaves(dir.wide("a.ini"));
  EXPECT_FALSE(std::filesystem::exists(dir.path() / ".a.ini.Ab12Cd"));
  EXPECT_TRUE(std::filesystem::exists(dir.path() / ".a.ini.Ef34Gh"));
  EXPECT_TRUE(std::filesystem::exists(dir.path() / ".a.ini.Ij56Kl"));
  EXPECT_TRUE(std::filesystem::exists(dir.path() / ".a.ini.Ij56Kl.owner"));
  EXPECT_FALSE(std::filesystem::exists(dir.path() / ".a.ini.Mn78Op.owner"));
}

TEST(LiveWorkLock, ANewFileSavedAtomicallyNeverReplacesOneThere) {
  for (const bool namelessRefused : {false, true}) {
    SCOPED_TRACE(namelessRefused ? "made under its name" : "made nameless");
    ScratchFolder dir;
    refuseNamelessFiles(namelessRefused);
    EXPECT_TRUE(saveNewFileAtomically(dir.wide("new.wsc"), "first"));
    EXPECT_FALSE(saveNewFileAtomically(dir.wide("new.wsc"), "second"));
    refuseNamelessFiles(false);
    EXPECT_EQ(dir.read("new.wsc"), "first");
    EXPECT_EQ(entriesOf(dir.path()), 1u) << "no temporary stays";
  }
}

}  // namespace
}  // namespace orvane
