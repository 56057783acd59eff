/*
 * Tests for FileSystemSimpleModelTree, which lists each family found in a type folder as a
 * Name.xml file with a Name folder, and creates, renames and deletes whole families. Opening scans
 * the folder: good families open, damaged family files are listed apart with a reason, and
 * oddities and repairs are recorded in problems() and repairs() instead of stopping the opening.
 * Renames answer with a RenameResult holding an outcome and a reason, while refused creates and
 * deletes throw std::runtime_error. The repair tests leave hidden .Name.intent records and
 * credentials entries as cut operations would, then check that the next opening completes or
 * undoes the work.
 */
#include "analysis/store/file_system_model_tree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>

#include "analysis/datasource/ado_connection_string.h"
#include "analysis/store/settings_paths.h"
#include "analysis/store/store_names.h"
#include "analysis/store/xml_serializer.h"
#include "platform/oleaut/utf8.h"
#include "store_folder_fixture.h"

namespace orvane {
namespace {

using store_testing::fs::exists;
using store_testing::StoreFolderFixture;
namespace fs = store_testing::fs;

using TreeFixture = StoreFolderFixture;

// Only .xml files count as families, so notes.txt is ignored; B is written before A yet A comes
// first, so the tree is ordered by name.
TEST_F(TreeFixture, OpeningListsEveryFamilyFileAndMakesMissingFolders) {
  writeFile(root / "types" / "B.xml", "<MiningModel/>");
  writeFile(root / "types" / "A.xml", "<MiningModel/>");
  writeFile(root / "types" / "notes.txt", "not a family");
  // Opening makes a folder for each family file that lacks one.
  FileSystemSimpleModelTree tree(typeFolder);
  ASSERT_EQ(tree.size(), 2u);
  EXPECT_EQ(tree.begin()->first, L"A");
  EXPECT_TRUE(fs::is_directory(root / "types" / "A"));
  EXPECT_TRUE(fs::is_directory(root / "types" / "B"));

  // A type folder that does not exist is created, and the tree is empty.
  FileSystemSimpleModelTree fresh((root / "missing" / "type").wstring());
  EXPECT_EQ(fresh.size(), 0u);
  EXPECT_TRUE(fs::is_directory(root / "missing" / "type"));
}

// bad..name is refused for its name, and Blocked because a file stands where its folder belongs;
// neither stops Good from opening.
TEST_F(TreeFixture, AFamilyThatCannotBeOpenedIsReportedAndTheOthersOpen) {
  writeFile(root / "types" / "Good.xml", "<MiningModel/>");
  writeFile(root / "types" / "bad..name.xml", "<MiningModel/>");
  writeFile(root / "types" / "Blocked.xml", "<MiningModel/>");
  writeFile(root / "types" / "Blocked", "a file where the family folder belongs");
  FileSystemSimpleModelTree tree(typeFolder);
  EXPECT_EQ(tree.size(), 1u);
  EXPECT_EQ(tree.begin()->first, L"Good");
  // The two skipped, and Good's folder made again.
  EXPECT_EQ(tree.problems().size(), 3u);
  // Only Blocked is listed as damaged; the bad name appears only among the problems.
  ASSERT_EQ(tree.damagedFamilies().size(), 1u);
  EXPECT_EQ(tree.damagedFamilies()[0].name, L"Blocked");
}

TEST_F(TreeFixture, ADamagedFamilyFileIsListedWithItsReasonAndNothingIsWrittenIntoIt) {
  struct Case {
    const char* name;
    std::string bytes;
    const wchar_t* reason;
  };
  // Three family files that cannot be parsed: arbitrary bytes, an empty file, and a document cut
  // off inside a tag.
  const Case cases[] = {
      {"Garbage", std::string("\x01\x02secret=hunter2\xff\xfe", 19), L"(line 1)"},
      {"Empty", "", L"No document element found"},
      {"Truncated", "<MiningModel>\n<Sequence maxLength=\"1\"/>\n<Train", L"(line 3)"},
  };
  for (const Case& c : cases) {
    writeFile(root / "types" / (std::string(c.name) + ".xml"), c.bytes);
    // An empty folder per family shows that opening writes nothing into a damaged family's folder.
    fs::create_directories(root / "types" / c.name);
  }
  FileSystemSimpleModelTree tree(typeFolder);
  EXPECT_EQ(tree.size(), 0u);
  const std::vector<DamagedFamily> damaged = tree.damagedFamilies();
  // Each damaged file yields one damaged entry and one problem line.
  ASSERT_EQ(damaged.size(), std::size(cases));
  EXPECT_EQ(tree.problems().size(), std::size(cases));
  std::size_t i = 0;
  for (const char* name : {"Empty", "Garbage", "Truncated"}) {  // name order
    const DamagedFamily& family = damaged[i];
    // Entry i and problem i describe the same family, since both lists follow name order here.
    const std::string line = toUtf8(tree.problems()[i++]);
    SCOPED_TRACE(name);
    EXPECT_EQ(family.familyFile, (root / "types" / (std::string(name) + ".xml")).wstring());
    // A problem line is the family file path, a colon and a blank, then the reason.
    EXPECT_EQ(line, toUtf8(family.familyFile + L": " + family.reason));
    // No bytes of the file itself, and no line break, may reach the problem line.
    EXPECT_EQ(line.find("hunter2"), std::string::npos);
    EXPECT_EQ(line.find("<Train"), std::string::npos);
    EXPECT_EQ(line.find('\n'), std::string::npos);
    // Opening wrote nothing: no report folder, no descriptor.
    EXPECT_TRUE(fs::is_empty(root / "types" / name));
  }
  for (const Case& c : cases) {
    const auto found = std::find_if(damaged.begin(), damaged.end(),
                                    [&](const DamagedFamily& f) { return toUtf8(f.name) == c.name; });
    ASSERT_NE(found, damaged.end());
    // The reason keeps the parser's detail: a line number for the two files with content, and the
    // no-element message for the empty one.
    EXPECT_NE(found->reason.find(c.reason), std::wstring::npos) << toUtf8(found->reason);
  }
  // Their names stay taken.
  EXPECT_FALSE(tree.isNameFree(L"garbage"));
}

TEST_F(TreeFixture, FolderWithoutItsFileIsReportedAndAFileWithoutItsFolderGetsOne) {
  // A folder holding a descriptor but no Orphan.xml, beside a family file with no folder.
  writeFile(root / "types" / "Orphan" / "cluster-1.clu", "<ClusterDescriptor/>");
  writeFile(root / "types" / "Lonely.xml", "<MiningModel/>");
  FileSystemSimpleModelTree tree(typeFolder);
  ASSERT_EQ(tree.size(), 1u);
  EXPECT_EQ(tree.begin()->first, L"Lonely");
  EXPECT_TRUE(tree.damagedFamilies().empty());
  const std::vector<std::wstring> problems = tree.problems();
  ASSERT_EQ(problems.size(), 2u);
  // The orphan folder is reported by path and left hidden; the second line records the folder made
  // for Lonely.
  EXPECT_EQ(problems[0], (root / "types" / "Orphan").wstring() +
                             L": A model folder without its model file 'Orphan.xml'; it is not shown.");
  EXPECT_EQ(problems[1], (root / "types" / "Lonely").wstring() + L": The model folder was missing; an empty one was made.");
  EXPECT_TRUE(exists(root / "types" / "Orphan" / "cluster-1.clu"));  // left as it was
}

TEST_F(TreeFixture, DeletingADamagedFamilyRemovesWhatTheStoreWroteButNotTheUsersFiles) {
  // Two damaged families with the same store files: family file, descriptor, model document,
  // trained data, a port list, a report descriptor and a results database.
  for (const char* name : {"Broken", "Kept"}) {
    const fs::path folder = root / "types" / name;
    writeFile(root / "types" / (std::string(name) + ".xml"), "<MiningModel");
    writeFile(folder / "cluster-A1.clu", "<ClusterDescriptor/>");
    writeFile(folder / "cluster-A1.xml", "<MiningModel/>");
    writeFile(folder / "trained-A1.xmldata", "<xml/>");
    writeFile(folder / "knownSevicePorts.csv", "Port\n");
    writeFile(folder / "Report1.cln", "<Classification/>");
    writeFile(folder / "Report1" / "cluster-A1.mdb", "results");
  }
  // Kept differs only by a file the store never writes.
  writeFile(root / "types" / "Kept" / "notes.txt", "the user's own file");
  FileSystemSimpleModelTree tree(typeFolder);
  ASSERT_EQ(tree.damagedFamilies().size(), 2u);

  // False for a name that is not a damaged family; true once Broken's folder and file are both
  // gone.
  EXPECT_FALSE(tree.deleteDamagedModel(L"Missing"));
  EXPECT_TRUE(tree.deleteDamagedModel(L"Broken"));
  EXPECT_FALSE(exists(root / "types" / "Broken"));
  EXPECT_FALSE(exists(root / "types" / "Broken.xml"));

  // The user's file makes the delete throw. The family file is removed only after the folder, so
  // it survives and Kept stays listed as damaged.
  EXPECT_THROW(tree.deleteDamagedModel(L"Kept"), std::runtime_error);
  EXPECT_TRUE(exists(root / "types" / "Kept" / "notes.txt"));
  EXPECT_TRUE(exists(root / "types" / "Kept.xml"));  // the family file goes last
  ASSERT_EQ(tree.damagedFamilies().size(), 1u);
  EXPECT_EQ(tree.damagedFamilies()[0].name, L"Kept");
}

TEST_F(TreeFixture, ReopenedTreeSeesWhatChangedOnDisk) {
  writeFile(root / "types" / "A.xml", "<MiningModel/>");
  FileSystemSimpleModelTree tree(typeFolder);
  writeFile(root / "types" / "B.xml", "<MiningModel/>");
  writeFile(root / "types" / "C.xml", "garbage");
  // reopened() builds a new tree from the disk as it is now; the old tree keeps its one-family
  // list.
  const std::shared_ptr<SimpleModelTree> again = tree.reopened();
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(tree.size(), 1u);
  EXPECT_EQ(again->size(), 2u);
  ASSERT_EQ(again->damagedFamilies().size(), 1u);
  // C.xml does not hold XML, so it is listed as damaged in the new tree.
  EXPECT_EQ(again->damagedFamilies()[0].name, L"C");
}

TEST_F(TreeFixture, CreateRenameAndDeleteAFamily) {
  FileSystemSimpleModelTree tree(typeFolder);
  auto net = tree.createModel(L"Net1");
  EXPECT_TRUE(exists(root / "types" / "Net1.xml"));
  auto& family = *net->second;
  family.createCluster(nullptr, L"Other");
  writeFile(root / "types" / "Net1" / "knownSevicePorts.csv", "Port\n");

  // An empty new name leaves the family as it is.
  EXPECT_EQ(tree.renameModel(net, L"").outcome, RenameResult::Outcome::Unchanged);
  // Renaming Net2 to NET1 is refused because Net1 holds that name in another case.
  EXPECT_EQ(tree.renameModel(tree.createModel(L"Net2"), L"NET1").outcome, RenameResult::Outcome::NameTaken);
  net = tree.find(L"Net1");
  // The rename moves both file and folder, and the family reports its new path.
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
  // Saving a source that has a password writes an entry with a password key to credentials.ini.
  core->second->configuration().saveDataSource(source, true, true);
  const fs::path credentials = root / "config" / "orvane" / "credentials.ini";
  EXPECT_NE(readFile(credentials).find("password"), std::string::npos);

  // Deleting the family drops its credentials entry as well as its file and folder.
  tree.deleteModel(core);
  EXPECT_EQ(readFile(credentials).find("password"), std::string::npos);
  EXPECT_EQ(tree.find(L"Core"), tree.end());
  EXPECT_FALSE(exists(root / "types" / "Core"));
  EXPECT_FALSE(exists(root / "types" / "Core.xml"));
  // Net2 survives from the refused rename, yet numbering starts at 1 and takes the first free
  // number: Net1, freed by the rename to Core.
  EXPECT_EQ(tree.uniqueModelName(L"Net"), L"Net1");
}

TEST_F(TreeFixture, NamesTakenOnDiskOnlyOrInvalidAreRefusedAndNothingChanges) {
  FileSystemSimpleModelTree tree(typeFolder);
  // A folder made behind the tree's back takes the name net1 in any case.
  fs::create_directories(root / "types" / "net1");  // a folder nobody in memory knows of
  EXPECT_FALSE(tree.isNameFree(L"Net1"));
  EXPECT_THROW(tree.createModel(L"NET1"), std::runtime_error);
  // Net1 is taken on disk, so numbering moves on to Net2.
  EXPECT_EQ(tree.uniqueModelName(L"Net"), L"Net2");
  // Refused: empty, a separator, a dot-dot name, a trailing dot-dot, a line break, and one more n
  // than kMaxNewStoreNameBytes allows.
  for (const std::wstring& bad : {std::wstring(L""), std::wstring(L"a/b"), std::wstring(L".."), std::wstring(L"up.."),
                                  std::wstring(L"x\ny"), std::wstring(kMaxNewStoreNameBytes + 1, L'n')})
    EXPECT_THROW(tree.createModel(bad), std::runtime_error) << bad;
  // None of the refused creates left a family.
  EXPECT_EQ(tree.size(), 0u);

  auto family = tree.createModel(L"Edge");
  // Rename refusals come back as outcomes, not exceptions, and leave the name and the file
  // unchanged.
  EXPECT_EQ(tree.renameModel(family, L"NET1").outcome, RenameResult::Outcome::NameTaken);
  EXPECT_EQ(tree.renameModel(family, L"a\\b").outcome, RenameResult::Outcome::InvalidName);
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
  // The family's own name is Unchanged with an empty reason; each other reason quotes the
  // requested name exactly as given.
  const Case cases[] = {
      {L"", Outcome::Unchanged, L""},
      {L"Net1", Outcome::Unchanged, L""},
      {L"NET1", Outcome::NameTaken, L"Model with the name 'NET1' already exists."},  // case only
      {L"edge", Outcome::NameTaken, L"Model with the name 'edge' already exists."},
      {L"a/b", Outcome::InvalidName, L"Invalid model name 'a/b': the name holds a path separator"},
      {L" Net", Outcome::InvalidName, L"Invalid model name ' Net': the name starts or ends with a blank"},
  };
  FileSystemSimpleModelTree tree(typeFolder);
  tree.createModel(L"Edge");
  for (const Case& c : cases) {
    // A fresh Net1 for each case, so every rename starts from the same state and must leave Net1
    // in memory and on disk.
    const RenameResult result = tree.renameModel(tree.createModel(L"Net1"), c.newName);
    EXPECT_EQ(result.outcome, c.outcome) << c.newName;
    EXPECT_EQ(result.reason, c.reason) << c.newName;
    EXPECT_NE(tree.find(L"Net1"), tree.end()) << c.newName;
    EXPECT_TRUE(exists(root / "types" / "Net1.xml")) << c.newName;
    // Deleted again so the next case's createModel does not find the name taken.
    tree.deleteModel(tree.find(L"Net1"));
  }
  EXPECT_EQ(tree.size(), 1u);
}

// The user's file stops the delete. The message names it, and the family keeps its file, cluster,
// report and the user's file.
TEST_F(TreeFixture, AFamilyFolderHoldingAFileOfTheUsersRefusesTheDeleteNamingItAndLosesNothing) {
  FileSystemSimpleModelTree tree(typeFolder);
  auto net = tree.createModel(L"Net1");
  net->second->createCluster(nullptr, L"Other");
  writeFile(root / "types" / "Net1" / "notes.txt", "mine");
  try {
    tree.deleteModel(net);
    ADD_FAILURE() << "the delete went through";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("notes.txt"), std::string::npos) << e.what();
  }
  ASSERT_NE(tree.find(L"Net1"), tree.end());
  EXPECT_TRUE(exists(root / "types" / "Net1.xml"));
  EXPECT_FALSE(tree.find(L"Net1")->second->isEmpty());
  EXPECT_FALSE(tree.find(L"Net1")->second->hasNoClassifications());
  EXPECT_TRUE(exists(root / "types" / "Net1" / "notes.txt"));
  // No intent record remains to redo the refused delete at the next opening.
  EXPECT_FALSE(hasIntentRecord(typeFolder, L"Net1"));
}

TEST_F(TreeFixture, AFailedMoveOfTheFamilyFilePutsTheFolderBack) {
  FileSystemSimpleModelTree tree(typeFolder);
  auto net = tree.createModel(L"Net1");
  // With Net1.xml gone, the rename's file move fails after the folder has moved.
  fs::remove(root / "types" / "Net1.xml");  // gone behind the tree's back
  const RenameResult result = tree.renameModel(net, L"Net2");
  EXPECT_EQ(result.outcome, RenameResult::Outcome::NotMoved);
  // NotMoved, with a reason naming both names; the folder is back under Net1 and the family keeps
  // its name.
  EXPECT_EQ(result.reason, L"The model 'Net1' could not be renamed to 'Net2' in the models folder.");
  EXPECT_TRUE(fs::is_directory(root / "types" / "Net1"));
  EXPECT_FALSE(exists(root / "types" / "Net2"));
  EXPECT_EQ(net->second->name(), L"Net1");
}

TEST_F(TreeFixture, AFamilyFromATypeFileGetsItsPortListsAndItsSchemaPointsAtThem) {
  // A type file whose first schema script lies in the models folder.
  const fs::path models = root / "data" / "orvane" / "Models";
  writeFile(models / "Scripts" / "ports.wsc", "<component/>");
  // The schema's progId is relative to the models folder, and one property points outside the
  // store.
  writeFile(root / "template.xml",
            "<MiningModel typeName=\"Firewall Traffic\"><CustomSchemas><CustomSchema progId=\"Scripts/ports.wsc\">"
            "<Properties name=\"existingLaddrIP\" vt=\"8\">/elsewhere/list.csv</Properties>"
            "</CustomSchema></CustomSchemas></MiningModel>");
  ASSERT_EQ(getModelsFolder(), models.wstring());
  FileSystemSimpleModelTree tree(typeFolder);
  // Creating from a type file gives the new family every file in portListFiles().
  auto net = tree.createModelFromFile(L"Net1", (root / "template.xml").wstring());
  for (const std::wstring& file : FileSystemSimpleModelTree::portListFiles())
    EXPECT_TRUE(exists(root / "types" / "Net1" / file)) << file;
  EXPECT_TRUE(net->second->hasTypeName());

  // Loads the family's custom schemas and returns the named property of the first schema as a
  // string, or an empty string if absent.
  auto schemaValue = [&](const wchar_t* family, const wchar_t* name) {
    CustomSchemaMap schemas;
    tree.find(family)->second->configuration().document()->loadCustomSchemas(models.wstring(), schemas);
    for (const auto& [key, value] : schemas.begin()->second)
      if (key == name) return value.bstr();
    return std::wstring();
  };
  // Both list properties now point into the family folder, even existingLaddrIP, which the type
  // file pointed elsewhere.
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
  // The rename moves knownServicePorts into Net2 but leaves the outside path alone.
  ASSERT_TRUE(tree.renameModel(net, L"Net2").renamed());
  EXPECT_EQ(schemaValue(L"Net2", L"knownServicePorts"), (root / "types" / "Net2" / "knownSevicePorts.csv").wstring());
  EXPECT_EQ(schemaValue(L"Net2", L"existingLaddrIP"), L"/elsewhere/list.csv");

  // A list the user keeps outside the models folder, in folders named like the model's (and
  // holding a file of the name the model's folder has too): read from where the user put it.
  const fs::path kept = root / "my-lists" / "types" / "Net2" / "existingLaddrIP.csv";
  writeFile(kept, "10.0.0.1\n");
  XmlSerializer renamed((root / "types" / "Net2.xml").wstring(), false, false);
  renamed.loadCustomSchemas(models.wstring(), schemas);
  for (auto& [key, value] : schemas.begin()->second)
    if (key == L"existingLaddrIP") value = Variant(kept.wstring());
  renamed.saveCustomSchemas(models.wstring(), schemas);
  renamed.commit();
  EXPECT_EQ(schemaValue(L"Net2", L"existingLaddrIP"), kept.wstring());
}

TEST_F(TreeFixture, AMissingTypeFileLeavesNoFolderBehind) {
  FileSystemSimpleModelTree tree(typeFolder);
  writeFile(root / "template.xml", "<MiningModel/>");
  // A type file that does not exist makes the create throw, and no folder or family is left
  // behind.
  EXPECT_THROW(tree.createModelFromFile(L"Net1", (root / "missing.xml").wstring()), std::runtime_error);
  EXPECT_FALSE(exists(root / "types" / "Net1"));
  EXPECT_EQ(tree.size(), 0u);
}

}  // namespace
}  // namespace orvane

namespace orvane {
namespace {

using TreeRepairFixture = StoreFolderFixture;

using store_testing::loadedPassword;
using store_testing::oracleSource;

// Net1 has an orphan Report1 folder with a create-report record, Net2 a report descriptor with no
// folder, and Net3 an orphan folder that no record names.
TEST_F(TreeRepairFixture, AReportFolderWithoutDescriptorIsRemovedAtOpeningInsteadOfHidingTheFamily) {
  // What a crash leaves between the new family's "Report1" folder and its descriptor, with the
  // record the creation wrote first.
  writeFile(root / "types" / "Net1.xml", "<MiningModel/>");
  fs::create_directories(root / "types" / "Net1" / "Report1");
  writeFile(root / "types" / ".Net1.intent", "[Intent]\noperation=create-report\nfamily=Net1\nfrom=Report1\n");
  // A report whose folder went missing gets it back.
  writeFile(root / "types" / "Net2.xml", "<MiningModel/>");
  writeFile(root / "types" / "Net2" / "Weekly.cln", "<Classification/>");
  // A folder of the name that no record names may be the user's: it stays, and the family opens.
  writeFile(root / "types" / "Net3.xml", "<MiningModel/>");
  fs::create_directories(root / "types" / "Net3" / "Report1");
  FileSystemSimpleModelTree tree(typeFolder);
  ASSERT_EQ(tree.size(), 3u);
  // Net1 ends with one report and its descriptor, and Net2's Weekly gets its folder; these two are
  // the repairs.
  EXPECT_EQ(tree.find(L"Net1")->second->classificationCount(), 1u);
  EXPECT_TRUE(exists(root / "types" / "Net1" / "Report1.cln"));
  EXPECT_TRUE(fs::is_directory(root / "types" / "Net2" / "Weekly"));
  EXPECT_EQ(tree.repairs().size(), 2u);
  // Net3's folder is kept on disk but not taken as a report.
  EXPECT_EQ(tree.find(L"Net3")->second->classificationCount(), 0u);
  EXPECT_TRUE(fs::is_directory(root / "types" / "Net3" / "Report1"));
  ASSERT_EQ(tree.problems().size(), 2u);
  // rfind at position 0 checks that each problem starts with the path of Net3's Report1 folder and
  // a colon.
  for (const std::wstring& problem : tree.problems())
    EXPECT_EQ(problem.rfind((root / "types" / "Net3" / "Report1").wstring() + L": ", 0), 0u) << toUtf8(problem);
}

// Three families are made and the tree is closed; each is then left as a cut create, rename or
// delete would leave it, with its intent record.
TEST_F(TreeRepairFixture, IntentRecordsOfCutOperationsAreCompletedOrUndoneAtOpening) {
  {
    FileSystemSimpleModelTree tree(typeFolder);
    tree.createModel(L"Half");
    tree.createModel(L"Moving");
    tree.createModel(L"Going");
  }
  const fs::path types = root / "types";
  // A creation cut after its folder and file: undone.
  writeFile(types / ".Half.intent", "[Intent]\noperation=create-family\nfamily=Half\n");
  // A rename cut between the folder and the file: completed.
  fs::rename(types / "Moving", types / "Moved");
  // The record names the target, so opening can finish by moving Moving.xml to Moved.xml.
  writeFile(types / ".Moving.intent", "[Intent]\noperation=rename-family\nfamily=Moving\nto=Moved\n");
  // A deletion cut after the family file went: completed.
  fs::remove(types / "Going.xml");
  writeFile(types / ".Going.intent", "[Intent]\noperation=delete-family\nfamily=Going\n");

  // Only Moved remains, since Half is undone and Going finished, with one repair each and no
  // problems.
  FileSystemSimpleModelTree tree(typeFolder);
  EXPECT_EQ(tree.size(), 1u);
  EXPECT_NE(tree.find(L"Moved"), tree.end());
  EXPECT_FALSE(exists(types / "Half"));
  EXPECT_FALSE(exists(types / "Half.xml"));
  EXPECT_FALSE(exists(types / "Going"));
  EXPECT_FALSE(exists(types / "Moving.xml"));
  EXPECT_EQ(tree.repairs().size(), 3u);
  EXPECT_TRUE(tree.problems().empty());
}

TEST_F(TreeRepairFixture, DeletesRemoveWhatInterruptedWorkLeft) {
  FileSystemSimpleModelTree tree(typeFolder);
  auto net = tree.createModel(L"Net1");
  const fs::path folder = root / "types" / "Net1";
  auto cluster = net->second->createCluster(nullptr, L"Other");
  const std::wstring guid = (*cluster)->clusterGUID();
  // A side file of the model document and of trained data: deleting the cluster takes them.
  writeFile(folder / ("cluster-" + fs::path(guid).string() + ".xml.0F0E0D0C-0B0A-0908-0706-050403020100"), "side");
  // Side files carry the name of the cluster document or the trained data plus a GUID suffix;
  // deleting the cluster takes them along.
  writeFile(folder / ("stats-" + fs::path(guid).string() + ".xmldata.0F0E0D0C-0B0A-0908-0706-050403020100"), "side");
  // A file of the user's named like one of them is none of the cluster's.
  writeFile(folder / ("cluster-" + fs::path(guid).string() + ".xml.bak"), "the user's");
  // After the delete, no file but the .bak names the GUID, and the report folder is empty.
  net->second->deleteCluster(cluster);
  EXPECT_TRUE(fs::is_empty(folder / "Report1"));
  for (const fs::directory_entry& entry : fs::directory_iterator(folder))
    if (entry.path().extension() != ".bak") {
      EXPECT_EQ(entry.path().string().find(fs::path(guid).string()), std::string::npos) << entry.path();
    }
  // The user's file keeps its contents. It is then removed by hand, so the folder holds only store
  // files for the family delete.
  EXPECT_EQ(readFile(folder / ("cluster-" + fs::path(guid).string() + ".xml.bak")), "the user's");
  fs::remove(folder / ("cluster-" + fs::path(guid).string() + ".xml.bak"));

  // What a crash leaves of other work: an orphan document, a temporary file, a report folder
  // without descriptor, a journal of a results database.
  writeFile(folder / "cluster-0F0E0D0C-0B0A-0908-0706-050403020100.xml", "<MiningModel/>");
  writeFile(folder / ".Report1.cln.Ab12Cd", "half");
  writeFile(folder / "Lost" / "cluster-0F0E0D0C-0B0A-0908-0706-050403020100.clu", "x");
  writeFile(folder / "Report1" / "cluster-0F0E0D0C-0B0A-0908-0706-050403020100.mdb-journal", "x");
  // Deleting the family also removes the crash leftovers; the types folder ends empty, with no
  // intent record.
  tree.deleteModel(tree.find(L"Net1"));
  EXPECT_TRUE(fs::is_empty(root / "types"));
}

// Credentials entries move with a renamed family, go when the source stops needing a password, and
// an entry that nothing names is dropped at the next opening.
TEST_F(TreeRepairFixture, PasswordsFollowTheirFamilyAndGoWhenNothingUsesThem) {
  const fs::path credentials = root / "config" / "orvane" / "credentials.ini";
  // Counts each [ in the file as one section.
  auto countEntries = [&] {
    const std::string text = readFile(credentials);
    std::size_t n = 0;
    for (std::size_t at = text.find('['); at != std::string::npos; at = text.find('[', at + 1)) ++n;
    return n;
  };
  {
    FileSystemSimpleModelTree tree(typeFolder);
    auto net = tree.createModel(L"Net1");
    net->second->configuration().saveDataSource(oracleSource(L"tiger"), true, true);
    net->second->configuration().saveDataSource(oracleSource(L"lion"), true, true);
    EXPECT_EQ(countEntries(), 1u);  // the replaced password went
    ASSERT_TRUE(tree.renameModel(net, L"Net2").renamed());
    // After the rename, the family still loads its latest password.
    EXPECT_EQ(loadedPassword(*tree.find(L"Net2")->second), L"lion");

    // A source that stops using a password drops it.
    DataSourceDescription text;
    text.variety = kSourceDatabase;
    auto csv = std::make_shared<CsvConnString>();
    csv->folder = root.wstring();
    text.connection = csv;
    text.tableOrView = L"t.csv";
    tree.find(L"Net2")->second->configuration().saveDataSource(text, true, true);
    // The CSV source takes no password, so saving it removed the entry.
    EXPECT_EQ(countEntries(), 0u);
    tree.find(L"Net2")->second->configuration().saveDataSource(oracleSource(L"puma"), true, true);
  }
  // An entry nothing names (a crash between the two saves of a password change) goes at the
  // next start.
  std::string text = readFile(credentials);
  // An extra section with a made-up GUID, whose owner is the canonical path of Net2's folder.
  writeFile(credentials, text + "[01234567-89AB-CDEF-0123-456789ABCDEF]\nowner=" +
                             (fs::canonical(root / "types") / "Net2").string() + "\npassword=41\n");
  FileSystemSimpleModelTree tree(typeFolder);
  // Opening dropped the unnamed entry, counted as one repair, and the family's own password still
  // loads.
  EXPECT_EQ(countEntries(), 1u);
  EXPECT_EQ(tree.repairs().size(), 1u);
  EXPECT_EQ(loadedPassword(*tree.find(L"Net2")->second), L"puma");
}

}  // namespace
}  // namespace orvane
