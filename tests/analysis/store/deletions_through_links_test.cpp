// What Delete model and Delete Report take when the folder in the model's or report's place is a
// symbolic link, or holds what this process cannot remove: a link is followed only to a folder
// that is that model's or report's alone (never another model's or report's, never the models
// folder's own, and only one of the link's owner), the folder checked is the one the link led to
// when the deletion began, and a deletion that could not remove everything it would remove is
// refused before anything changes, naming the folder and why; a cut one on a mount point, which
// could never begin, is given up by the start.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <optional>
#include <string>

#include "analysis/store/deletion_target.h"
#include "analysis/store/file_system_model_tree.h"
#include "analysis/store/store_folder_removal.h"
#include "platform/oleaut/utf8.h"
#include "shown_by_start.h"
#include "store_folder_fixture.h"
#include "tests/support/other_disk.h"
#include "unwritable_folder.h"

namespace orvane {
// Named apart from the other tests compiled in one unit with these.
namespace deletions_through_links {
namespace {

namespace fs = store_testing::fs;
using store_testing::says;
using store_testing::shownByStart;

// Every entry below folder (links not followed) with its bytes ("<dir>" for a folder, "-> <target>"
// for a link).
std::map<std::string, std::string> everythingBelow(const fs::path& folder) {
  std::map<std::string, std::string> entries;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder)) {
    const std::string name = entry.path().lexically_relative(folder).string();
    if (entry.is_symlink())
      entries[name] = "-> " + fs::read_symlink(entry.path()).string();
    else
      entries[name] = entry.is_directory() ? "<dir>" : store_testing::StoreFolderFixture::readFile(entry.path());
  }
  return entries;
}

TEST(LinkFollowedForDeletion, OnlyToAFolderOfTheLinksOwnerOutsideTheModelsFolder) {
  const struct {
    const char* what;
    LinkFacts facts;
    const char* why;  // "" when followed
  } cases[] = {
      {"a folder of the link's owner elsewhere", {true, 1000, 1000, false}, ""},
      {"root's link to root's folder", {true, 0, 0, false}, ""},
      {"no folder", {false, 1000, 1000, false}, "leads to no folder"},
      {"a folder of the models folder's tree", {true, 1000, 1000, true}, "the models folder's own tree"},
      {"another user's folder", {true, 1000, 1001, false}, "belongs to another user than the link"},
      {"a user's link to root's folder", {true, 1000, 0, false}, "belongs to another user than the link"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string why = toUtf8(whyLinkIsNotFollowed(c.facts, L"/far/Net1"));
    if (*c.why == 0) {
      EXPECT_EQ(why, "");
    } else {
      EXPECT_TRUE(says(why, c.why)) << why;
    }
  }
}

struct DeletionsThroughLinks : store_testing::StoreFolderFixture {
  fs::path types() const { return root / "types"; }

  // A model with a cluster and the reports Report1 and Weekly, each with results.
  void makeModel(const wchar_t* name) {
    FileSystemSimpleModelTree tree(typeFolder);
    ModelFamily& family = *tree.createModel(name)->second;
    const std::string guid = toUtf8((*family.createCluster(nullptr, L"Other"))->clusterGUID());
    family.createClassification(L"Weekly");
    for (const char* report : {"Report1", "Weekly"})
      writeFile(types() / name / report / ("cluster-" + guid + ".mdb"), std::string("the results of ") + report);
  }

  // The deletion's answer: "" when it ended, else what it threw; note: what it said beside.
  std::string deleteIn(FileSystemSimpleModelTree& tree, const wchar_t* model, const wchar_t* report,
                       std::string* note = nullptr) {
    try {
      ModelFamily& family = *tree.find(model)->second;
      if (report) {
        family.deleteClassification(family.findClassification(report));
        if (note) *note = toUtf8(family.lastDeletionNote());
      } else {
        tree.deleteModel(tree.find(model));
        if (note) *note = toUtf8(tree.lastDeletionNote());
      }
    } catch (const std::exception& e) {
      return e.what();
    }
    return {};
  }
};

// A model Alias whose folder is a link to Other's folder, or a report whose folder is a link to
// another report's: the deletion takes only the link, says so, and Other stays whole.
TEST_F(DeletionsThroughLinks, ALinkIntoTheModelsFolderGoesAloneAndWhatItLedToStaysWhole) {
  const struct {
    const char* what;
    const wchar_t* report;  // nullptr: Delete model Alias
  } cases[] = {{"Delete model", nullptr}, {"Delete Report", L"Weekly"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(types());
    fs::create_directories(types());
    makeModel(L"Other");
    makeModel(L"Alias");
    if (c.report) {
      fs::remove_all(types() / "Alias" / "Weekly");
      fs::create_directory_symlink(types() / "Other" / "Report1", types() / "Alias" / "Weekly");
    } else {
      fs::remove_all(types() / "Alias");
      fs::create_directory_symlink(types() / "Other", types() / "Alias");
    }
    std::map<std::string, std::string> other;
    std::string note;
    {
      FileSystemSimpleModelTree tree(typeFolder);
      other = everythingBelow(types() / "Other");
      EXPECT_EQ(deleteIn(tree, L"Alias", c.report, &note), "");
    }
    EXPECT_TRUE(says(note, "only the link was deleted")) << note;
    EXPECT_TRUE(says(note, "the models folder's own tree")) << note;
    EXPECT_EQ(everythingBelow(types() / "Other"), other);
    EXPECT_FALSE(fs::exists(fs::symlink_status(c.report ? types() / "Alias" / "Weekly" : types() / "Alias")));
    const std::string said = shownByStart(typeFolder);
    EXPECT_TRUE(says(said, "family Other clusters=1 reports=Report1;Weekly;")) << said;
    EXPECT_FALSE(says(said, "problem:")) << said;
    EXPECT_FALSE(says(said, "repaired:")) << said;
  }
}

// In a models folder others may write, a link one user plants leads to another user's private
// copy of a model folder: the deletion of the planted model leaves the copy whole.
TEST_F(DeletionsThroughLinks, ALinkOwnedByAnotherUserThanItsFolderGoesAlone) {
  if (::geteuid() != 0) GTEST_SKIP() << "giving a link to another user needs root";
  makeModel(L"Net1");
  const fs::path privateCopy = root / "private" / "Net1";
  fs::create_directories(privateCopy.parent_path());
  fs::copy(types() / "Net1", privateCopy, fs::copy_options::recursive);
  const std::map<std::string, std::string> copy = everythingBelow(privateCopy);
  fs::copy_file(types() / "Net1.xml", types() / "Evil.xml");
  fs::create_directory_symlink(privateCopy, types() / "Evil");
  ASSERT_EQ(::lchown((types() / "Evil").c_str(), 12345, 12345), 0);
  std::string note;
  {
    FileSystemSimpleModelTree tree(typeFolder);
    ASSERT_NE(tree.find(L"Evil"), tree.end());
    EXPECT_EQ(deleteIn(tree, L"Evil", nullptr, &note), "");
  }
  EXPECT_TRUE(says(note, "belongs to another user than the link")) << note;
  EXPECT_EQ(everythingBelow(privateCopy), copy);
  EXPECT_FALSE(fs::exists(fs::symlink_status(types() / "Evil")));
  EXPECT_FALSE(fs::exists(types() / "Evil.xml"));
}

// The folder a link leads to is taken before anything is checked: a link made to lead elsewhere
// after that has the first folder checked, not the new one, and the deletion is refused once its
// record is written instead of removing the new one.
TEST_F(DeletionsThroughLinks, ALinkMadeToLeadElsewhereDuringTheChecksChangesNothing) {
  makeModel(L"Net1");
  const fs::path far = root / "far" / "Net1", planted = root / "far" / "Planted";
  fs::create_directories(far.parent_path());
  fs::rename(types() / "Net1", far);
  fs::create_directory_symlink(far, types() / "Net1");
  writeFile(planted / "a user's file.txt", "mine");

  const DeletionTarget target((types() / "Net1").wstring(), typeFolder);
  ASSERT_TRUE(target.linkedFolder().has_value());
  fs::remove(types() / "Net1");
  fs::create_directory_symlink(planted, types() / "Net1");
  // The checks look into the folder taken, which holds only the model's files.
  EXPECT_NO_THROW(checkFolderRemovable(target));
  try {
    target.checkStillLeadsThere();
    ADD_FAILURE() << "a link that leads elsewhere now was taken for the one checked";
  } catch (const std::exception& e) {
    EXPECT_TRUE(says(e.what(), "nothing was deleted")) << e.what();
  }
  // And the other way round: a user's file behind the link when it was taken refuses, named at
  // its own place, whatever the link leads to meanwhile.
  fs::remove(types() / "Net1");
  fs::create_directory_symlink(planted, types() / "Net1");
  const DeletionTarget plantedTarget((types() / "Net1").wstring(), typeFolder);
  fs::remove(types() / "Net1");
  fs::create_directory_symlink(far, types() / "Net1");
  try {
    checkFolderRemovable(plantedTarget);
    ADD_FAILURE() << "the folder taken was not the one checked";
  } catch (const std::exception& e) {
    EXPECT_TRUE(says(e.what(), "'" + planted.string() + "' holds '" + (planted / "a user's file.txt").string()))
        << e.what();
  }
}

// A model or report kept on a disk this process cannot change: each deletion is refused before
// anything changes, naming the folder and the system's reason, and every start after shows the
// model as it was and says nothing.
TEST_F(DeletionsThroughLinks, AFolderOnADiskThatCannotBeWrittenRefusesTheDeletionHavingChangedNothing) {
  const struct {
    const char* what;
    const wchar_t* report;
  } cases[] = {{"Delete model", nullptr}, {"Delete Report", L"Weekly"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(types());
    fs::create_directories(types());
    makeModel(L"Net1");
    orvane::testing::OtherDisk disk(root / "disk2");
    if (!disk.held()) GTEST_SKIP() << "no tmpfs can be mounted here (mounting needs root)";
    orvane::testing::keepBehindALink(types() / "Net1", disk.path() / "Net1");
    ASSERT_EQ(::mount(nullptr, disk.path().c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr), 0);
    const std::map<std::string, std::string> before = everythingBelow(types()), far = everythingBelow(disk.path());
    std::string said;
    {
      FileSystemSimpleModelTree tree(typeFolder);
      said = deleteIn(tree, L"Net1", c.report);
      EXPECT_NE(tree.find(L"Net1"), tree.end());
    }
    EXPECT_TRUE(says(said, "Read-only file system")) << said;
    // The folder that cannot be changed: the model's, on the disk; for a report, the model's folder
    // it lies in, by the link's name.
    EXPECT_TRUE(says(said, "'" + (c.report ? types() / "Net1" : disk.path() / "Net1").string() + "'")) << said;
    EXPECT_TRUE(says(said, "nothing was deleted")) << said;
    EXPECT_EQ(everythingBelow(types()), before);
    EXPECT_EQ(everythingBelow(disk.path()), far);
    const std::string start = shownByStart(typeFolder);
    EXPECT_TRUE(says(start, "family Net1 clusters=1 reports=Report1;Weekly;")) << start;
    EXPECT_FALSE(says(start, "problem:")) << start;
    EXPECT_FALSE(says(start, "repaired:")) << start;
  }
}

// A report folder of another user's (a scheduled run under a service account made it) in a
// model this user may otherwise change: the deletion is refused before anything changes.
TEST_F(DeletionsThroughLinks, AReportFolderOfAnotherUserRefusesTheDeletionHavingChangedNothing) {
  makeModel(L"Net1");
  // Everything but Weekly may be changed by anyone; Weekly stays root's own.
  for (const fs::path& folder : {root, types(), types() / "Net1", types() / "Net1" / "Report1"})
    fs::permissions(folder, fs::perms::all);
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(types()))
    if (entry.path().parent_path() != types() / "Net1" / "Weekly")
      fs::permissions(entry.path(), fs::perms::all);
  fs::permissions(types() / "Net1" / "Weekly", fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                                   fs::perms::others_read | fs::perms::others_exec);
  const std::map<std::string, std::string> before = everythingBelow(types());
  for (const wchar_t* report : {static_cast<const wchar_t*>(nullptr), L"Weekly"}) {
    SCOPED_TRACE(report ? "Delete Report" : "Delete model");
    const std::string said = store_testing::saidAsNobody([&] {
      FileSystemSimpleModelTree tree(typeFolder, FileSystemSimpleModelTree::Repair::None);
      return deleteIn(tree, L"Net1", report);
    });
    if (said.empty()) GTEST_SKIP() << "this process cannot drop its rights (it is not root)";
    EXPECT_TRUE(says(said, "Permission denied")) << said;
    EXPECT_TRUE(says(said, (types() / "Net1" / "Weekly").string())) << said;
    EXPECT_TRUE(says(said, "nothing was deleted")) << said;
    EXPECT_EQ(everythingBelow(types()), before);
  }
}

// On the other disk a link leads to, the user may keep files named as the program names its own:
// those are not the model's when they are not what its documents are, and refuse its deletion
// (or its report's) before anything changes, named.
TEST_F(DeletionsThroughLinks, AUsersFilesNamedLikeTheProgramsBehindALinkRefuseTheDeletion) {
  const struct {
    const char* file;
    const wchar_t* report;  // nullptr: Delete model
  } cases[] = {
      {"cluster-notes.clu", nullptr},
      {"holiday.cln", nullptr},
      {"Weekly/cluster-budget.mdb", L"Weekly"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    fs::remove_all(types());
    fs::remove_all(root / "far");
    fs::create_directories(types());
    makeModel(L"Net1");
    orvane::testing::keepBehindALink(types() / "Net1", root / "far" / "Net1");
    writeFile(root / "far" / "Net1" / c.file, "the user's own");
    std::map<std::string, std::string> far, before;
    std::string said;
    {
      FileSystemSimpleModelTree tree(typeFolder);
      far = everythingBelow(root / "far");
      before = everythingBelow(types());
      said = deleteIn(tree, L"Net1", c.report);
    }
    // Named where the deletion looked: behind the model's link, or through it for a report.
    const fs::path named = (c.report ? types() : root / "far") / "Net1" / c.file;
    EXPECT_TRUE(says(said, "holds '" + named.string() + "', which this program did not make")) << said;
    EXPECT_TRUE(says(said, "nothing was deleted")) << said;
    EXPECT_EQ(everythingBelow(root / "far"), far);
    EXPECT_EQ(everythingBelow(types()), before);
  }
}

// A model kept behind a link on another disk shares that folder with what the user keeps there:
// a start removes no empty folder of the user's in it (it may be no cut report creation's).
TEST_F(DeletionsThroughLinks, AStartKeepsAnEmptyFolderInALinkedModelFolder) {
  makeModel(L"Net1");
  orvane::testing::keepBehindALink(types() / "Net1", root / "far" / "Net1");
  fs::create_directory(root / "far" / "Net1" / "Photos");
  for (int start = 1; start <= 2; ++start) {
    const std::string said = shownByStart(typeFolder);
    SCOPED_TRACE(said);
    EXPECT_TRUE(says(said, "family Net1 clusters=1 reports=Report1;Weekly;"));
    EXPECT_TRUE(says(said, "problem: " + (types() / "Net1" / "Photos").string() + ": An empty folder"));
    EXPECT_TRUE(fs::is_directory(root / "far" / "Net1" / "Photos"));
  }
}

// A Delete model or Rename model of a model whose folder is the mount point of another disk,
// cut after its intent record was written: neither had begun, and neither can (no rename or
// removal takes a mount point away), so the start gives it up, saying so, with every file as it
// was, and the starts after say nothing; unmounting the disk later changes nothing of that.
struct CutWorkOnAMountPoint : store_testing::StoreFolderFixture {
  fs::path types() const { return root / "types"; }
  fs::path net1() const { return types() / "Net1"; }
  fs::path record() const { return types() / ".Net1.0F0E0D0C-0B0A-0908-0706-050403020100.intent"; }
};

TEST_F(CutWorkOnAMountPoint, IsGivenUpByTheStartWithNothingChanged) {
  const struct {
    const char* what;
    const char* record;
    const char* said;
  } cases[] = {
      {"Delete model", "[Intent]\noperation=delete-family\nfamily=Net1\n", "the deletion of the model 'Net1'"},
      {"Rename model", "[Intent]\noperation=rename-family\nfamily=Net1\nto=Net9\n",
       "the renaming of the model 'Net1' to 'Net9'"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    {
      FileSystemSimpleModelTree tree(typeFolder);
      ModelFamily& family = *tree.createModel(L"Net1")->second;
      const std::string guid = toUtf8((*family.createCluster(nullptr, L"Other"))->clusterGUID());
      writeFile(net1() / "Report1" / ("cluster-" + guid + ".mdb"), "the results");
    }
    orvane::testing::moveEntries(net1(), root / "staging");
    orvane::testing::OtherDisk disk(net1());
    if (!disk.held()) GTEST_SKIP() << "no tmpfs can be mounted here (mounting needs root)";
    orvane::testing::moveEntries(root / "staging", net1());
    // A live one is refused before it writes anything.
    {
      FileSystemSimpleModelTree tree(typeFolder);
      EXPECT_FALSE(tree.renameModel(tree.find(L"Net1"), L"Net9").renamed());
      EXPECT_THROW(tree.deleteModel(tree.find(L"Net1")), std::runtime_error);
    }
    writeFile(record(), c.record);
    const std::map<std::string, std::string> files = everythingBelow(net1());

    const std::string first = shownByStart(typeFolder);
    SCOPED_TRACE("first start:\n" + first);
    EXPECT_TRUE(says(first, "family Net1 clusters=1 reports=Report1;"));
    EXPECT_TRUE(says(first, "repaired: " + std::string(c.said) + " was cut before it changed anything"));
    EXPECT_TRUE(says(first, "it has been given up, and the model stays as it was"));
    EXPECT_FALSE(says(first, "problem:"));
    EXPECT_FALSE(fs::exists(record()));
    EXPECT_EQ(everythingBelow(net1()), files);

    const std::string second = shownByStart(typeFolder);
    EXPECT_EQ(second, "family Net1 clusters=1 reports=Report1;\n");
    disk.release();
    // Without the disk the model's folder is empty, and nothing renames or deletes it.
    const std::string unmounted = shownByStart(typeFolder);
    EXPECT_FALSE(says(unmounted, "Net9")) << unmounted;
    EXPECT_FALSE(says(unmounted, "repaired:")) << unmounted;
    EXPECT_TRUE(fs::exists(types() / "Net1.xml"));
    fs::remove_all(types());
    fs::create_directories(types());
  }
}

}  // namespace
}  // namespace deletions_through_links
}  // namespace orvane
