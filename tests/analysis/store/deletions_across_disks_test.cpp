// Delete Report and Delete model of a model an administrator keeps on another disk: its folder a
// symbolic link to a folder on another file system (or to that file system's top folder), or the
// mount point of one; and Delete Report of a report kept there behind a link of its own. Each
// deletion ends whole, with every file of the report or model gone from both disks and nothing of
// the deletion left behind (of a model or report whose own folder is a link: the link alone, and
// every file on the other disk as it was), or is refused saying why with every file as it was;
// and the next start says nothing untrue.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <optional>
#include <set>
#include <string>

#include "analysis/store/file_system_model_tree.h"
#include "platform/oleaut/utf8.h"
#include "store_folder_fixture.h"
#include "tests/support/other_disk.h"

namespace orvane {
// Named apart from the other tests compiled in one unit with these.
namespace deletions_across_disks {
namespace {

namespace fs = store_testing::fs;

enum class Layout { LinkToAFolderThere, LinkToTheDiskItself, MountPoint, ReportLinkedThere };
enum class Deletion { Report, Model };

struct Case {
  const char* name;
  Layout layout;
  Deletion deletion;
  const char* refusal;  // nullptr: the deletion ends whole
};

// Every entry below folder (links not followed), by its path relative to it.
std::set<std::string> entriesBelow(const fs::path& folder) {
  std::set<std::string> entries;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder))
    entries.insert(entry.path().lexically_relative(folder).string());
  return entries;
}

std::set<std::string> without(std::set<std::string> entries, const std::string& prefix) {
  std::erase_if(entries, [&](const std::string& entry) { return entry.rfind(prefix, 0) == 0; });
  return entries;
}

std::string joined(const std::vector<std::wstring>& lines) {
  std::string text;
  for (const std::wstring& line : lines) text += toUtf8(line) + "\n";
  return text;
}

struct DeletionsAcrossDisks : store_testing::StoreFolderFixture, ::testing::WithParamInterface<Case> {
  fs::path types() const { return root / "types"; }
  fs::path net1() const { return types() / "Net1"; }

  // Net1 with a cluster and the reports Report1 and Weekly, each with results, its folder then put
  // on the other disk as the layout says; the folder where Net1's files are, or nothing where no
  // disk can be mounted.
  std::optional<fs::path> makeNet1OnTheOtherDisk() {
    std::string guid;
    {
      FileSystemSimpleModelTree tree(typeFolder);
      ModelFamily& family = *tree.createModel(L"Net1")->second;
      guid = toUtf8((*family.createCluster(nullptr, L"Other"))->clusterGUID());
      family.createClassification(L"Weekly");
    }
    for (const char* report : {"Report1", "Weekly"})
      writeFile(net1() / report / ("cluster-" + guid + ".mdb"), std::string("the results of ") + report);
    if (GetParam().layout == Layout::MountPoint) {
      orvane::testing::moveEntries(net1(), root / "staging");
      disk.emplace(net1());
      orvane::testing::moveEntries(root / "staging", net1());
      return disk->held() ? std::optional<fs::path>(net1()) : std::nullopt;
    }
    disk.emplace(root / "disk2");
    if (!disk->held()) return std::nullopt;
    if (GetParam().layout == Layout::ReportLinkedThere) {
      orvane::testing::keepBehindALink(net1() / "Weekly", disk->path() / "Weekly");
      return disk->path();
    }
    const fs::path files = GetParam().layout == Layout::LinkToTheDiskItself ? disk->path() : disk->path() / "Net1";
    orvane::testing::keepBehindALink(net1(), files);
    return files;
  }

  // Unmounted before the scratch folder goes.
  std::optional<orvane::testing::OtherDisk> disk;
};

TEST_P(DeletionsAcrossDisks, EndWholeOnBothDisksOrAreRefusedHavingChangedNothing) {
  const std::optional<fs::path> onTheDisk = makeNet1OnTheOtherDisk();
  if (!onTheDisk) GTEST_SKIP() << "no tmpfs can be mounted here (mounting needs root)";
  const fs::path files = *onTheDisk;
  const bool ofReport = GetParam().deletion == Deletion::Report;
  const std::set<std::string> typesBefore = entriesBelow(types()), filesBefore = entriesBelow(files);

  std::string said;
  {
    FileSystemSimpleModelTree tree(typeFolder);
    ASSERT_EQ(joined(tree.problems()), "");
    try {
      if (ofReport) {
        ModelFamily& family = *tree.find(L"Net1")->second;
        family.deleteClassification(family.findClassification(L"Weekly"));
      } else {
        tree.deleteModel(tree.find(L"Net1"));
      }
    } catch (const std::exception& e) {
      said = e.what();
    }
    const bool shown = tree.find(L"Net1") != tree.end();
    EXPECT_EQ(shown, ofReport || GetParam().refusal);
  }

  if (GetParam().refusal) {
    EXPECT_NE(said.find(GetParam().refusal), std::string::npos) << said;
    EXPECT_NE(said.find("nothing was deleted"), std::string::npos) << said;
    EXPECT_EQ(entriesBelow(types()), typesBefore);
    EXPECT_EQ(entriesBelow(files), filesBefore);
  } else if (GetParam().deletion == Deletion::Model ? GetParam().layout != Layout::MountPoint
                                                    : GetParam().layout == Layout::ReportLinkedThere) {
    EXPECT_EQ(said, "");
    // The link at the deleted folder's place went alone: nothing behind it is followed.
    const fs::path link = ofReport ? net1() / "Weekly" : net1();
    EXPECT_FALSE(fs::exists(fs::symlink_status(link)));
    EXPECT_EQ(entriesBelow(files), filesBefore);
    EXPECT_EQ(entriesBelow(types()), without(typesBefore, ofReport ? "Net1/Weekly" : "Net1"));
  } else if (ofReport) {
    EXPECT_EQ(said, "");
    // Its folder and descriptor are gone from the other disk, with nothing of the deletion left.
    EXPECT_EQ(entriesBelow(files), without(filesBefore, "Weekly"));
    EXPECT_EQ(entriesBelow(types()), without(typesBefore, "Net1/Weekly"));
  }

  // The next start says nothing untrue: no problem, no repair, and the model as it now is.
  FileSystemSimpleModelTree start(typeFolder);
  EXPECT_EQ(joined(start.problems()), "");
  EXPECT_EQ(joined(start.repairs()), "");
  const auto net1 = start.find(L"Net1");
  ASSERT_EQ(net1 != start.end(), ofReport || GetParam().refusal);
  if (net1 != start.end()) {
    EXPECT_EQ(net1->second->findClassification(L"Weekly") != net1->second->classificationsEnd(),
              GetParam().refusal != nullptr);
    EXPECT_NE(net1->second->findClassification(L"Report1"), net1->second->classificationsEnd());
    EXPECT_EQ(net1->second->modelCount(), 1u);
  }
}

constexpr Case kCases[] = {
    {"ReportOfAModelLinkedToAFolderThere", Layout::LinkToAFolderThere, Deletion::Report, nullptr},
    {"ReportOfAModelLinkedToTheDiskItself", Layout::LinkToTheDiskItself, Deletion::Report, nullptr},
    {"ReportOfAModelOnAMountPoint", Layout::MountPoint, Deletion::Report, nullptr},
    {"ModelLinkedToAFolderThere", Layout::LinkToAFolderThere, Deletion::Model, nullptr},
    {"ModelLinkedToTheDiskItself", Layout::LinkToTheDiskItself, Deletion::Model, nullptr},
    {"ModelOnAMountPoint", Layout::MountPoint, Deletion::Model, "is the mount point of another file system"},
    {"ReportLinkedToAFolderThere", Layout::ReportLinkedThere, Deletion::Report, nullptr},
};
INSTANTIATE_TEST_SUITE_P(Layouts, DeletionsAcrossDisks, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace deletions_across_disks
}  // namespace orvane
