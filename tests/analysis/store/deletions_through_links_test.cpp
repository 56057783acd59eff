// What Delete model and Delete Report take when the folder in the model's or report's place is a
// symbolic link, or holds what this process cannot remove: a link is never followed (only it
// goes, and the answer says where the data stays), the folder checked is the one removed whatever
// is put at its path meanwhile, and a deletion that could not remove everything it would remove
// (a mount point, an immutable or append-only entry, a disk or folder it may not write) is
// refused before anything changes, naming the entry and why; a cut one on a mount point, which
// could never begin, is given up by the start.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <iostream>
#include <map>
#include <optional>
#include <string>

#include "analysis/store/deletion_folder.h"
#include "analysis/store/deletion_target.h"
#include "analysis/store/file_system_model_tree.h"
#include "analysis/store/store_folder_removal.h"
#include "analysis/store/store_intent.h"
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

struct DeletionsThroughLinks : store_testing::StoreFolderFixture {
  fs::path types() const { return root / "types"; }

  // A model with a cluster and the reports Report1 and Weekly, each with results, in the type
  // folder in (this test's by default).
  void makeModel(const wchar_t* name, fs::path in = {}) {
    if (in.empty()) in = types();
    FileSystemSimpleModelTree tree(in.wstring());
    ModelFamily& family = *tree.createModel(name)->second;
    const std::string guid = toUtf8((*family.createCluster(nullptr, L"Other"))->clusterGUID());
    family.createClassification(L"Weekly");
    for (const char* report : {"Report1", "Weekly"})
      writeFile(in / name / report / ("cluster-" + guid + ".mdb"), std::string("the results of ") + report);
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

// The folder of the tree, mounted again at another place for the object's lifetime (needs root).
struct BindMount {
  BindMount(const fs::path& folder, const fs::path& at) : at_(at) {
    fs::create_directories(at);
    held = ::mount(folder.c_str(), at.c_str(), nullptr, MS_BIND, nullptr) == 0;
  }
  ~BindMount() {
    if (held) ::umount2(at_.c_str(), MNT_DETACH);
  }
  fs::path at_;
  bool held = false;
};

// A link at a model's or report's place that leads to what is not its alone: another model of
// the tree, a model of another models folder, a folder another link of the tree leads to as
// well, another model reached through a bind mount of the tree, another model's report. The
// deletion takes only the link and says where the data stays; what it led to stays whole byte
// for byte, and a start after shows it as before and says nothing.
TEST_F(DeletionsThroughLinks, ALinkGoesAloneAndWhatItLedToStaysWhole) {
  const struct {
    const char* what;
    const wchar_t* report;  // nullptr: Delete model Alias
    const char* linked;     // where Alias (or its report Weekly) leads, below root
    const char* kept;       // what must stay whole, below root
    const char* dataOf;     // "model" or "report"
  } cases[] = {
      {"another model of the tree", nullptr, "types/Other", "types/Other", "model"},
      {"a model of another models folder", nullptr, "team/types/Shared", "team", "model"},
      {"a folder another link of the tree leads to", nullptr, "far/Net", "far", "model"},
      {"another model through a bind mount of the tree", nullptr, "bind/Other", "types/Other", "model"},
      {"another model's report (Delete Report)", L"Weekly", "types/Other/Report1", "types/Other", "report"},
      {"another model's report (Delete model of a model with a linked report)", nullptr, "types/Other/Report1",
       "types/Other", "report"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(root / "team");
    fs::remove_all(root / "far");
    fs::remove_all(types());
    fs::create_directories(types());
    makeModel(L"Other");
    makeModel(L"Alias");
    makeModel(L"Shared", root / "team" / "types");
    std::optional<BindMount> bind;
    if (std::string(c.linked).rfind("bind/", 0) == 0) {
      bind.emplace(types(), root / "bind");
      if (!bind->held) {
        std::cout << "skipped: a bind mount needs root\n";
        continue;
      }
    }
    const bool linkedReport = std::string(c.dataOf) == "report";
    const fs::path link = linkedReport ? types() / "Alias" / "Weekly" : types() / "Alias";
    fs::remove_all(link);
    if (std::string(c.linked) == "far/Net") {
      // Alias and Second both lead to one model's folder outside the tree.
      makeModel(L"Net", root / "far");
      fs::remove(root / "far" / "Net.xml");
      fs::copy_file(types() / "Alias.xml", types() / "Second.xml");
      fs::create_directory_symlink(root / "far" / "Net", types() / "Second");
    }
    fs::create_directory_symlink(root / c.linked, link);
    std::map<std::string, std::string> kept;
    std::string said, note;
    {
      FileSystemSimpleModelTree tree(typeFolder);
      // As the tree opened it (a report's folder gets a marker of each cluster of its model).
      kept = everythingBelow(root / c.kept);
      said = deleteIn(tree, L"Alias", c.report, &note);
    }
    EXPECT_EQ(said, "");
    EXPECT_TRUE(says(note, "'" + link.string() + "' of the " + c.dataOf + " was a symbolic link, and only the link was deleted"))
        << note;
    EXPECT_TRUE(says(note, std::string("the ") + c.dataOf + "'s data stays in '" + (root / c.linked).string() +
                               "'; delete it there if it is no longer needed."))
        << note;
    EXPECT_EQ(everythingBelow(root / c.kept), kept);
    EXPECT_FALSE(fs::exists(fs::symlink_status(link)));
    const std::string start = shownByStart(typeFolder);
    EXPECT_TRUE(says(start, "family Other clusters=1 reports=Report1;Weekly;")) << start;
    if (std::string(c.linked) == "far/Net") {
      EXPECT_TRUE(says(start, "family Second clusters=1 reports=Report1;Weekly;")) << start;
    }
    EXPECT_FALSE(says(start, "problem:")) << start;
    EXPECT_FALSE(says(start, "repaired:")) << start;
    const std::string team = shownByStart((root / "team" / "types").wstring());
    EXPECT_EQ(team, "family Shared clusters=1 reports=Report1;Weekly;\n");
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
  EXPECT_TRUE(says(note, "only the link was deleted: the model's data stays in '" + privateCopy.string())) << note;
  EXPECT_EQ(everythingBelow(privateCopy), copy);
  EXPECT_FALSE(fs::exists(fs::symlink_status(types() / "Evil")));
  EXPECT_FALSE(fs::exists(types() / "Evil.xml"));
}

// What a deletion removes is the folder it took at the place and checked, whatever is put at a
// path meanwhile: a folder put at the place before the move is moved back and the deletion
// refused; a link or another folder put where the moved folder lies before its removal stays,
// and a start's removal of a moved folder that is a link takes only the link.
TEST_F(DeletionsThroughLinks, AFolderOrLinkPutAtAPathDuringTheDeletionTakesNothingElse) {
  const auto fresh = [&] {
    fs::remove_all(types());
    fs::remove_all(root / "far");
    fs::remove_all(root / "Net1-away");
    fs::create_directories(types());
    makeModel(L"Net1");
    makeModel(L"Other");
  };
  const auto movedOut = [&](const DeletionTarget& target) {
    StoreIntent intent{IntentOperation::DeleteFamily, L"Net1", L"", L"", L"", {}};
    const std::wstring record = (types() / ".Net1.0F0E0D0C-0B0A-0908-0706-050403020100.intent").wstring();
    const DeletionFolders out = moveOutOfTree(target.place(), deletionPlacesOf(record, intent));
    return std::pair(fs::path(out.moving), fs::path(out.moved));
  };
  {
    SCOPED_TRACE("another model's folder put at the place after the checks");
    fresh();
    const DeletionTarget target((types() / "Net1").wstring(), StoreFolder::Family);
    EXPECT_NO_THROW(checkFolderRemovable(target));
    fs::rename(types() / "Net1", root / "Net1-away");
    fs::rename(types() / "Other", types() / "Net1");
    const std::map<std::string, std::string> other = everythingBelow(types() / "Net1");
    const auto [moving, moved] = movedOut(target);
    try {
      target.checkMovedIsTaken(moving.wstring());
      ADD_FAILURE() << "another folder was taken for the one checked";
    } catch (const std::exception& e) {
      EXPECT_TRUE(says(e.what(), "nothing was deleted")) << e.what();
    }
    EXPECT_EQ(everythingBelow(types() / "Net1"), other);
    EXPECT_FALSE(fs::exists(fs::symlink_status(moving)));
  }
  for (const bool asLink : {true, false}) {
    SCOPED_TRACE(asLink ? "a link to another model put where the moved folder lies"
                        : "another model's folder put where the moved folder lies");
    fresh();
    const DeletionTarget target((types() / "Net1").wstring(), StoreFolder::Family);
    const auto [moving, moved] = movedOut(target);
    fs::rename(moving, root / "Net1-away");
    if (asLink)
      fs::create_directory_symlink(types() / "Other", moved);
    else
      fs::rename(types() / "Other", moved);
    const std::map<std::string, std::string> other = everythingBelow(moved);
    EXPECT_EQ(removeMovedOutFolder(moved.wstring(), StoreFolder::Family, &target), std::nullopt);
    EXPECT_EQ(everythingBelow(moved), other);
  }
  {
    SCOPED_TRACE("a start's removal of a moved folder that is a link");
    fresh();
    const std::map<std::string, std::string> other = everythingBelow(types() / "Other");
    const fs::path moved = types() / ".Net1.0F0E0D0C-0B0A-0908-0706-050403020100.deleted";
    fs::create_directory_symlink(types() / "Other", moved);
    EXPECT_EQ(removeMovedOutFolder(moved.wstring(), StoreFolder::Family), std::nullopt);
    EXPECT_FALSE(fs::exists(fs::symlink_status(moved)));
    EXPECT_EQ(everythingBelow(types() / "Other"), other);
  }
}

// A report of a model kept on a disk this process cannot change: its deletion is refused before
// anything changes, naming the folder and the system's reason, and every start after shows the
// model as it was and says nothing. (Delete model of the model takes only its link.)
TEST_F(DeletionsThroughLinks, AFolderOnADiskThatCannotBeWrittenRefusesTheDeletionHavingChangedNothing) {
  const struct {
    const char* what;
    const wchar_t* report;
  } cases[] = {{"Delete Report", L"Weekly"}};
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
    // The folder that cannot be changed: the model's folder the report lies in, by the link's name.
    EXPECT_TRUE(says(said, "'" + (types() / "Net1").string() + "'")) << said;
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

// On the other disk a model's link leads to, the user may keep files named as the program names
// its own: those are not the model's when they are not what its documents are, and refuse the
// deletion of a report there before anything changes, named.
TEST_F(DeletionsThroughLinks, AUsersFilesNamedLikeTheProgramsBehindALinkRefuseTheDeletion) {
  const struct {
    const char* file;
    const wchar_t* report;
  } cases[] = {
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
    // Named where the deletion looked: through the model's link.
    const fs::path named = types() / "Net1" / c.file;
    EXPECT_TRUE(says(said, "holds '" + named.string() + "', which this program did not make")) << said;
    EXPECT_TRUE(says(said, "nothing was deleted")) << said;
    EXPECT_EQ(everythingBelow(root / "far"), far);
    EXPECT_EQ(everythingBelow(types()), before);
  }
}

// What no deletion can remove, inside the model or report it deletes: a report folder that is a
// mount point, a file or report folder marked immutable, a file marked append-only. Delete model
// looks into its report folders as Delete Report does. Each refuses before its intent record,
// naming the entry, with every file as it was, and a start after shows the model and says
// nothing.
TEST_F(DeletionsThroughLinks, AMountPointOrAnImmutableEntryRefusesTheDeletionHavingChangedNothing) {
  using Mark = store_testing::MarkedEntry::Mark;
  const struct {
    const char* what;
    const wchar_t* report;  // nullptr: Delete model
    const char* entry;      // below the model's folder; "*" for the cluster's results file
    std::optional<Mark> mark;  // nothing: the entry is a mount point
    const char* said;
  } cases[] = {
      {"a report folder that is a mount point", nullptr, "Weekly", std::nullopt, "is the mount point"},
      {"an immutable file of the model", nullptr, "Weekly.cln", Mark::Immutable, "immutable or append-only"},
      {"an append-only file of a report", nullptr, "Weekly/*", Mark::AppendOnly, "immutable or append-only"},
      {"an immutable report folder", nullptr, "Report1", Mark::Immutable, "immutable or append-only"},
      {"an immutable file of the report", L"Weekly", "Weekly/*", Mark::Immutable, "immutable or append-only"},
      {"the report's immutable descriptor", L"Weekly", "Weekly.cln", Mark::Immutable, "immutable or append-only"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(types());
    fs::create_directories(types());
    makeModel(L"Net1");
    fs::path entry = types() / "Net1" / c.entry;
    if (entry.filename() == "*")
      for (const fs::directory_entry& file : fs::directory_iterator(entry.parent_path())) entry = file.path();
    std::optional<orvane::testing::OtherDisk> disk;
    std::optional<store_testing::MarkedEntry> marked;
    if (c.mark) {
      marked.emplace(entry, *c.mark);
      if (!marked->held()) GTEST_SKIP() << "this file system or user cannot mark entries immutable";
    } else {
      orvane::testing::moveEntries(entry, root / "staging");
      disk.emplace(entry);
      if (!disk->held()) GTEST_SKIP() << "no tmpfs can be mounted here (mounting needs root)";
      orvane::testing::moveEntries(root / "staging", entry);
    }
    const std::map<std::string, std::string> before = everythingBelow(types());
    std::string said;
    {
      FileSystemSimpleModelTree tree(typeFolder);
      said = deleteIn(tree, L"Net1", c.report);
      EXPECT_NE(tree.find(L"Net1"), tree.end());
    }
    EXPECT_TRUE(says(said, "'" + entry.string() + "'")) << said;
    EXPECT_TRUE(says(said, c.said)) << said;
    EXPECT_TRUE(says(said, "nothing was deleted")) << said;
    EXPECT_EQ(everythingBelow(types()), before);
    const std::string start = shownByStart(typeFolder);
    EXPECT_EQ(start, "family Net1 clusters=1 reports=Report1;Weekly;\n");
    marked.reset();
    disk.reset();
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
