// Claims on files of work in progress: a held file is live to every other claimer (another
// process holds it the same way, through a descriptor of its own), a file nobody holds is
// claimed at once, and a claimer never ends up holding a file the path no longer names.
#include "platform/win32/file_claim.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <optional>
#include <system_error>

#include "platform/win32/live_work_lock.h"
#include "tests/platform/win32/scratch_folder.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;
using State = FileClaim::State;

TEST(FileClaim, AFileIsClaimedOnlyWhileNobodyHoldsItAndOnlyExistingOrNewOnesAreMade) {
  const testing::ScratchFolder folder;
  const std::wstring path = folder.wide("work.mdb");
  struct Case {
    const char* what;
    bool present;
    bool heldByAnother;
    bool announcedByAnother;  // a run making it under its name holds its owner lock
    bool create;
    State state;
    bool existsAfter;
  };
  const Case cases[] = {
      {"missing, looked for", false, false, false, false, State::Missing, false},
      {"missing, made", false, false, false, true, State::Claimed, true},
      {"left by nobody", true, false, false, false, State::Claimed, true},
      {"left by nobody, made or taken", true, false, false, true, State::Claimed, true},
      {"held by a run", true, true, false, false, State::Live, true},
      {"held by a run, made or taken", true, true, false, true, State::Live, true},
      {"being made by a run", true, false, true, false, State::Live, true},
      {"being made by a run, made or taken", true, false, true, true, State::Live, true},
      {"announced by a run", false, false, true, false, State::Live, false},
      {"announced by a run, made or taken", false, false, true, true, State::Live, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(folder.path() / "work.mdb");
    if (c.present) folder.write("work.mdb", "left");
    std::optional<FileClaim> holder, maker;
    if (c.heldByAnother) holder.emplace(FileClaim::existing(path));
    if (c.announcedByAnother) maker.emplace(FileClaim::existingOrNew(ownerLockPath(path)));
    // A run announces its file only where none can be made nameless, nor then can this claimer.
    refuseNamelessFiles(c.announcedByAnother);
    const FileClaim claim = c.create ? FileClaim::existingOrNew(path) : FileClaim::existing(path);
    refuseNamelessFiles(false);
    EXPECT_EQ(claim.state(), c.state);
    EXPECT_EQ(claim.descriptor() >= 0, c.state == State::Claimed);
    EXPECT_EQ(fs::exists(folder.path() / "work.mdb"), c.existsAfter);
    if (c.present) {
      EXPECT_EQ(folder.read("work.mdb"), "left") << "a claim changes nothing in the file";
    }
  }
}

TEST(FileClaim, AFileLetGoIsClaimedAgainAndOneRenamedAwayByItsHolderIsNoLongerTheOneAtThePath) {
  const testing::ScratchFolder folder;
  const std::wstring path = folder.wide("work.mdb");
  FileClaim first = FileClaim::existingOrNew(path);
  ASSERT_TRUE(first.claimed());
  EXPECT_EQ(FileClaim::existing(path).state(), State::Live);
  first.release();
  EXPECT_FALSE(first.claimed());
  EXPECT_EQ(FileClaim::existing(path).state(), State::Claimed);

  // The holder publishes its file (a rename) and still holds it under its new name: a new file
  // at the old name is nobody's, and the published one is not claimed through the old name.
  FileClaim publisher = FileClaim::existingOrNew(path);
  ASSERT_TRUE(publisher.claimed());
  fs::rename(folder.path() / "work.mdb", folder.path() / "published.mdb");
  EXPECT_EQ(FileClaim::existing(path).state(), State::Missing);
  FileClaim next = FileClaim::existingOrNew(path);
  EXPECT_TRUE(next.claimed());
  EXPECT_EQ(FileClaim::existing(folder.wide("published.mdb")).state(), State::Live);

  // Moved, the claim goes with the object.
  FileClaim moved = std::move(next);
  EXPECT_TRUE(moved.claimed());
  EXPECT_FALSE(next.claimed());
  EXPECT_EQ(FileClaim::existing(path).state(), State::Live);
}

TEST(FileClaim, AFileMadeWhereNoNamelessFileCanBeIsClaimedFromItsFirstMoment) {
  const testing::ScratchFolder folder;
  refuseNamelessFiles(true);
  FileClaim made = FileClaim::existingOrNew(folder.wide("work.mdb"));
  refuseNamelessFiles(false);
  EXPECT_TRUE(made.claimed());
  EXPECT_EQ(FileClaim::existing(folder.wide("work.mdb")).state(), State::Live);
  EXPECT_FALSE(fs::exists(folder.path() / "work.mdb.owner"));
}

TEST(FileClaim, AFileThatCannotBeOpenedIsAnErrorNotAMissingFile) {
  const testing::ScratchFolder folder;
  fs::create_directory(folder.path() / "folder.mdb");
  EXPECT_THROW(FileClaim::existing(folder.wide("folder.mdb")), std::system_error);
  EXPECT_THROW(FileClaim::existingOrNew(folder.wide("no-such-folder/work.mdb")), std::system_error);
}

}  // namespace
}  // namespace orvane
