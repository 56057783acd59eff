/*
 * Tests for FileSystemModelFamily, which keeps a family as a family file, Net1.xml, beside a
 * folder of the same name. That folder holds a .clu descriptor for each cluster and, for each
 * report, a .cln descriptor and a folder; every report folder holds a .clu marker for each
 * cluster. Each test opens the family from the fixture's empty file, acts through its methods, and
 * checks both the objects in memory and the files on disk. Many reopen the family to show that the
 * files alone rebuild the same state. Failure cases move or replace files behind the family's
 * back, then check that a refused operation leaves memory and disk unchanged.
 */
#include "analysis/store/file_system_model_family.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <optional>
#include <stdexcept>

#include "analysis/store/classified_events_in_jet_db.h"
#include "analysis/store/unfinished_results.h"
#include "analysis/store/xml_serializer.h"
#include "platform/xml/xml_document.h"
#include "platform/xml/xml_element.h"
#include "store_folder_fixture.h"

namespace orvane {
namespace {

namespace fs = store_testing::fs;
using store_testing::fs::exists;
using store_testing::clusterDefinition;
using store_testing::StoreFolderFixture;

// Starts from the family file alone; the Net1 folder is left for the family to create on first
// opening.
struct FamilyFixture : StoreFolderFixture {
  FamilyFixture() {
    // Committing a fresh XmlSerializer leaves Net1.xml holding an empty family document before any
    // test runs.
    XmlSerializer(familyFile(), true, true).commit();
  }
  std::wstring familyFile() const { return typeFolder + L"/Net1.xml"; }
  store_testing::fs::path familyFolder() const { return root / "types" / "Net1"; }
  std::wstring file(const std::wstring& name) const { return (familyFolder() / name).wstring(); }
};

// A first opening makes the family folder and a first report, Report1, with its descriptor and
// folder, while the family still has no clusters.
TEST_F(FamilyFixture, OpeningAFamilyWithoutFolderCreatesItAndTheFirstReport) {
  FileSystemModelFamily family(familyFile());
  EXPECT_TRUE(family.isEmpty());
  ASSERT_EQ(family.classificationCount(), 1u);
  EXPECT_EQ(family.classificationsBegin()->first, L"Report1");
  EXPECT_TRUE(exists(familyFolder() / "Report1.cln"));
  EXPECT_TRUE(store_testing::fs::is_directory(familyFolder() / "Report1"));
  EXPECT_EQ(family.folderPath(), familyFolder().wstring());
  EXPECT_EQ(family.parentFolder(), typeFolder);
}

TEST_F(FamilyFixture, ClustersAndReportsLiveThroughReopening) {
  std::wstring tcpGuid, miscGuid;
  {
    FileSystemModelFamily family(familyFile());
    auto weekly = family.createClassification(L"Weekly");
    // The two conditions come back in the display name sorted by field name and joined with a
    // semicolon, port=80;proto=tcp, not in the order given.
    const auto tcp = family.createCluster(clusterDefinition({{L"proto", Variant(L"tcp")}, {L"port", Variant(80)}}), L"");
    // A null definition makes the misc cluster, shown under the name passed.
    const auto misc = family.createCluster(nullptr, L"Other");
    tcpGuid = (*tcp)->clusterGUID();
    miscGuid = (*misc)->clusterGUID();
    // 36 characters is the hyphenated text form of a GUID, which appears in every file name of the
    // cluster.
    EXPECT_EQ(tcpGuid.size(), 36u);
    EXPECT_EQ((*tcp)->displayName(), L"port=80;proto=tcp");
    // Every report covers every cluster, whether it came before or after the report.
    for (const wchar_t* report : {L"Report1", L"Weekly"})
      for (const std::wstring& guid : {tcpGuid, miscGuid})
        EXPECT_TRUE(exists(familyFolder() / report / (L"cluster-" + guid + L".clu"))) << report;
    EXPECT_EQ(weekly->second->folderPath(), file(L"Weekly"));
  }
  // Reopened from disk alone, so the .clu descriptors must carry the field values, their types and
  // the misc flag.
  FileSystemModelFamily reopened(familyFile());
  EXPECT_TRUE(reopened.problems().empty());
  ASSERT_EQ(reopened.modelCount(), 2u);
  // The field cluster comes first and the misc cluster last, as the prev(modelsEnd()) check shows.
  const ConcreteModelPtr first = *reopened.modelsBegin();
  EXPECT_EQ(first->clusterGUID(), tcpGuid);
  // port comes back as an i4 and proto as a string, so each value keeps its type through the
  // descriptor.
  EXPECT_EQ(first->singleCluster()->values.at(L"port").i4(), 80);
  EXPECT_EQ(first->singleCluster()->values.at(L"proto").bstr(), L"tcp");
  EXPECT_TRUE(reopened.hasMiscCluster());
  EXPECT_EQ((*std::prev(reopened.modelsEnd()))->displayName(), L"Other");
  EXPECT_EQ(reopened.classificationCount(), 2u);
  // Report names are looked up without regard to case.
  EXPECT_NE(reopened.findClassification(L"WEEKLY"), reopened.classificationsEnd());

  // The misc cluster's descriptor stores the flag as the text True and its name in a separate
  // attribute.
  XmlDocument descriptor(file(L"cluster-" + miscGuid + L".clu"), false, false, L"");
  EXPECT_EQ(XmlElement(descriptor.documentElement()).attribute(L"miscModel").getString(), L"True");
  EXPECT_EQ(XmlElement(descriptor.documentElement()).attribute(L"miscName").getString(), L"Other");
}

// Asking again for an equal cluster returns the existing entry and writes nothing; the folder's
// entry count after the first cluster is the yardstick.
TEST_F(FamilyFixture, CreatingAnEquivalentClusterWritesNothing) {
  FileSystemModelFamily family(familyFile());
  const auto tcp = family.createCluster(clusterDefinition({{L"proto", Variant(L"tcp")}}), L"");
  const auto count = std::distance(store_testing::fs::directory_iterator(familyFolder()), {});
  // TCP matches tcp, so string values compare without regard to case.
  const auto again = family.createCluster(clusterDefinition({{L"proto", Variant(L"TCP")}}), L"");
  EXPECT_EQ(*again, *tcp);
  family.createCluster(nullptr, L"Other");
  // A family has a single misc cluster: a second request returns it under its first name, Other,
  // and Rest is ignored.
  const auto misc2 = family.createCluster(nullptr, L"Rest");
  EXPECT_EQ((*misc2)->displayName(), L"Other");
  EXPECT_EQ(family.modelCount(), 2u);
  // Only the misc cluster added entries, two of them, while the repeated tcp request added none.
  EXPECT_EQ(std::distance(store_testing::fs::directory_iterator(familyFolder()), {}), count + 2);
}

TEST_F(FamilyFixture, TheClusterOfAnUnsplitFamilyIsNamedAfterTheFamily) {
  {
    FileSystemModelFamily family(familyFile());
    // An empty SingleCluster stands for the whole family unsplit, and its display name is the
    // family's.
    const auto whole = family.createCluster(std::make_shared<SingleCluster>(), L"");
    EXPECT_EQ((*whole)->displayName(), L"Net1");
  }
  FileSystemModelFamily reopened(familyFile());
  ASSERT_EQ(reopened.modelCount(), 1u);
  const ConcreteModel& whole = **reopened.modelsBegin();
  EXPECT_EQ(whole.displayName(), L"Net1");
  // M_Net1 is built from the family name, so a cluster with no fields still gets a usable results
  // table.
  EXPECT_EQ(clusterMainTableName(whole), L"M_Net1") << "its results can be stored";
}

TEST_F(FamilyFixture, ARenamedUnsplitFamilysClusterTakesTheNameTheNextStartGivesIt) {
  std::wstring inSession;
  {
    FileSystemModelFamily family(familyFile());
    const auto whole = family.createCluster(std::make_shared<SingleCluster>(), L"");
    // Files are moved on disk first; rename() then makes the open family follow them.
    store_testing::fs::rename(familyFolder(), root / "types" / "Edge");
    store_testing::fs::rename(root / "types" / "Net1.xml", root / "types" / "Edge.xml");
    family.rename(L"Edge");
    EXPECT_EQ((*whole)->displayName(), L"Edge");
    inSession = clusterMainTableName(**whole);
  }
  FileSystemModelFamily reopened(typeFolder + L"/Edge.xml");
  ASSERT_EQ(reopened.modelCount(), 1u);
  // inSession was read after the rename, so a fresh opening of Edge.xml must compute that same
  // table name.
  EXPECT_EQ(clusterMainTableName(**reopened.modelsBegin()), inSession)
      << "results written before a restart are found under the same table after it";
}

// Both clusters get the same set of side files. Deleting one must remove every file that names its
// GUID and none of the other's.
TEST_F(FamilyFixture, DeletingAClusterRemovesOnlyItsOwnFiles) {
  FileSystemModelFamily family(familyFile());
  const auto a = family.createCluster(clusterDefinition({{L"proto", Variant(L"tcp")}}), L"");
  const auto b = family.createCluster(clusterDefinition({{L"proto", Variant(L"udp")}}), L"");
  const std::wstring ga = (*a)->clusterGUID(), gb = (*b)->clusterGUID();
  for (const std::wstring& g : {ga, gb}) {
    // Results database and its lock file in the report folder, outcome files in the report and in
    // the family folder, and sequence data, all named by GUID.
    writeFile(familyFolder() / "Report1" / (L"cluster-" + g + L".mdb"), "db");
    writeFile(familyFolder() / "Report1" / (L"cluster-" + g + L".ldb"), "lock");
    writeFile(familyFolder() / "Report1" / (L"cluster-" + g + L".outcome"), "last Analyze");
    writeFile(familyFolder() / (L"sequence-" + g + L".xmldata"), "data");
    writeFile(familyFolder() / (L"cluster-" + g + L".outcome"), "last training");
  }
  family.deleteCluster(a);
  EXPECT_EQ(family.modelCount(), 1u);
  for (const wchar_t* gone : {L".clu", L".xml", L".outcome"})
    EXPECT_FALSE(exists(familyFolder() / (L"cluster-" + ga + gone))) << gone;
  EXPECT_FALSE(exists(familyFolder() / (L"sequence-" + ga + L".xmldata")));
  for (const wchar_t* gone : {L".clu", L".mdb", L".ldb", L".outcome"})
    EXPECT_FALSE(exists(familyFolder() / "Report1" / (L"cluster-" + ga + gone))) << gone;
  // The other cluster keeps everything.
  for (const wchar_t* kept : {L".clu", L".mdb", L".ldb", L".outcome"})
    EXPECT_TRUE(exists(familyFolder() / "Report1" / (L"cluster-" + gb + kept))) << kept;
  EXPECT_TRUE(exists(familyFolder() / (L"sequence-" + gb + L".xmldata")));
  for (const wchar_t* kept : {L".clu", L".outcome"}) EXPECT_TRUE(exists(familyFolder() / (L"cluster-" + gb + kept)));
}

TEST_F(FamilyFixture, DeletingAReportRemovesLeftoverMarkersOfClustersDeletedBefore) {
  FileSystemModelFamily family(familyFile());
  // A marker and database for a GUID no cluster has, as an earlier cluster delete might leave;
  // deleting the report must remove them too.
  writeFile(familyFolder() / "Report1" / "cluster-0A0A0A0A-0000-0000-0000-000000000000.clu", "<x/>");
  writeFile(familyFolder() / "Report1" / "cluster-0A0A0A0A-0000-0000-0000-000000000000.mdb", "db");
  // Deleting the only report leaves the family with none; its folder and descriptor both go.
  family.deleteClassification(family.classificationsBegin());
  EXPECT_TRUE(family.hasNoClassifications());
  EXPECT_FALSE(exists(familyFolder() / "Report1"));
  EXPECT_FALSE(exists(familyFolder() / "Report1.cln"));
}

TEST_F(FamilyFixture, AReportFolderHoldingForeignFilesStaysWholeInMemoryAndOnDisk) {
  FileSystemModelFamily family(familyFile());
  writeFile(familyFolder() / "Report1" / "notes.txt", "mine");
  // A file the store did not write makes the delete throw; the report stays in the list, and its
  // descriptor and the file stay on disk.
  EXPECT_THROW(family.deleteClassification(family.classificationsBegin()), std::runtime_error);
  EXPECT_EQ(family.classificationCount(), 1u);
  EXPECT_TRUE(exists(familyFolder() / "Report1.cln"));
  EXPECT_TRUE(exists(familyFolder() / "Report1" / "notes.txt"));
}

TEST_F(FamilyFixture, AReportWhoseClassificationIsStillBuildingItsResultsIsNotDeleted) {
  FileSystemModelFamily family(familyFile());
  const fs::path database = familyFolder() / "Report1" / "cluster-0A0A0A0A-0000-0000-0000-000000000000.mdb";
  // Held in an optional so the run can be ended partway through with reset().
  std::optional<UnfinishedResults> building;
  building.emplace(fromUtf8(database.string()));
  try {
    // While the UnfinishedResults object lives, its marker at unfinishedResultsPath blocks the
    // delete, and the message says the report is writing its results.
    family.deleteClassification(family.classificationsBegin());
    ADD_FAILURE() << "the delete went through";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("is writing its results"), std::string::npos) << e.what();
  }
  EXPECT_EQ(family.classificationCount(), 1u);
  EXPECT_TRUE(exists(familyFolder() / "Report1.cln"));
  EXPECT_TRUE(exists(fs::path(unfinishedResultsPath(fromUtf8(database.string())))));
  // What a cut run left is no run's: it goes with the report.
  building.reset();
  // With the object gone, a marker file left behind no longer blocks the delete and is removed
  // with the report.
  writeFile(fs::path(unfinishedResultsPath(fromUtf8(database.string()))), "half");
  family.deleteClassification(family.classificationsBegin());
  EXPECT_FALSE(exists(familyFolder() / "Report1"));
}

TEST_F(FamilyFixture, ReportNamesMustBeValidAndFreeInMemoryAndOnDisk) {
  FileSystemModelFamily family(familyFile());
  // Each is refused: empty, separators of both kinds, dot names, a double dot inside, a tab and a
  // leading blank.
  for (const wchar_t* bad : {L"", L"a/b", L"a\\b", L"..", L"x..y", L".", L"tab\there", L" lead"})
    EXPECT_THROW(family.createClassification(bad), std::runtime_error) << bad;
  // Taken in memory under a different case.
  EXPECT_THROW(family.createClassification(L"REPORT1"), std::runtime_error);
  store_testing::fs::create_directories(familyFolder() / "Daily");  // on disk only
  // A folder made on disk only also takes the name, again regardless of case.
  EXPECT_THROW(family.createClassification(L"daily"), std::runtime_error);
  // Report1 exists, so numbering from 1 gives Report2; the refused names above added no report.
  EXPECT_EQ(family.uniqueClassificationName(L"Report"), L"Report2");
  EXPECT_EQ(family.classificationCount(), 1u);
}

TEST_F(FamilyFixture, RenamingAReportMovesItsFolderAndDescriptor) {
  FileSystemModelFamily family(familyFile());
  family.createCluster(clusterDefinition({{L"proto", Variant(L"tcp")}}), L"");
  auto weekly = family.createClassification(L"Weekly");
  // An empty name or one taken in another case returns false, while an invalid name throws.
  EXPECT_FALSE(family.renameClassification(weekly, L""));
  EXPECT_FALSE(family.renameClassification(weekly, L"report1"));
  EXPECT_THROW(family.renameClassification(weekly, L"a/b"), std::runtime_error);
  ASSERT_TRUE(family.renameClassification(weekly, L"Monthly"));
  EXPECT_TRUE(exists(familyFolder() / "Monthly.cln"));
  EXPECT_FALSE(exists(familyFolder() / "Weekly.cln"));
  // The single entry is the tcp cluster's marker, moved with the folder.
  EXPECT_EQ(std::distance(store_testing::fs::directory_iterator(familyFolder() / "Monthly"), {}), 1);
  EXPECT_NE(family.findClassification(L"Monthly"), family.classificationsEnd());
  // The open report follows its new name: its results and markers go to the moved folder.
  EXPECT_EQ(store_testing::fs::path(family.findClassification(L"Monthly")->second->folderPath()),
            familyFolder() / "Monthly");

  // A descriptor gone behind the store's back: the folder is moved back, nothing changes, and
  // the answer says which could not move and why.
  auto monthly = family.findClassification(L"Monthly");
  // Removing the descriptor makes the rename fail after the folder has moved.
  store_testing::fs::remove(familyFolder() / "Monthly.cln");
  try {
    family.renameClassification(monthly, L"Yearly");
    ADD_FAILURE() << "a rename that moved nothing answered without a reason";
  } catch (const std::runtime_error& e) {
    // The message names the descriptor, the system's reason and that nothing was renamed.
    EXPECT_NE(std::string(e.what()).find("Monthly.cln' cannot be moved (No such file or directory); nothing was renamed"),
              std::string::npos)
        << e.what();
  }
  // The folder is back under the old name and the report object still carries it.
  EXPECT_TRUE(exists(familyFolder() / "Monthly"));
  EXPECT_FALSE(exists(familyFolder() / "Yearly"));
  EXPECT_EQ(monthly->second->name(), L"Monthly");
}

// One truncated descriptor and one without a miscModel attribute: the family opens with its valid
// cluster and records one problem per bad file.
TEST_F(FamilyFixture, OneUnreadableClusterDescriptorIsReportedAndSkipped) {
  {
    FileSystemModelFamily family(familyFile());
    family.createCluster(clusterDefinition({{L"proto", Variant(L"tcp")}}), L"");
  }
  writeFile(familyFolder() / "cluster-11111111-1111-1111-1111-111111111111.clu", "<ClusterDescriptor");
  writeFile(familyFolder() / "cluster-22222222-2222-2222-2222-222222222222.clu", "<ClusterDescriptor/>");
  FileSystemModelFamily family(familyFile());
  EXPECT_EQ(family.modelCount(), 1u);
  ASSERT_EQ(family.problems().size(), 2u);
  // The second problem belongs to the well-formed descriptor and names the attribute it lacks.
  EXPECT_NE(family.problems()[1].find(L"miscModel"), std::wstring::npos);
}

TEST_F(FamilyFixture, ARenamedFamilyWorksOnItsNewFiles) {
  FileSystemModelFamily family(familyFile());
  const auto misc = family.createCluster(nullptr, L"Other");
  const auto tcp = family.createCluster(clusterDefinition({{L"proto", Variant(L"tcp")}}), L"");
  const auto weekly = family.createClassification(L"Weekly");
  store_testing::fs::rename(familyFolder(), root / "types" / "Net2");
  store_testing::fs::rename(root / "types" / "Net1.xml", root / "types" / "Net2.xml");
  family.rename(L"Net2");
  EXPECT_EQ(family.familyFile(), typeFolder + L"/Net2.xml");
  EXPECT_EQ((*misc)->displayName(), L"Other");
  // isTrained() reads the cluster document, which now exists only under Net2.
  EXPECT_FALSE((*tcp)->isTrained());  // reads the cluster document in the new folder
  EXPECT_EQ(store_testing::fs::path(weekly->second->folderPath()), root / "types" / "Net2" / "Weekly");
  // The configuration shares the family's serializer, so its save lands in Net2.xml.
  EXPECT_EQ(family.configuration().document(), family.familySerializer());
  TrafficTypeConfig traffic;
  traffic.type = TrafficTypeConfig::kOutbound;
  family.configuration().saveTrafficTypeConfig(traffic);
  EXPECT_NE(readFile(root / "types" / "Net2.xml").find("TrafficTypeConfig"), std::string::npos);
}

TEST_F(FamilyFixture, TheTypeNameFlagComesFromTheFamilyFile) {
  EXPECT_FALSE(FileSystemModelFamily(familyFile()).hasTypeName());
  // The flag comes from the typeName attribute on the root element of the family file.
  writeFile(root / "types" / "Typed.xml", "<MiningModel typeName=\"Firewall Traffic\"/>");
  EXPECT_TRUE(FileSystemModelFamily(typeFolder + L"/Typed.xml").hasTypeName());
}

TEST_F(FamilyFixture, AClusterThatCannotBeWrittenLeavesNoFileAndNoModel) {
  FileSystemModelFamily family(familyFile());
  family.createCluster(clusterDefinition({{L"proto", Variant(L"udp")}}), L"");
  // The family folder replaced by a file: every write into it fails, whoever runs the test.
  store_testing::fs::rename(familyFolder(), root / "moved");
  // Writes are blocked by a plain file where the folder belongs, not by permissions, so the
  // failure does not depend on the user.
  writeFile(familyFolder(), "not a folder");
  // Both creates fail, and neither adds to memory.
  EXPECT_THROW(family.createCluster(clusterDefinition({{L"proto", Variant(L"tcp")}}), L""), std::runtime_error);
  EXPECT_THROW(family.createClassification(L"Weekly"), std::runtime_error);
  EXPECT_EQ(family.modelCount(), 1u);
  EXPECT_EQ(family.classificationCount(), 1u);
  store_testing::fs::remove(familyFolder());
  store_testing::fs::rename(root / "moved", familyFolder());
  // With the folder put back, it holds only what was there before: the udp cluster's two files,
  // and Report1 with its descriptor.
  EXPECT_EQ(std::distance(store_testing::fs::directory_iterator(familyFolder()), {}), 4);  // 2 cluster files, report
}

TEST_F(FamilyFixture, AReadOnlyFamilyFolderRefusesNewClustersAndKeepsMemoryAsDisk) {
  // Permission bits do not stop the superuser from writing, and this test needs the write to fail.
  if (::geteuid() == 0) GTEST_SKIP() << "permissions do not bind the superuser";
  FileSystemModelFamily family(familyFile());
  store_testing::fs::permissions(familyFolder(), store_testing::fs::perms::owner_write,
                                 store_testing::fs::perm_options::remove);
  EXPECT_THROW(family.createCluster(clusterDefinition({{L"proto", Variant(L"tcp")}}), L""), std::runtime_error);
  EXPECT_TRUE(family.isEmpty());
  store_testing::fs::permissions(familyFolder(), store_testing::fs::perms::owner_write,
                                 store_testing::fs::perm_options::add);
  // A fresh opening with write access restored finds no cluster, so the refused create left no
  // descriptor.
  EXPECT_EQ(FileSystemModelFamily(familyFile()).modelCount(), 0u);
}

}  // namespace
}  // namespace orvane
