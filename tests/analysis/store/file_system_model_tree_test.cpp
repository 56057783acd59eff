#include "analysis/store/file_system_model_tree.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "analysis/datasource/ado_connection_string.h"
#include "analysis/store/settings_paths.h"
#include "analysis/store/xml_serializer.h"
#include "store_folder_fixture.h"

namespace orvane {
namespace {

using store_testing::fs::exists;
using store_testing::StoreFolderFixture;
namespace fs = store_testing::fs;

using TreeFixture = StoreFolderFixture;

TEST_F(TreeFixture, OpeningListsEveryFamilyFileAndMakesMissingFolders) {
  writeFile(root / "types" / "B.xml", "<MiningModel/>");
  writeFile(root / "types" / "A.xml", "<MiningModel/>");
  writeFile(root / "types" / "notes.txt", "not a family");
  FileSystemSimpleModelTree tree(typeFolder);
  ASSERT_EQ(tree.size(), 2u);
  EXPECT_EQ(tree.begin()->first, L"A");
  EXPECT_TRUE(fs::is_directory(root / "types" / "A"));
  EXPECT_TRUE(fs::is_directory(root / "types" / "B"));

  FileSystemSimpleModelTree fresh((root / "missing" / "type").wstring());
  EXPECT_EQ(fresh.size(), 0u);
  EXPECT_TRUE(fs::is_directory(root / "missing" / "type"));
}

TEST_F(TreeFixture, AFamilyThatCannotBeOpenedIsReportedAndTheOthersOpen) {
  writeFile(root / "types" / "Good.xml", "<MiningModel/>");
  writeFile(root / "types" / "bad..name.xml", "<MiningModel/>");
  writeFile(root / "types" / "Blocked.xml", "<MiningModel/>");
  writeFile(root / "types" / "Blocked", "a file where the family folder belongs");
  FileSystemSimpleModelTree tree(typeFolder);
  EXPECT_EQ(tree.size(), 1u);
  EXPECT_EQ(tree.begin()->first, L"Good");
  EXPECT_EQ(tree.problems().size(), 2u);
}

TEST_F(TreeFixture, CreateRenameAndDeleteAFamily) {
  FileSystemSimpleModelTree tree(typeFolder);
  auto net = tree.createModel(L"Net1");
  EXPECT_TRUE(exists(root / "types" / "Net1.xml"));
  auto& family = *net->second;
  family.createCluster(nullptr, L"Other");
  writeFile(root / "types" / "Net1" / "knownSevicePorts.csv", "Port\n");

  EXPECT_EQ(tree.renameModel(net, L"").outcome, RenameResult::Outcome::kUnchanged);
  EXPECT_EQ(tree.renameModel(tree.createModel(L"Net2"), L"NET1").outcome, RenameResult::Outcome::kNameTaken);
  net = tree.find(L"Net1");
  ASSERT_TRUE(tree.renameModel(net, L"Core").renamed());
  EXPECT_TRUE(exists(root / "types" / "Core.xml"));
  EXPECT_TRUE(fs::is_directory(root / "types" / "Core"));
  EXPECT_FALSE(exists(root / "types" / "Net1"));
  auto core = tree.find(L"Core");
  ASSERT_NE(core, tree.end());
  EXPECT_EQ(core->second->folderPath(), (root / "types" / "Core").wstring());

  // A password of the family's data source goes with it.
  DataSourceDescription source;
  source.variety = kSourceDatabase;
  auto oracle = std::make_shared<OracleConnString>();
  oracle->password = L"tiger";
  source.connection = oracle;
  core->second->configuration().saveDataSource(source, true, true);
  const fs::path credentials = root / "config" / "orvane" / "credentials.ini";
  EXPECT_NE(readFile(credentials).find("password"), std::string::npos);

  tree.deleteModel(core);
  EXPECT_EQ(readFile(credentials).find("password"), std::string::npos);
  EXPECT_EQ(tree.find(L"Core"), tree.end());
  EXPECT_FALSE(exists(root / "types" / "Core"));
  EXPECT_FALSE(exists(root / "types" / "Core.xml"));
  EXPECT_EQ(tree.uniqueModelName(L"Net"), L"Net1");
}

TEST_F(TreeFixture, NamesTakenOnDiskOnlyOrInvalidAreRefusedAndNothingChanges) {
  FileSystemSimpleModelTree tree(typeFolder);
  fs::create_directories(root / "types" / "net1");  // a folder nobody in memory knows of
  EXPECT_FALSE(tree.isNameFree(L"Net1"));
  EXPECT_THROW(tree.createModel(L"NET1"), std::runtime_error);
  EXPECT_EQ(tree.uniqueModelName(L"Net"), L"Net2");
  for (const std::wstring& bad : {std::wstring(L""), std::wstring(L"a/b"), std::wstring(L".."), std::wstring(L"up.."),
                                  std::wstring(L"x\ny"), std::wstring(121, L'n')})
    EXPECT_THROW(tree.createModel(bad), std::runtime_error) << bad;
  EXPECT_EQ(tree.size(), 0u);

  auto family = tree.createModel(L"Edge");
  EXPECT_EQ(tree.renameModel(family, L"NET1").outcome, RenameResult::Outcome::kNameTaken);
  EXPECT_EQ(tree.renameModel(family, L"a\\b").outcome, RenameResult::Outcome::kInvalidName);
  EXPECT_EQ(family->second->name(), L"Edge");
  EXPECT_TRUE(exists(root / "types" / "Edge.xml"));
}

// One verdict for every caller: the console shows the reason as it comes.
TEST_F(TreeFixture, RenameVerdictsAndTheirReasons) {
  using Outcome = RenameResult::Outcome;
  struct Case {
    std::wstring newName;
    Outcome outcome;
    std::wstring reason;
  };
  const Case cases[] = {
      {L"", Outcome::kUnchanged, L""},
      {L"Net1", Outcome::kUnchanged, L""},
      {L"NET1", Outcome::kNameTaken, L"Model with the name 'NET1' already exists."},  // case only
      {L"edge", Outcome::kNameTaken, L"Model with the name 'edge' already exists."},
      {L"a/b", Outcome::kInvalidName, L"Invalid model name 'a/b': the name holds a path separator"},
      {L" Net", Outcome::kInvalidName, L"Invalid model name ' Net': the name starts or ends with a blank"},
  };
  FileSystemSimpleModelTree tree(typeFolder);
  tree.createModel(L"Edge");
  for (const Case& c : cases) {
    const RenameResult result = tree.renameModel(tree.createModel(L"Net1"), c.newName);
    EXPECT_EQ(result.outcome, c.outcome) << c.newName;
    EXPECT_EQ(result.reason, c.reason) << c.newName;
    EXPECT_NE(tree.find(L"Net1"), tree.end()) << c.newName;
    EXPECT_TRUE(exists(root / "types" / "Net1.xml")) << c.newName;
    tree.deleteModel(tree.find(L"Net1"));
  }
  EXPECT_EQ(tree.size(), 1u);
}

TEST_F(TreeFixture, AFamilyFolderHoldingAFileOfTheUsersIsNotDeletedAndStaysInTheTree) {
  FileSystemSimpleModelTree tree(typeFolder);
  auto net = tree.createModel(L"Net1");
  net->second->createCluster(nullptr, L"Other");
  writeFile(root / "types" / "Net1" / "notes.txt", "mine");
  EXPECT_THROW(tree.deleteModel(net), std::runtime_error);
  ASSERT_NE(tree.find(L"Net1"), tree.end());
  EXPECT_TRUE(exists(root / "types" / "Net1.xml"));
  EXPECT_TRUE(tree.find(L"Net1")->second->isEmpty());
  EXPECT_TRUE(exists(root / "types" / "Net1" / "notes.txt"));
}

TEST_F(TreeFixture, AFailedMoveOfTheFamilyFilePutsTheFolderBack) {
  FileSystemSimpleModelTree tree(typeFolder);
  auto net = tree.createModel(L"Net1");
  fs::remove(root / "types" / "Net1.xml");  // gone behind the tree's back
  const RenameResult result = tree.renameModel(net, L"Net2");
  EXPECT_EQ(result.outcome, RenameResult::Outcome::kNotMoved);
  EXPECT_EQ(result.reason, L"The model 'Net1' could not be renamed to 'Net2' in the models folder.");
  EXPECT_TRUE(fs::is_directory(root / "types" / "Net1"));
  EXPECT_FALSE(exists(root / "types" / "Net2"));
  EXPECT_EQ(net->second->name(), L"Net1");
}

TEST_F(TreeFixture, AFamilyFromATypeFileGetsItsPortListsAndItsSchemaPointsAtThem) {
  // A type file whose first schema script lies in the models folder.
  const fs::path models = root / "data" / "orvane" / "Models";
  writeFile(models / "Scripts" / "ports.wsc", "<component/>");
  writeFile(root / "template.xml",
            "<MiningModel typeName=\"Firewall Traffic\"><CustomSchemas><CustomSchema progId=\"Scripts/ports.wsc\">"
            "<Properties name=\"existingLaddrIP\" vt=\"8\">/elsewhere/list.csv</Properties>"
            "</CustomSchema></CustomSchemas></MiningModel>");
  ASSERT_EQ(getModelsFolder(), models.wstring());
  FileSystemSimpleModelTree tree(typeFolder);
  auto net = tree.createModelFromFile(L"Net1", (root / "template.xml").wstring());
  for (const std::wstring& file : FileSystemSimpleModelTree::portListFiles())
    EXPECT_TRUE(exists(root / "types" / "Net1" / file)) << file;
  EXPECT_TRUE(net->second->hasTypeName());

  auto schemaValue = [&](const wchar_t* family, const wchar_t* name) {
    CustomSchemaMap schemas;
    tree.find(family)->second->configuration().document()->loadCustomSchemas(models.wstring(), schemas);
    for (const auto& [key, value] : schemas.begin()->second)
      if (key == name) return value.bstr();
    return std::wstring();
  };
  EXPECT_EQ(schemaValue(L"Net1", L"knownServicePorts"), (root / "types" / "Net1" / "knownSevicePorts.csv").wstring());
  EXPECT_EQ(schemaValue(L"Net1", L"existingLaddrIP"), (root / "types" / "Net1" / "existingLaddrIP.csv").wstring());

  // A rename moves the paths that pointed into the old folder, and only those.
  XmlSerializer family((root / "types" / "Net1.xml").wstring(), false, false);
  CustomSchemaMap schemas;
  family.loadCustomSchemas(models.wstring(), schemas);
  for (auto& [key, value] : schemas.begin()->second)
    if (key == L"existingLaddrIP") value = Variant(L"/elsewhere/list.csv");
  family.saveCustomSchemas(models.wstring(), schemas);
  family.commit();
  ASSERT_TRUE(tree.renameModel(net, L"Net2").renamed());
  EXPECT_EQ(schemaValue(L"Net2", L"knownServicePorts"), (root / "types" / "Net2" / "knownSevicePorts.csv").wstring());
  EXPECT_EQ(schemaValue(L"Net2", L"existingLaddrIP"), L"/elsewhere/list.csv");
}

TEST_F(TreeFixture, AMissingTypeFileLeavesNoFolderBehind) {
  FileSystemSimpleModelTree tree(typeFolder);
  writeFile(root / "template.xml", "<MiningModel/>");
  EXPECT_THROW(tree.createModelFromFile(L"Net1", (root / "missing.xml").wstring()), std::runtime_error);
  EXPECT_FALSE(exists(root / "types" / "Net1"));
  EXPECT_EQ(tree.size(), 0u);
}

}  // namespace
}  // namespace orvane
