// A rename a crash cut that a start cannot complete (the folder it moves in may not be written)
// keeps its intent record and says where its folder and file are; a record that does not read
// keeps every repair away from what it may name; and a report folder that holds results is never
// removed. Start after start, no result is lost.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "analysis/store/file_system_model_tree.h"
#include "platform/oleaut/utf8.h"
#include "shown_by_start.h"
#include "store_folder_fixture.h"
#include "unwritable_folder.h"

namespace orvane {
namespace {

namespace fs = store_testing::fs;

enum class Unwritable { ReadOnlyMount, WithoutWritePermission };

std::string unwritableName(const ::testing::TestParamInfo<Unwritable>& info) {
  return info.param == Unwritable::ReadOnlyMount ? "ReadOnlyMount" : "WithoutWritePermission";
}

using store_testing::says;
using store_testing::shownByStart;

std::string joined(const std::vector<std::wstring>& lines) {
  std::string text;
  for (const std::wstring& line : lines) text += toUtf8(line) + "\n";
  return text;
}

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
  // A folder no record names is nobody's operation's: it stays too, empty or not.
  EXPECT_TRUE(fs::exists(net1() / "Empty"));
}

// A rename cut whose new name another report took meanwhile: what it moved goes back, and the
// start says so; one cut before it moved anything is given up, and the start says that, not that
// anything went back.
TEST_F(UnfinishedRename, ARenameWhoseNewNameWasTakenGoesBackAndSaysWhatWentBack) {
  const struct {
    const char* what;
    bool folderMoved;
    const char* said;
  } cases[] = {
      {"cut before anything moved", false, "was cut before it moved anything; it has been given up"},
      {"cut after its folder moved", true, "was cut and has been undone"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(types());
    fs::create_directories(types());
    makeNet1WithResults();
    writeFile(net1() / "Daily.cln", "<Classification/>");
    if (c.folderMoved) fs::rename(net1() / "Report1", net1() / "Daily");
    else writeFile(net1() / "Daily" / ("cluster-" + guid + ".mdb"), "other results");
    writeFile(record(), kReportRenamed);
    const std::string said = shownByStart(typeFolder);
    SCOPED_TRACE(said);
    EXPECT_TRUE(says(said, "family Net1 clusters=1 reports=Daily;Report1;"));
    EXPECT_TRUE(says(said, std::string("repaired: the renaming of the report 'Report1' of the model 'Net1' to 'Daily' ") +
                               c.said + ", since the name 'Daily' was taken meanwhile"));
    EXPECT_FALSE(says(said, c.folderMoved ? "given up" : "undone"));
    EXPECT_FALSE(fs::exists(record()));
    EXPECT_EQ(filesIn(net1() / "Report1"), results);
    if (!c.folderMoved) {
      EXPECT_EQ(readFile(net1() / "Daily" / ("cluster-" + guid + ".mdb")), "other results");
    }
  }
}

// A rename a crash cut before it moved anything, whose model or report folder will not move (a
// mount point, an immutable folder): the start leaves the folder and its file together under the
// old name, and Delete of the model or report shown is refused, naming the rename, with every file
// as it was, start after start, until a start that can move the folder completes the rename. A
// model's folder on a mount point has its rename given up instead.
enum class Renamed { Model, Report };
struct UnmovableCase {
  const char* name;
  Renamed renamed;
  store_testing::UnmovableFolder::How how;
  // A model's folder that is a mount point never moves (unmounted, it would be another, empty
  // folder): the start gives the rename up instead of keeping it.
  bool givenUp = false;
};

struct UnfinishedRenameOfAnUnmovableFolder : UnfinishedRename, ::testing::WithParamInterface<UnmovableCase> {
  // Every file below the type folder with its bytes ("<folder>/" for a folder).
  std::map<std::string, std::string> everything() const {
    std::map<std::string, std::string> files;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(types())) {
      const std::string name = fs::relative(entry.path(), types()).string();
      files[entry.is_directory() ? name + "/" : name] = entry.is_directory() ? "" : readFile(entry.path());
    }
    return files;
  }
};

TEST_P(UnfinishedRenameOfAnUnmovableFolder, DeleteIsRefusedNamingTheRenameAndNoStartSaysMoreThanHappened) {
  const bool model = GetParam().renamed == Renamed::Model;
  makeNet1WithResults();
  writeFile(record(), model ? "[Intent]\noperation=rename-family\nfamily=Net1\nto=Net9\n" : kReportRenamed);
  std::optional<store_testing::UnmovableFolder> unmovable;
  unmovable.emplace(model ? net1() : net1() / "Report1", GetParam().how);
  if (!unmovable->held()) GTEST_SKIP() << "no folder can be made unmovable here (no root, or no mounts or flags)";
  if (GetParam().givenUp) {
    const std::string said = shownByStart(typeFolder);
    SCOPED_TRACE(said);
    EXPECT_TRUE(says(said, "family Net1 clusters=1 reports=Report1;"));
    EXPECT_TRUE(says(said, "repaired: the renaming of the model 'Net1' to 'Net9' was cut before it changed anything"));
    EXPECT_FALSE(says(said, "problem:"));
    EXPECT_FALSE(fs::exists(record()));
    EXPECT_EQ(shownByStart(typeFolder), "family Net1 clusters=1 reports=Report1;\n");
    return;
  }
  const std::string renaming = model ? "The renaming of the model 'Net1' to 'Net9'"
                                     : "The renaming of the report 'Report1' of the model 'Net1' to 'Daily'";
  std::map<std::string, std::string> before;
  {
    FileSystemSimpleModelTree tree(typeFolder);
    SCOPED_TRACE(joined(tree.problems()));
    before = everything();
    // The folder and its file stay together, under the names they had.
    ASSERT_EQ(tree.size(), 1u);
    ASSERT_EQ(tree.begin()->first, L"Net1");
    ModelFamily& family = *tree.begin()->second;
    ASSERT_EQ(family.modelCount(), 1u);
    ASSERT_EQ(family.classificationCount(), 1u);
    EXPECT_EQ(family.classificationsBegin()->first, L"Report1");
    std::string said;
    try {
      if (model)
        tree.deleteModel(tree.begin());
      else
        family.deleteClassification(family.classificationsBegin());
    } catch (const std::exception& e) {
      said = e.what();
    }
    EXPECT_TRUE(says(said, renaming + " was cut and is unfinished")) << said;
    EXPECT_TRUE(says(said, "nothing was deleted")) << said;
    EXPECT_EQ(everything(), before);
  }
  for (int start = 1; start <= 2; ++start) {
    const std::string said = shownByStart(typeFolder);
    SCOPED_TRACE("start " + std::to_string(start) + ":\n" + said);
    EXPECT_TRUE(says(said, "family Net1 clusters=1 reports=Report1;"));
    EXPECT_TRUE(says(said, renaming + " is unfinished"));
    EXPECT_FALSE(says(said, "repaired:"));
    EXPECT_FALSE(says(said, "undone"));
    EXPECT_FALSE(says(said, "without its model file"));
    EXPECT_FALSE(says(said, "cannot find"));
    EXPECT_EQ(everything(), before);
  }
  unmovable.reset();
  const std::string said = shownByStart(typeFolder);
  SCOPED_TRACE("the start once the folder moves:\n" + said);
  EXPECT_TRUE(says(said, model ? "family Net9 clusters=1 reports=Report1;" : "family Net1 clusters=1 reports=Daily;"));
  EXPECT_TRUE(says(said, "repaired: the renaming of " + std::string(model ? "the model 'Net1' to 'Net9'"
                                                                          : "the report 'Report1' of the model 'Net1' to 'Daily'") +
                             " has been completed"));
  EXPECT_FALSE(says(said, "problem:"));
  EXPECT_EQ(filesIn(model ? types() / "Net9" / "Report1" : net1() / "Daily"), results);
}

constexpr UnmovableCase kUnmovableCases[] = {
    {"ModelOnAMountPoint", Renamed::Model, store_testing::UnmovableFolder::How::BindMounted, true},
    {"ImmutableModelFolder", Renamed::Model, store_testing::UnmovableFolder::How::Immutable, false},
    {"ReportOnAMountPoint", Renamed::Report, store_testing::UnmovableFolder::How::BindMounted, false},
    {"ImmutableReportFolder", Renamed::Report, store_testing::UnmovableFolder::How::Immutable, false},
};
INSTANTIATE_TEST_SUITE_P(Folders, UnfinishedRenameOfAnUnmovableFolder, ::testing::ValuesIn(kUnmovableCases),
                         [](const ::testing::TestParamInfo<UnmovableCase>& info) { return std::string(info.param.name); });

// A report whose cut rename a start cannot complete shows the results where its folder is, as a
// model does, and the line for it says where they are.
TEST_F(UnfinishedRename, AReportWhoseRenameIsUnfinishedShowsItsResultsWhereItsFolderIs) {
  cutReportRename(kReportRenamed);
  store_testing::ReadOnlyBind readOnly(net1());
  if (!readOnly.held()) GTEST_SKIP() << "the folder cannot be made read-only here (no root, or no mounts)";
  FileSystemSimpleModelTree tree(typeFolder);
  const std::string problems = joined(tree.problems());
  SCOPED_TRACE(problems);
  ModelFamily& family = *tree.find(L"Net1")->second;
  ASSERT_EQ(family.classificationCount(), 1u);
  EXPECT_EQ(family.classificationsBegin()->second->folderPath(), (net1() / "Daily").wstring());
  EXPECT_TRUE(says(problems, (net1() / "Report1.cln").string() + ": The report 'Report1' shows its results from '" +
                                 (net1() / "Daily").string() + "'"));
  EXPECT_FALSE(says(problems, "cannot be written"));
  EXPECT_FALSE(says(problems, "The folder of the report is missing"));
}

// A completion that finds a model file missing says so in this system's words.
TEST_F(UnfinishedRename, ACompletionMissingItsModelFileSaysWhichIsMissing) {
  const struct {
    const char* what;
    const char* record;
    const char* missing;
  } cases[] = {
      {"a rename whose new model file is gone", "operation=rename-family\nfamily=Net1\nto=Net9\n", "Net9.xml"},
      {"a clean whose model file is gone", "operation=clean-model\nfamily=Net1\n", "Net1.xml"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(types());
    fs::create_directories(types());
    makeNet1WithResults();
    fs::remove(types() / "Net1.xml");
    if (std::string(c.missing) == "Net9.xml") fs::rename(net1(), types() / "Net9");
    writeFile(record(), std::string("[Intent]\n") + c.record);
    const std::string said = shownByStart(typeFolder);
    SCOPED_TRACE(said);
    EXPECT_TRUE(says(said, "problem: " + record().string() + ": The model file '" + (types() / c.missing).string() +
                               "' is missing"));
    EXPECT_FALSE(says(said, "The system cannot find"));
  }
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
