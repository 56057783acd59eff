// A models folder this process may only read (a read-only mount, a colleague's folder shared
// for reading) that holds what crashes left: the start repairs nothing there, says of each
// leftover why it stays, changes no file, and opens every model that can be read.
//
// Read-only mounts need root (a bind mount remounted read-only); the reader without write
// permission is the test itself with its privileges dropped (root may write anywhere), in a
// process of its own.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <optional>
#include <set>
#include <sstream>
#include <string>

#include "analysis/store/file_system_model_tree.h"
#include "platform/oleaut/utf8.h"
#include "store_folder_fixture.h"
#include "unwritable_folder.h"

namespace orvane {
namespace {

namespace fs = store_testing::fs;

enum class ReadOnly { Mount, ReaderWithoutWritePermission };

// What a start in the folder found, as text lines: "family <name> reports=<n>", then "repaired:
// ..." and "problem: ...", or "start failed: ...".
std::string startIn(const std::wstring& folder) {
  std::string said;
  try {
    FileSystemSimpleModelTree tree(folder);
    for (auto it = tree.begin(); it != tree.end(); ++it)
      said += "family " + toUtf8(it->first) + " reports=" + std::to_string(it->second->classificationCount()) + "\n";
    for (const std::wstring& line : tree.repairs()) said += "repaired: " + toUtf8(line) + "\n";
    for (const std::wstring& line : tree.problems()) said += "problem: " + toUtf8(line) + "\n";
  } catch (const std::exception& e) {
    said += std::string("start failed: ") + e.what() + "\n";
  }
  return said;
}

// Every entry below folder with its bytes.
std::set<std::string> contentBelow(const fs::path& folder) {
  std::set<std::string> entries;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder))
    entries.insert(fs::relative(entry.path(), folder).string() + "=" +
                   (entry.is_regular_file() ? store_testing::StoreFolderFixture::readFile(entry.path()) : "<folder>"));
  return entries;
}

struct ReadOnlyModelsFolder : store_testing::StoreFolderFixture, ::testing::WithParamInterface<ReadOnly> {
  // The start of a process that may not write in the folder.
  std::string startWithoutWriting() {
    if (GetParam() == ReadOnly::Mount) {
      readOnlyView = root / "read-only";
      fs::create_directories(readOnlyView);
      mount.emplace(root / "types", readOnlyView);
      if (!mount->held()) return {};
      return startIn(readOnlyView.wstring());
    }
    return store_testing::saidAsNobody([this] { return startIn(typeFolder); });
  }

  fs::path readOnlyView;
  std::optional<store_testing::ReadOnlyBind> mount;
};

TEST_P(ReadOnlyModelsFolder, EachLeftoverIsAProblemNamingItAndEveryModelOpens) {
  std::string guid;
  {
    FileSystemSimpleModelTree tree(typeFolder);
    ModelFamily& net1 = *tree.createModel(L"Net1")->second;
    guid = toUtf8((*net1.createCluster(nullptr, L"Other"))->clusterGUID());
    net1.createClassification(L"Weekly");
    tree.createModel(L"Net2");
  }
  const fs::path types = root / "types", net1 = types / "Net1", report = net1 / "Report1";
  const std::string cluster = "cluster-" + guid;
  // The leftovers of every kind, each under a name the problems must give.
  const std::vector<fs::path> leftovers{
      types / ".Net1.xml.Ab12Cd",                             // a family file's cut save
      types / ".Net2.xml.Zz99Yy.owner",                       // a maker that died before it held its file
      types / ".Net2.0F0E0D0C-0B0A-0908-0706-050403020100.intent",  // a deletion of a model, cut
      net1 / ("." + cluster + ".xml.Ab12Cd"),                 // a cluster document's cut save
      net1 / ("fw1-" + guid + ".xmldata.training"),           // a training cut before it was published
      report / ("." + cluster + ".clu.Ab12Cd"),               // a marker's cut save
      report / (cluster + ".unfinished.mdb"),                 // a classification cut
      report / (cluster + ".mdb-journal"),                    // a write into results, cut
      report / (cluster + ".clu"),                            // a marker missing (and not writable)
      types / "Net2" / "Report1",                             // a model without any report
      types / "Net3",                                         // a model file without its folder
  };
  for (std::size_t i = 0; i < 8; ++i) writeFile(leftovers[i], "left");
  writeFile(leftovers[2], "[Intent]\noperation=delete-family\nfamily=Net2\n");
  fs::remove(leftovers[8]);
  fs::remove_all(types / "Net2" / "Report1");
  fs::remove(types / "Net2" / "Report1.cln");
  writeFile(types / "Net3.xml", "<MiningModel/>");
  const std::set<std::string> before = contentBelow(types);

  const std::string said = startWithoutWriting();
  if (said.empty()) GTEST_SKIP() << "the folder cannot be made read-only here (no root, or no mounts)";
  EXPECT_EQ(said.find("start failed"), std::string::npos) << said;
  EXPECT_EQ(said.find("repaired:"), std::string::npos) << "nothing can be repaired there:\n" << said;
  for (const char* family : {"family Net1 reports=2", "family Net2 reports=0", "family Net3 reports=0"})
    EXPECT_NE(said.find(family), std::string::npos) << family << " does not open:\n" << said;
  // One problem line names each leftover, and says why it stays.
  std::istringstream lines(said);
  std::vector<std::string> problems;
  for (std::string line; std::getline(lines, line);)
    if (line.rfind("problem: ", 0) == 0) problems.push_back(line);
  for (const fs::path& leftover : leftovers) {
    const std::string name = fs::relative(leftover, types).string();
    const auto line = std::find_if(problems.begin(), problems.end(),
                                   [&](const std::string& p) { return p.find(name) != std::string::npos; });
    ASSERT_NE(line, problems.end()) << name << " is not named:\n" << said;
    const bool why = line->find("Read-only file system") != std::string::npos ||
                     line->find("Permission denied") != std::string::npos;
    EXPECT_TRUE(why) << *line;
  }
  if (mount) mount->release();
  EXPECT_EQ(contentBelow(types), before) << "the start changed the folder";
}

std::string readOnlyName(const ::testing::TestParamInfo<ReadOnly>& info) {
  return info.param == ReadOnly::Mount ? "Mount" : "ReaderWithoutWritePermission";
}

INSTANTIATE_TEST_SUITE_P(ReadOnly, ReadOnlyModelsFolder,
                         ::testing::Values(ReadOnly::Mount, ReadOnly::ReaderWithoutWritePermission), readOnlyName);

}  // namespace
}  // namespace orvane
