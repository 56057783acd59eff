// Names users give models and reports: whatever they look like, their files stay the user's (no
// start takes them for what a crash left), and a new name's length has one limit on every file
// system, which its refusal states.
//
// Each test runs where the file system makes nameless files and as on one that makes none (the
// store's files of work in progress are then made under their names, beside owner locks).
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>

#include "analysis/store/file_system_model_tree.h"
#include "analysis/store/store_names.h"
#include "platform/oleaut/utf8.h"
#include "platform/win32/live_work_lock.h"
#include "store_folder_fixture.h"

namespace orvane {
namespace {

namespace fs = store_testing::fs;

struct UserGivenNames : store_testing::StoreFolderFixture, ::testing::WithParamInterface<bool> {
  void SetUp() override { refuseNamelessFiles(GetParam()); }
  void TearDown() override { refuseNamelessFiles(false); }

  // A new start's repairs and problems, one line each.
  std::string startSays() const {
    const FileSystemSimpleModelTree tree(typeFolder);
    std::string said;
    for (const std::wstring& line : tree.repairs()) said += "repaired: " + toUtf8(line) + "\n";
    for (const std::wstring& line : tree.problems()) said += "problem: " + toUtf8(line) + "\n";
    return said;
  }
};

TEST_P(UserGivenNames, NamesShapedLikeWorkFilesStayModelsAndReportsThroughEveryStart) {
  // Shaped as the temporary of a family file's save (".<model>.xml.XXXXXX", with and without its
  // six letters), of an intent record's, as a record, as an owner lock, and as the temporaries
  // of a report descriptor's and a marker's save.
  const std::wstring names[] = {L".A.xml.ab",     L".Fam.xml.ab",    L".q.xml.v2",
                                L".A.intent.ab",  L".A.xml.abcdef",  L".A.xml.Ab12Cd.owner",
                                L".A.0F0E0D0C-0B0A-0908-0706-050403020100.intent",
                                L".Report1.cln.Ab12Cd", L".cluster-0F0E0D0C-0B0A-0908-0706-050403020100.clu.Ab12Cd"};
  FileSystemSimpleModelTree tree(typeFolder);
  ModelFamily& net = *tree.createModel(L"Net")->second;
  for (const std::wstring& name : names) {
    SCOPED_TRACE(toUtf8(name));
    // New model and New report under the name, Rename to it with a suffix (still a work file's
    // shape for the names ending in letters).
    tree.createModel(name);
    ASSERT_TRUE(tree.renameModel(tree.createModel(L"Renamed"), name + L"x").renamed());
    net.createClassification(name);
    ASSERT_TRUE(net.renameClassification(net.createClassification(L"Renamed"), name + L"x"));
  }
  EXPECT_EQ(startSays(), "");
  FileSystemSimpleModelTree again(typeFolder);
  ModelFamily& reopened = *again.find(L"Net")->second;
  for (const std::wstring& name : names) {
    for (const std::wstring& given : {name, name + L"x"}) {
      SCOPED_TRACE(toUtf8(given));
      EXPECT_NE(again.find(given), again.end()) << "the model is gone";
      EXPECT_TRUE(fs::exists(fs::path(typeFolder) / (given + L".xml")));
      EXPECT_NE(reopened.findClassification(given), reopened.classificationsEnd()) << "the report is gone";
      EXPECT_TRUE(fs::exists(fs::path(reopened.folderPath()) / (given + L".cln")));
    }
  }
}

TEST_P(UserGivenNames, ANewNameTakesAtMostTheBytesItsLongestFileNameLeavesOnEveryFileSystem) {
  // Letters of two bytes each: the limit is of bytes, whatever the count of letters.
  const std::wstring atTheLimit(kMaxNewStoreNameBytes / 2, L'\u00e9');
  const std::wstring overIt = atTheLimit + L"a";
  const std::string limit = std::to_string(kMaxNewStoreNameBytes) + " bytes";
  EXPECT_EQ(kMaxNewStoreNameBytes, 196u);

  FileSystemSimpleModelTree tree(typeFolder);
  // Made, renamed and deleted whole: its intent record's temporary and that one's owner lock
  // are the longest names made from it.
  auto family = tree.createModel(std::wstring(kMaxNewStoreNameBytes, L'n'));
  ASSERT_TRUE(tree.renameModel(family, atTheLimit).renamed());
  family = tree.find(atTheLimit);
  ModelFamily& model = *family->second;
  ASSERT_TRUE(model.renameClassification(model.createClassification(overIt.substr(1)), atTheLimit));
  model.deleteClassification(model.findClassification(atTheLimit));
  tree.deleteModel(family);
  EXPECT_TRUE(fs::is_empty(fs::path(typeFolder)));

  auto other = tree.createModel(L"Net");
  const struct {
    const char* what;
    std::function<void()> attempt;
  } refusals[] = {
      {"new model", [&] { tree.createModel(overIt); }},
      {"renamed model",
       [&] {
         const RenameResult verdict = tree.renameModel(other, overIt);
         EXPECT_EQ(verdict.outcome, RenameResult::Outcome::InvalidName);
         throw std::runtime_error(toUtf8(verdict.reason));
       }},
      {"new report", [&] { other->second->createClassification(overIt); }},
      {"renamed report",
       [&] { other->second->renameClassification(other->second->findClassification(L"Report1"), overIt); }},
  };
  for (const auto& refused : refusals) {
    SCOPED_TRACE(refused.what);
    try {
      refused.attempt();
      ADD_FAILURE() << "not refused";
    } catch (const std::runtime_error& e) {
      EXPECT_NE(std::string(e.what()).find("is longer than " + limit), std::string::npos) << e.what();
    }
  }
  EXPECT_EQ(tree.size(), 1u);
  EXPECT_EQ(other->second->classificationCount(), 1u);
  EXPECT_EQ(startSays(), "");
}

std::string workFilesOf(const ::testing::TestParamInfo<bool>& info) {
  return info.param ? "WithoutNamelessFiles" : "AsTheFileSystemAllows";
}

INSTANTIATE_TEST_SUITE_P(WorkFiles, UserGivenNames, ::testing::Bool(), workFilesOf);

}  // namespace
}  // namespace orvane
