// A deletion a crash cut after it moved the folder out of the tree, then a start that cannot
// finish it (a user who may not write the models folder, or a file of a user's in the moved
// folder): the start says the deletion is unfinished, naming the model or report and what stays
// where, and never shows the deleted model or report as an empty live one; a start that can
// finish it does, and says so.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "analysis/store/file_system_model_tree.h"
#include "platform/oleaut/utf8.h"
#include "shown_by_start.h"
#include "store_folder_fixture.h"
#include "unwritable_folder.h"

namespace orvane {
// Named apart from the other tests compiled in one unit with these.
namespace unfinished_deletion {
namespace {

namespace fs = store_testing::fs;

const std::string kGuid = "0F0E0D0C-0B0A-0908-0706-050403020100";

using store_testing::says;
using store_testing::shownByStart;

enum class Deleted { Model, Report, ReportBesideItself };

struct Case {
  const char* name;
  Deleted deleted;
};

struct UnfinishedDeletion : store_testing::StoreFolderFixture, ::testing::WithParamInterface<Case> {
  fs::path types() const { return root / "types"; }
  fs::path net1() const { return types() / "Net1"; }
  fs::path record() const { return types() / (".Net1." + kGuid + ".intent"); }

  // Net1 with a cluster and the reports Report1 and Weekly; the deletion of Net1 or of Weekly cut
  // right after its folder moved out of the tree; the folder where it is now.
  fs::path cutAfterTheMove() {
    {
      FileSystemSimpleModelTree tree(typeFolder);
      ModelFamily& family = *tree.createModel(L"Net1")->second;
      family.createCluster(nullptr, L"Other");
      family.createClassification(L"Weekly");
    }
    const std::string moving = ".Net1." + kGuid + ".deleting";
    switch (GetParam().deleted) {
      case Deleted::Model:
        writeFile(record(), "[Intent]\noperation=delete-family\nfamily=Net1\n");
        fs::rename(net1(), types() / moving);
        return types() / moving;
      case Deleted::Report:
      case Deleted::ReportBesideItself: {
        writeFile(record(), "[Intent]\noperation=delete-report\nfamily=Net1\nfrom=Weekly\n");
        // Beside the record, or, on another disk than the record's, beside itself.
        const fs::path to = (GetParam().deleted == Deleted::Report ? types() : net1()) / moving;
        fs::rename(net1() / "Weekly", to);
        return to;
      }
    }
    return {};
  }
};

TEST_P(UnfinishedDeletion, AStartThatCannotWriteSaysWhatStaysWhereAndShowsNothingDeleted) {
  const fs::path moved = cutAfterTheMove();
  const bool model = GetParam().deleted == Deleted::Model;
  const std::string first = store_testing::saidAsNobody([this] { return shownByStart(typeFolder); });
  if (first.empty()) GTEST_SKIP() << "this process cannot drop its rights (it is not root)";
  {
    SCOPED_TRACE("the start that cannot write:\n" + first);
    EXPECT_TRUE(says(first, "problem: " + record().string() + ": The deletion of " +
                                (model ? "the model 'Net1' is unfinished, and the model is not shown: its model file '" +
                                             (types() / "Net1.xml").string()
                                       : "the report 'Weekly' of the model 'Net1' is unfinished, and the report is not "
                                         "shown: its descriptor '" +
                                             (net1() / "Weekly.cln").string()) +
                                "' and its folder '" + moved.string() + "' stay there"));
    EXPECT_TRUE(says(first, model ? "" : "family Net1 clusters=1 reports=Report1;\n"));
    EXPECT_FALSE(says(first, model ? "family Net1" : "Weekly;"));
    EXPECT_FALSE(says(first, "cannot be made"));
    EXPECT_FALSE(says(first, "cannot be written"));
    EXPECT_FALSE(says(first, "repaired:"));
  }
  const std::string second = shownByStart(typeFolder);
  SCOPED_TRACE("the next start, which may write:\n" + second);
  EXPECT_TRUE(says(second, model ? "repaired: the deletion of the model 'Net1' has been completed"
                                 : "repaired: the deletion of the report 'Weekly' of the model 'Net1' has been completed"));
  EXPECT_FALSE(says(second, "problem:"));
  EXPECT_TRUE(says(second, model ? "" : "family Net1 clusters=1 reports=Report1;\n"));
  EXPECT_FALSE(fs::exists(moved));
  EXPECT_FALSE(fs::exists(record()));
  EXPECT_EQ(fs::exists(net1()), !model);
}

constexpr Case kCases[] = {
    {"Model", Deleted::Model},
    {"Report", Deleted::Report},
    {"ReportOnAnotherDiskThanItsRecord", Deleted::ReportBesideItself},
};
INSTANTIATE_TEST_SUITE_P(Deletions, UnfinishedDeletion, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// A file of a user's put into a deleted model's folder out of the tree keeps that folder: each
// start names the model and its deletion, and what stays; removing the file lets the next one
// finish.
struct UnfinishedDeletionKeptByAUsersFile : store_testing::StoreFolderFixture {};

TEST_F(UnfinishedDeletionKeptByAUsersFile, IsNamedByItsModelUntilTheFileGoes) {
  const fs::path types = root / "types";
  const fs::path moved = types / (".Net1." + kGuid + ".deleted");
  writeFile(types / (".Net1." + kGuid + ".intent"), "[Intent]\noperation=delete-family\nfamily=Net1\n");
  writeFile(moved / "Report1" / "notes.txt", "the user's");
  for (int start = 1; start <= 2; ++start) {
    const std::string said = shownByStart(typeFolder);
    SCOPED_TRACE(said);
    EXPECT_TRUE(says(said, ": The deletion of the model 'Net1' is unfinished, and the model is not shown: its folder '" +
                               moved.string() + "' stays there"));
    EXPECT_TRUE(says(said, "holds '" + (moved / "Report1" / "notes.txt").string() +
                               "', which this program did not make; it stays"));
    EXPECT_TRUE(fs::exists(moved / "Report1" / "notes.txt"));
  }
  fs::remove(moved / "Report1" / "notes.txt");
  const std::string said = shownByStart(typeFolder);
  EXPECT_TRUE(says(said, "repaired: the deletion of the model 'Net1' has been completed")) << said;
  EXPECT_FALSE(fs::exists(moved));
}

// A report's deletion that went beside the report (its model on another disk) and that a held
// file keeps unfinished is found through its record by the model's name: the model keeps that
// name until the deletion is finished.
struct ModelHoldingAnUnfinishedReportDeletion : store_testing::StoreFolderFixture {};

TEST_F(ModelHoldingAnUnfinishedReportDeletion, IsNotRenamedUntilTheDeletionIsFinished) {
  const fs::path types = root / "types";
  FileSystemSimpleModelTree tree(typeFolder);
  tree.createModel(L"Net1");
  writeFile(types / (".Net1." + kGuid + ".intent"), "[Intent]\noperation=delete-report\nfamily=Net1\nfrom=Weekly\n");
  writeFile(types / "Net1" / (".Net1." + kGuid + ".deleted") / ".fuse_hidden0000000100000001", "held");
  const RenameResult renamed = tree.renameModel(tree.find(L"Net1"), L"Net9");
  EXPECT_FALSE(renamed.renamed());
  EXPECT_NE(toUtf8(renamed.reason).find("cannot be renamed while the deletion of one of its reports is unfinished"),
            std::string::npos)
      << toUtf8(renamed.reason);
  EXPECT_TRUE(fs::exists(types / "Net1.xml"));
  EXPECT_TRUE(fs::exists(types / "Net1" / (".Net1." + kGuid + ".deleted")));
  EXPECT_FALSE(fs::exists(types / "Net9"));
}

// Records of work inside a model that a crash cut and no start has completed yet (a start of
// another process came before the cut) go with the model's deletion: a later model of the name,
// with a report of the same name, is none of theirs.
struct RecordsOfWorkInsideADeletedModel : store_testing::StoreFolderFixture {};

TEST_F(RecordsOfWorkInsideADeletedModel, GoWithItAndLeaveALaterModelOfTheNameAlone) {
  const fs::path types = root / "types";
  const struct {
    const char* what;
    const char* record;
  } cases[] = {
      {"a report's deletion cut before it moved anything", "operation=delete-report\nfamily=Net1\nfrom=Weekly\n"},
      {"a report's renaming", "operation=rename-report\nfamily=Net1\nfrom=Weekly\nto=Daily\n"},
      {"a clean of the model", "operation=clean-model\nfamily=Net1\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(types);
    fs::create_directories(types);
    {
      FileSystemSimpleModelTree tree(typeFolder);
      tree.createModel(L"Net1")->second->createClassification(L"Weekly");
      writeFile(types / (".Net1." + kGuid + ".intent"), std::string("[Intent]\n") + c.record);
      tree.deleteModel(tree.find(L"Net1"));
      ModelFamily& later = *tree.createModel(L"Net1")->second;
      later.createCluster(nullptr, L"Other");
      later.createClassification(L"Weekly");
    }
    const std::string said = shownByStart(typeFolder);
    EXPECT_EQ(said, "family Net1 clusters=1 reports=Report1;Weekly;\n");
  }
}

}  // namespace
}  // namespace unfinished_deletion
}  // namespace orvane
