// A rename a crash cut that a start cannot complete (the folder it moves in may not be written)
// keeps its intent record and says where its folder and file are; a record that does not read
// keeps every repair away from what it may name; and a report folder that holds results is never
// removed as a report that was never completed. Start after start, no result is lost.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>

#include "analysis/store/file_system_model_tree.h"
#include "platform/oleaut/utf8.h"
#include "store_folder_fixture.h"
#include "unwritable_folder.h"

namespace orvane {
namespace {

namespace fs = store_testing::fs;

enum class Unwritable { ReadOnlyMount, WithoutWritePermission };

std::string unwritableName(const ::testing::TestParamInfo<Unwritable>& info) {
  return info.param == Unwritable::ReadOnlyMount ? "ReadOnlyMount" : "WithoutWritePermission";
}

// What a start in the folder showed: "family <name> clusters=<n> reports=<names>", then
// "repaired: ..." and "problem: ..." lines, or "start failed: ...".
std::string shownByStart(const std::wstring& folder) {
  std::string said;
  try {
    FileSystemSimpleModelTree tree(folder);
    for (auto it = tree.begin(); it != tree.end(); ++it) {
      said += "family " + toUtf8(it->first) + " clusters=" + std::to_string(it->second->modelCount()) + " reports=";
      for (auto report = it->second->classificationsBegin(); report != it->second->classificationsEnd(); ++report)
        said += toUtf8(report->first) + ";";
      said += "\n";
    }
    for (const std::wstring& line : tree.repairs()) said += "repaired: " + toUtf8(line) + "\n";
    for (const std::wstring& line : tree.problems()) said += "problem: " + toUtf8(line) + "\n";
  } catch (const std::exception& e) {
    said += std::string("start failed: ") + e.what() + "\n";
  }
  return said;
}

bool says(const std::string& said, const std::string& text) { return said.find(text) != std::string::npos; }

struct UnfinishedRename : store_testing::StoreFolderFixture {
  // Net1 with one cluster and its results in Report1.
  void makeNet1WithResults() {
    {
      FileSystemSimpleModelTree tree(typeFolder);
      ModelFamily& net1 = *tree.createModel(L"Net1")->second;
      guid = toUtf8((*net1.createCluster(nullptr, L"Other"))->clusterGUID());
    }
    writeFile(net1() / "Report1" / ("cluster-" + guid + ".mdb"), "the results");
    results = filesIn(net1() / "Report1");
  }
  // The rename of Report1 to Daily cut after the folder moved, before the descriptor did.
  void cutReportRename(const std::string& recordText) {
    makeNet1WithResults();
    fs::rename(net1() / "Report1", net1() / "Daily");
    writeFile(record(), recordText);
  }
  fs::path types() const { return root / "types"; }
  fs::path net1() const { return types() / "Net1"; }
  fs::path record() const { return types() / ".Net1.0F0E0D0C-0B0A-0908-0706-050403020100.intent"; }

  static std::map<std::string, std::string> filesIn(const fs::path& folder) {
    std::map<std::string, std::string> files;
    if (fs::is_directory(folder))
      for (const fs::directory_entry& entry : fs::directory_iterator(folder))
        if (entry.path().extension() != ".clu") files[entry.path().filename().string()] = readFile(entry.path());
    return files;
  }

  std::string guid;
  std::map<std::string, std::string> results;  // the report's results files with their bytes
};

const std::string kReportRenamed = "[Intent]\noperation=rename-report\nfamily=Net1\nfrom=Report1\nto=Daily\n";

// The records a start cannot read: what they may name stays, start after start.
TEST_F(UnfinishedRename, ARecordThatDoesNotReadKeepsTheFolderItMayNameWithItsResults) {
  const struct {
    const char* what;
    std::string record;
  } cases[] = {
      {"damaged", "[Intent]\noperation=rename-report\nfamily=Net1\nfrom=Report1\nto=Daily/..\n"},
      {"of an operation a newer version knows", "[Intent]\noperation=move-report\nfamily=Net1\nfrom=Report1\nto=Daily\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(types());
    fs::create_directories(types());
    cutReportRename(c.record);
    for (int start = 1; start <= 2; ++start) {
      const std::string said = shownByStart(typeFolder);
      SCOPED_TRACE("start " + std::to_string(start) + ":\n" + said);
      EXPECT_FALSE(says(said, "repaired:"));
      EXPECT_TRUE(says(said, toUtf8(record().wstring()) + ": "));
      EXPECT_TRUE(says(said, "problem: " + (net1() / "Daily").string() + ": A report folder without its descriptor"));
      EXPECT_TRUE(fs::exists(record()));
      EXPECT_EQ(filesIn(net1() / "Daily"), results);
      // Its descriptor keeps no new empty folder in its place, which would make the rename go back.
      EXPECT_FALSE(fs::exists(net1() / "Report1"));
      EXPECT_TRUE(fs::exists(net1() / "Report1.cln"));
    }
  }
}

TEST_F(UnfinishedRename, AReportFolderHoldingResultsIsKeptThoughNoRecordNamesIt) {
  cutReportRename(kReportRenamed);
  fs::remove(record());
  fs::create_directory(net1() / "Empty");
  for (int start = 1; start <= 2; ++start) {
    const std::string said = shownByStart(typeFolder);
    SCOPED_TRACE(said);
    EXPECT_TRUE(says(said, "problem: " + (net1() / "Daily").string() + ": A report folder without its descriptor"));
    EXPECT_TRUE(says(said, "holds the results 'cluster-" + guid + ".mdb'"));
    EXPECT_EQ(filesIn(net1() / "Daily"), results);
  }
  // A folder without results is what a cut creation leaves.
  EXPECT_FALSE(fs::exists(net1() / "Empty"));
}

// A rename cut before it moved anything, whose new name another report took meanwhile: it goes
// back, and the start says so rather than that it was completed.
TEST_F(UnfinishedRename, ARenameWhoseNewNameWasTakenIsUndoneAndSaysSo) {
  makeNet1WithResults();
  writeFile(net1() / "Daily.cln", "<Classification/>");
  writeFile(net1() / "Daily" / ("cluster-" + guid + ".mdb"), "other results");
  writeFile(record(), kReportRenamed);
  const std::string said = shownByStart(typeFolder);
  SCOPED_TRACE(said);
  EXPECT_TRUE(says(said, "family Net1 clusters=1 reports=Daily;Report1;"));
  EXPECT_TRUE(says(said, "repaired: the renaming of the report 'Report1' of the model 'Net1' to 'Daily' was cut and "
                         "has been undone, since the name 'Daily' was taken meanwhile"));
  EXPECT_FALSE(says(said, "problem:"));
  EXPECT_FALSE(fs::exists(record()));
  EXPECT_EQ(filesIn(net1() / "Report1"), results);
  EXPECT_EQ(readFile(net1() / "Daily" / ("cluster-" + guid + ".mdb")), "other results");
}

struct UnfinishedRenameUnwritable : UnfinishedRename, ::testing::WithParamInterface<Unwritable> {
  // A start in the type folder of a process that may not write in folder; "" when this process
  // cannot make one.
  std::string startUnableToWrite(const fs::path& folder) {
    if (GetParam() == Unwritable::ReadOnlyMount) {
      store_testing::ReadOnlyBind readOnly(folder);
      return readOnly.held() ? shownByStart(typeFolder) : std::string();
    }
    // A colleague's folder: the rest of the models folder this user may write.
    for (const fs::path& writable : {types(), net1()})
      if (writable != folder && fs::exists(writable)) fs::permissions(writable, fs::perms::all);
    std::string said = store_testing::saidAsNobody([this] { return shownByStart(typeFolder); });
    fs::permissions(types(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                 fs::perms::others_read | fs::perms::others_exec);
    return said;
  }
};

// A colleague's model in a shared type folder: the record can go, the report's descriptor
// cannot move. The rename stays recorded until a start that may write completes it.
TEST_P(UnfinishedRenameUnwritable, AReportRenameTheModelsFolderRefusesStaysUntilAStartCompletesIt) {
  cutReportRename(kReportRenamed);
  const std::string first = startUnableToWrite(net1());
  if (first.empty()) GTEST_SKIP() << "the folder cannot be made unwritable here (no root, or no mounts)";
  SCOPED_TRACE("the start that cannot write:\n" + first);
  EXPECT_FALSE(says(first, "has been completed"));
  EXPECT_TRUE(says(first, "problem: " + record().string() +
                              ": The renaming of the report 'Report1' of the model 'Net1' to 'Daily' is unfinished"));
  EXPECT_TRUE(says(first, "'" + (net1() / "Daily").string() + "' and '" + (net1() / "Report1.cln").string() + "'"));
  EXPECT_TRUE(fs::exists(record()));
  EXPECT_EQ(filesIn(net1() / "Daily"), results);

  const std::string second = shownByStart(typeFolder);
  SCOPED_TRACE("the next start:\n" + second);
  EXPECT_TRUE(says(second, "family Net1 clusters=1 reports=Daily;"));
  EXPECT_TRUE(says(second, "repaired: the renaming of the report 'Report1' of the model 'Net1' to 'Daily' has been completed"));
  EXPECT_FALSE(says(second, "problem:"));
  EXPECT_FALSE(fs::exists(record()));
  EXPECT_TRUE(fs::exists(net1() / "Daily.cln"));
  EXPECT_EQ(filesIn(net1() / "Daily"), results);
}

// A model renamed in a type folder that then became read-only: it shows what its folder holds,
// under its old name, and the problem says where its folder and file are.
TEST_P(UnfinishedRenameUnwritable, AModelRenameInAFolderThatCannotBeWrittenShowsWhatItsFolderHolds) {
  makeNet1WithResults();
  fs::rename(net1(), types() / "Net9");
  writeFile(record(), "[Intent]\noperation=rename-family\nfamily=Net1\nto=Net9\n");

  const std::string first = startUnableToWrite(types());
  if (first.empty()) GTEST_SKIP() << "the folder cannot be made unwritable here (no root, or no mounts)";
  SCOPED_TRACE("the start that cannot write:\n" + first);
  EXPECT_TRUE(says(first, "family Net1 clusters=1 reports=Report1;"));
  EXPECT_TRUE(says(first, "The renaming of the model 'Net1' to 'Net9' is unfinished"));
  EXPECT_TRUE(says(first, "'" + (types() / "Net9").string() + "' and '" + (types() / "Net1.xml").string() + "'"));
  EXPECT_FALSE(says(first, "A model folder without its model file"));
  EXPECT_FALSE(says(first, "repaired:"));
  EXPECT_FALSE(fs::exists(net1()));

  const std::string second = shownByStart(typeFolder);
  SCOPED_TRACE("the next start:\n" + second);
  EXPECT_TRUE(says(second, "family Net9 clusters=1 reports=Report1;"));
  EXPECT_TRUE(says(second, "repaired: the renaming of the model 'Net1' to 'Net9' has been completed"));
  EXPECT_FALSE(says(second, "problem:"));
  EXPECT_EQ(filesIn(types() / "Net9" / "Report1"), results);
}

INSTANTIATE_TEST_SUITE_P(Unwritable, UnfinishedRenameUnwritable,
                         ::testing::Values(Unwritable::ReadOnlyMount, Unwritable::WithoutWritePermission),
                         unwritableName);

}  // namespace
}  // namespace orvane
