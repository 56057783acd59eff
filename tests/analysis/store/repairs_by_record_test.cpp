// A start repairs what a cut Delete Cluster or a cut report creation left from the intent record
// the operation wrote, and from nothing else: it removes exactly the names the record lists
// (never by a pattern, never in another letter case), in a model folder this program made in the
// models folder; a file or folder of the user's that only looks like the store's (a file
// manager's "(copy)", a name with a '*', a live cluster's name in other letters, a folder of
// notes in a model kept behind a link) stays byte for byte, start after start.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <string>
#include <vector>

#include "analysis/store/file_system_model_tree.h"
#include "platform/oleaut/utf8.h"
#include "shown_by_start.h"
#include "store_folder_fixture.h"
#include "tests/support/other_disk.h"

namespace orvane {
namespace {

namespace fs = store_testing::fs;
using store_testing::says;
using store_testing::shownByStart;

struct RepairsByRecord : store_testing::StoreFolderFixture {
  // Net1 with the clusters "Other" (gone, first) and "h1" (live), and the reports Report1 and
  // Weekly holding results of both.
  void makeNet1() {
    FileSystemSimpleModelTree tree(typeFolder);
    ModelFamily& net1 = *tree.createModel(L"Net1")->second;
    gone = toUtf8((*net1.createCluster(nullptr, L"Other"))->clusterGUID());
    auto definition = std::make_shared<SingleCluster>();
    definition->values.emplace(L"host", Variant(std::wstring(L"h1")));
    live = toUtf8((*net1.createCluster(definition, L""))->clusterGUID());
    net1.createClassification(L"Weekly");
    for (const std::string& guid : {gone, live}) {
      for (const char* report : {"Report1", "Weekly"})
        writeFile(net1Folder() / report / ("cluster-" + guid + ".mdb"), "results of " + guid);
      writeFile(net1Folder() / ("cluster-" + guid + ".outcome"), "<Outcome/>");
      writeFile(net1Folder() / ("fw1-" + guid + ".xmldata"), "trained " + guid);
    }
  }
  fs::path types() const { return root / "types"; }
  fs::path net1Folder() const { return types() / "Net1"; }
  fs::path record() const { return types() / ".Net1.0F0E0D0C-0B0A-0908-0706-050403020100.intent"; }

  // Files of the user's named like the store's, beside the family's own: they are nobody's
  // operation's, and stay as they are.
  void addUsersLookalikes() {
    std::string lower = live;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    for (const std::string& name : {"cluster-" + gone + " (copy).xml", std::string("cluster-*.xml"),
                                    "cluster-" + lower + ".xml", "CLUSTER-" + live + ".OUTCOME",
                                    std::string("cluster-notes.txt"), "fw1-" + gone + ".xmldata (copy)"})
      writeFile(net1Folder() / name, "the user's " + name);
    writeFile(net1Folder() / ("cluster-" + gone + " (copy)") / "cluster-notes.txt", "the user's notes");
  }

  // Every file below folder with its bytes, by its path there.
  static std::map<std::string, std::string> everythingBelow(const fs::path& folder) {
    std::map<std::string, std::string> files;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder))
      files[fs::relative(entry.path(), folder).string()] = entry.is_regular_file() ? readFile(entry.path()) : "<folder>";
    return files;
  }

  std::string gone, live;
};

// The record a Delete Cluster of "Other" writes before it removes anything: every name it will
// remove, exactly.
std::string deletionRecord(const std::string& guid) {
  std::string text = "[Intent]\noperation=delete-cluster\nfamily=Net1\ncluster=" + guid + "\n";
  const std::vector<std::string> names{"cluster-" + guid + ".outcome",
                                       "Report1/cluster-" + guid + ".mdb",
                                       "Report1/cluster-" + guid + ".clu",
                                       "Weekly/cluster-" + guid + ".mdb",
                                       "Weekly/cluster-" + guid + ".clu",
                                       "cluster-" + guid + ".clu",
                                       "cluster-" + guid + ".xml",
                                       "fw1-" + guid + ".xmldata"};
  for (std::size_t i = 0; i < names.size(); ++i) text += "name." + std::to_string(i + 1) + "=" + names[i] + "\n";
  return text;
}

// A Delete Cluster cut at any point of its removals: the next start removes exactly what its
// record lists and says so; the live cluster, its results and every file of the user's stay.
// Without a record (a start after an old deletion, or files the user made) nothing of them goes.
TEST_F(RepairsByRecord, ACutClusterDeletionRemovesOnlyTheNamesItsRecordLists) {
  const struct {
    const char* what;
    int removedBeforeTheCut;  // of the record's names, in its order
    bool recorded;
  } cases[] = {
      {"cut right after its record", 0, true},
      {"cut after the descriptor went", 6, true},
      {"cut after the document went", 7, true},
      {"no record: files without a descriptor are kept", 6, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(types());
    fs::create_directories(types());
    makeNet1();
    addUsersLookalikes();
    const std::string text = deletionRecord(gone);
    std::vector<fs::path> listed;
    for (std::size_t at = text.find("name."); at != std::string::npos; at = text.find("name.", at + 1))
      listed.push_back(net1Folder() / text.substr(text.find('=', at) + 1, text.find('\n', at) - text.find('=', at) - 1));
    for (int i = 0; i < c.removedBeforeTheCut; ++i) fs::remove(listed[i]);
    if (c.recorded) writeFile(record(), text);
    std::map<std::string, std::string> expected = everythingBelow(net1Folder());
    if (c.recorded)
      for (const fs::path& path : listed) expected.erase(fs::relative(path, net1Folder()).string());

    for (int start = 1; start <= 2; ++start) {
      const std::string said = shownByStart(typeFolder);
      SCOPED_TRACE("start " + std::to_string(start) + ":\n" + said);
      EXPECT_TRUE(says(said, "family Net1 clusters=1 reports=Report1;Weekly;"));
      EXPECT_EQ(says(said, "repaired: the deletion of the cluster"), c.recorded && start == 1);
      // The user's folder is named as kept, and nothing else is a problem.
      const std::string copyFolder = "problem: " + (net1Folder() / ("cluster-" + gone + " (copy)")).string() + ": ";
      EXPECT_TRUE(says(said, copyFolder));
      EXPECT_FALSE(says(said.substr(0, said.find(copyFolder)) + said.substr(said.find(copyFolder) + 1), "problem:"));
      EXPECT_FALSE(fs::exists(record()));
      std::map<std::string, std::string> now = everythingBelow(net1Folder());
      // The start writes the markers of the live reports' clusters that have none.
      for (auto it = now.begin(); it != now.end();)
        it = it->first.ends_with(".clu") && !expected.count(it->first) ? now.erase(it) : std::next(it);
      EXPECT_EQ(now, expected);
    }
  }
}

// A report creation cut after it made its folder, before its descriptor: the start removes the
// empty folder of exactly the recorded name, in the models folder and in a model kept on another
// disk behind a link alike. A folder no record names, or one the record names that holds
// something the creation never wrote, is kept and said.
TEST_F(RepairsByRecord, AFolderWithoutADescriptorGoesOnlyAsTheEmptyFolderOfARecordedCreation) {
  const struct {
    const char* what;
    bool linked;
    bool recorded;
    std::string inside;  // a file in the folder, "" for none
    bool removed;
  } cases[] = {
      {"a cut creation's empty folder", false, true, "", true},
      {"a cut creation's folder the user filled meanwhile", false, true, "cluster-notes.txt", false},
      {"the user's folder of notes", false, false, "cluster-notes.txt", false},
      {"the user's empty folder", false, false, "", false},
      {"the user's folder of notes in a linked model", true, false, "cluster-notes.txt", false},
      {"a cut creation's empty folder in a linked model", true, true, "", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(root / "far");
    fs::remove_all(types());
    fs::create_directories(types());
    makeNet1();
    if (c.linked) orvane::testing::keepBehindALink(net1Folder(), root / "far" / "Net1");
    fs::create_directory(net1Folder() / "2025");
    if (!c.inside.empty()) writeFile(net1Folder() / "2025" / c.inside, "the user's notes");
    if (c.recorded) writeFile(record(), "[Intent]\noperation=create-report\nfamily=Net1\nfrom=2025\n");

    for (int start = 1; start <= 2; ++start) {
      const std::string said = shownByStart(typeFolder);
      SCOPED_TRACE("start " + std::to_string(start) + ":\n" + said);
      EXPECT_TRUE(says(said, "family Net1 clusters=2 reports=Report1;Weekly;"));
      EXPECT_FALSE(fs::exists(record()));
      EXPECT_EQ(fs::exists(net1Folder() / "2025"), !c.removed);
      if (!c.inside.empty()) {
        EXPECT_EQ(readFile(net1Folder() / "2025" / c.inside), "the user's notes");
      }
      EXPECT_EQ(says(said, "repaired: the creation of the report '2025' of the model 'Net1' was cut and has been undone"),
                c.removed && start == 1);
      EXPECT_EQ(says(said, "problem: " + (net1Folder() / "2025").string() + ": "), !c.removed);
      EXPECT_FALSE(says(said, "never completed"));
    }
  }
}

}  // namespace
}  // namespace orvane
