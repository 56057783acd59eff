// Files a user received, damaged or made to do harm, opened through the store: each is refused
// with a clear error or read without reaching what belongs to someone else, and nothing is lost.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "analysis/datasource/ado_connection_string.h"
#include "analysis/store/file_system_model_tree.h"
#include "analysis/store/xml_serializer.h"
#include "platform/ado/catalog.h"
#include "platform/ado/connection.h"
#include "platform/ado/xml_persistence.h"
#include "platform/xml/xml_document.h"
#include "platform/oleaut/com_error.h"
#include "store_folder_fixture.h"

namespace orvane {
namespace {

namespace fs = store_testing::fs;

// Adds the store's type folder under the fixture's scratch root, which every case below builds its
// files in.
struct HostileFixture : store_testing::StoreFolderFixture {
  fs::path types() const { return root / "types"; }
};

// One hostile file and the check that it is refused or confined; name also becomes the test's
// name.
struct HostileCase {
  const char* name;
  std::function<void(HostileFixture&)> check;
};

using store_testing::loadedPassword;

// Passes only if action throws Error and the message contains named; no throw adds a failure, and
// any other exception type escapes and fails the test.
template <class Error, class Action>
void expectRefusedNaming(Action action, const std::string& named) {
  try {
    action();
    ADD_FAILURE() << "not refused";
  } catch (const Error& e) {
    std::string text;
    // ComError carries a wide description, so it is printed through gtest to get narrow text for
    // the search.
    if constexpr (std::is_same_v<Error, ComError>)
      text = ::testing::PrintToString(e.description());
    else
      text = e.what();
    EXPECT_NE(text.find(named), std::string::npos) << text;
  }
}

// Each case sets up its files in a fresh fixture, so no case sees another's files.
const std::vector<HostileCase> kCases{
    {"AFamilyFileNamingAnotherFamilysCredentialKey",
     [](HostileFixture& f) {
       FileSystemSimpleModelTree tree(f.types().wstring());
       tree.createModel(L"Owner")->second->configuration().saveDataSource(store_testing::oracleSource(L"secret"),
                                                                          true, true);
       // The owner's saved family file holds the credentialId under which its password "secret"
       // was stored.
       const std::string owner = f.readFile(f.types() / "Owner.xml");
       const std::size_t at = owner.find("credentialId=\"");
       ASSERT_NE(at, std::string::npos);
       // 14 is the length of 'credentialId="', so the 36 characters after it are the owner's id,
       // copied into a family file the owner never wrote.
       f.writeFile(f.types() / "Thief.xml",
                   "<MiningModel><KnownDataSources><DataSource purpose=\"3\" variety=\"1\" providerType=\"2\" "
                   "server=\"s\" login=\"u\" credentialId=\"" + owner.substr(at + 14, 36) +
                       "\" tableOrView=\"t\"/></KnownDataSources></MiningModel>");
       FileSystemSimpleModelTree reopened(f.types().wstring());
       // The copied id yields no password, and deleting Thief must not remove the owner's stored
       // credential.
       EXPECT_EQ(loadedPassword(*reopened.find(L"Thief")->second), L"");
       reopened.deleteModel(reopened.find(L"Thief"));  // and its delete takes nothing of the owner's
       EXPECT_EQ(loadedPassword(*reopened.find(L"Owner")->second), L"secret");
     }},
    {"AModelDocumentClaimingPrecedentsLargerThanItHolds",
     [](HostileFixture& f) {
       // Without the check, these 200 bytes had the loader allocate and zero 1 GiB.
       f.writeFile(f.root / "cluster.xml",
                   "<MiningModel><Precedents><Precedent colNum=\"16384\" length=\"16384\" Values=\"1 2\" "
                   "membership=\"1\" includeInTraining=\"0\" creationTime=\"0\"/></Precedents></MiningModel>");
       XmlSerializer document((f.root / "cluster.xml").wstring(), false, false);
       PrecedentSet loaded;
       // The length claimed (16384) exceeds the two values given, so the load is refused with an
       // error naming 'Values'.
       expectRefusedNaming<std::runtime_error>([&] { document.loadPrecedents(loaded); }, "more than its 'Values' holds");
       // The failed load leaves the set empty, with nothing half-filled.
       EXPECT_TRUE(loaded.empty());
     }},
    {"ARecordsetFileDescribingOneAttributeTwice",
     [](HostileFixture&) {
       // The schema declares the attribute 'port' twice; the parse must be refused with an error
       // naming it.
       const std::string twice =
           "<xml xmlns:s='uuid:BDC6E3F0-6DA3-11d1-A2A3-00AA00C14882' "
           "xmlns:dt='uuid:C2F41010-65B3-11d1-A29F-00AA00C14882' xmlns:rs='urn:schemas-microsoft-com:rowset' "
           "xmlns:z='#RowsetSchema'><s:Schema id='RowsetSchema'><s:ElementType name='row'>"
           "<s:AttributeType name='port'><s:datatype dt:type='int'/></s:AttributeType>"
           "<s:AttributeType name='port'><s:datatype dt:type='int'/></s:AttributeType>"
           "</s:ElementType></s:Schema><rs:data><z:row port='80'/></rs:data></xml>";
       expectRefusedNaming<ComError>([&] { ado::parseRecordsetXml(twice, L"trained.xmldata"); }, "port");
     }},
    {"AFilterOnAColumnTheSqliteFileDoesNotHave",
     [](HostileFixture& f) {
       // The table has only the column src, so a filter on dst must fail with an error naming dst.
       const std::wstring jet = L"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + (f.root / "events.mdb").wstring();
       ado::Catalog::create(jet);
       auto connection = makeCom<ado::Connection>();
       connection->open(jet);
       connection->execute(L"create table Events (src varchar(20))");
       connection->execute(L"insert into Events values ('10.0.0.1')");
       expectRefusedNaming<ComError>([&] { connection->execute(L"select * from Events where [dst] <> 'x'"); }, "dst");
     }},
    {"AFamilyFolderThatIsALinkToAnotherFolder",
     [](HostileFixture& f) {
       FileSystemSimpleModelTree tree(f.types().wstring());
       tree.createModel(L"Linked");
       f.writeFile(f.root / "elsewhere" / "list.csv", "mine");
       fs::remove_all(f.types() / "Linked");
       // The family folder is swapped for a directory link to a folder holding a user's file.
       fs::create_directory_symlink(f.root / "elsewhere", f.types() / "Linked");
       // A link is never followed: only it goes, and the user's file there stays.
       tree.deleteModel(tree.find(L"Linked"));
       // symlink_status checks the link itself, since exists on the plain path would follow it.
       EXPECT_FALSE(fs::exists(fs::symlink_status(f.types() / "Linked")));
       EXPECT_FALSE(fs::exists(f.types() / "Linked.xml"));
       EXPECT_EQ(f.readFile(f.root / "elsewhere" / "list.csv"), "mine");
     }},
    {"ALinkInsideAFamilyFolder",
     [](HostileFixture& f) {
       FileSystemSimpleModelTree tree(f.types().wstring());
       auto family = tree.createModel(L"Inner");
       f.writeFile(f.root / "elsewhere" / "list.csv", "mine");
       // A file link inside the family folder, pointing at a user's file outside the store.
       fs::create_symlink(f.root / "elsewhere" / "list.csv", f.types() / "Inner" / "publicSevicePorts.csv");
       // The deletion refuses as a whole, naming the link; the family file and the linked file
       // both stay.
       expectRefusedNaming<std::runtime_error>([&] { tree.deleteModel(family); }, "publicSevicePorts.csv");
       EXPECT_TRUE(fs::exists(f.types() / "Inner.xml"));
       EXPECT_TRUE(fs::exists(f.root / "elsewhere" / "list.csv"));
     }},
    {"AnIntentRecordNamingAPathOutsideTheFolder",
     [](HostileFixture& f) {
       f.writeFile(f.root / "x" / "keep.txt", "mine");
       // The record names a family "../x" that escapes the type folder.
       f.writeFile(f.types() / ".Evil.intent", "[Intent]\noperation=delete-family\nfamily=../x\n");
       FileSystemSimpleModelTree tree(f.types().wstring());
       // Opening the tree reports the record as its single problem, naming it, and touches nothing
       // in x.
       ASSERT_EQ(tree.problems().size(), 1u);
       EXPECT_NE(tree.problems().front().find(L".Evil.intent"), std::wstring::npos);
       EXPECT_TRUE(fs::exists(f.root / "x" / "keep.txt"));
     }},
    {"ADeletionFolderThatIsALinkToAFolderItsRecordDoesNotName",
     [](HostileFixture& f) {
       // Files of the store's shapes, which a deletion would remove from a folder it took out.
       const fs::path elsewhere = f.root / "elsewhere";
       f.writeFile(elsewhere / "cluster-0F0E0D0C-0B0A-0908-0706-050403020100.clu", "<ClusterDescriptor/>");
       // The id lacks its last digit; each record's index supplies it, e.g. Net1 (index 0) gets
       // ".Net1.0F0E0D0C-0B0A-0908-0706-050403020100".
       const std::string guid = ".0F0E0D0C-0B0A-0908-0706-05040302010";
       const struct {
         const char* family;
         std::string linkedFolder;
       } records[] = {{"Net1", ""}, {"Net2", "linked-folder=1:2\n"}, {"Net3", "linked-folder=../elsewhere\n"}};
       for (const auto& r : records) {
         // &r - records gives 0, 1, 2 for Net1, Net2, Net3.
         const std::string stem = std::string(".") + r.family + guid + std::to_string(&r - records);
         f.writeFile(f.types() / (stem + ".intent"),
                     std::string("[Intent]\noperation=delete-family\nfamily=") + r.family + "\n" + r.linkedFolder);
         // Every record's .deleted entry is a link to the same folder holding the .clu file.
         fs::create_directory_symlink(elsewhere, f.types() / (stem + ".deleted"));
       }
       FileSystemSimpleModelTree tree(f.types().wstring());
       // Only the links went, and the record whose linked folder is no folder's identity is damaged.
       ASSERT_EQ(tree.problems().size(), 1u);
       EXPECT_NE(tree.problems().front().find(L"names its linked folder in another form"), std::wstring::npos);
       // Two records are repaired and one is reported; the .clu file survives, Net1's link is gone
       // and Net3's link is kept.
       EXPECT_EQ(tree.repairs().size(), 2u);
       EXPECT_TRUE(fs::exists(elsewhere / "cluster-0F0E0D0C-0B0A-0908-0706-050403020100.clu"));
       EXPECT_FALSE(fs::exists(f.types() / (".Net1" + guid + "0.deleted")));
       EXPECT_TRUE(fs::is_symlink(f.types() / (".Net3" + guid + "2.deleted")));
     }},
    {"AFamilyFileWhoseDocumentIsAComponent",
     [](HostileFixture& f) {
       // A document whose root is component and which carries a script instead of a MiningModel.
       const std::string text = "<component><CustomSchemas><CustomSchema progId=\"Comp.xml\"/></CustomSchemas>"
                                "<script>throw 1;</script></component>";
       f.writeFile(f.types() / "Comp.xml", text);
       FileSystemSimpleModelTree tree(f.types().wstring());
       // The tree skips the family and lists it as damaged, with a reason naming the root element,
       // and leaves the file as it was.
       EXPECT_EQ(tree.find(L"Comp"), tree.end());
       ASSERT_EQ(tree.damagedFamilies().size(), 1u);
       EXPECT_NE(tree.damagedFamilies()[0].reason.find(L"<component>"), std::wstring::npos);
       EXPECT_EQ(f.readFile(f.types() / "Comp.xml"), text);
       // Opening the file directly fails with an xml_load_error that names its path.
       expectRefusedNaming<xml_load_error>([&] { XmlSerializer((f.types() / "Comp.xml").wstring(), false, false); },
                                           (f.types() / "Comp.xml").string());
     }},
    {"AFamilyNamingItselfOrAnotherDataFileAsItsComponent",
     [](HostileFixture& f) {
       // The family lists itself, a CSV data file of its own folder and a .wsc file as schemas.
       f.writeFile(f.types() / "Self.xml",
                   "<MiningModel><CustomSchemas><CustomSchema progId=\"Self.xml\"/><CustomSchema progId=\"Self/list.csv\"/>"
                   "<CustomSchema progId=\"Self/x.wsc\"/></CustomSchemas></MiningModel>");
       f.writeFile(f.types() / "Self" / "list.csv", "<component/>");
       f.writeFile(f.types() / "Self" / "x.wsc", "<component/>");
       XmlSerializer family((f.types() / "Self.xml").wstring(), false, false);
       CustomSchemaMap schemas;
       family.loadCustomSchemas(f.types().wstring(), schemas);
       // Only the .wsc file loads, keyed as "script:" plus its full path; the other two are
       // reported as skipped, in document order.
       ASSERT_EQ(schemas.size(), 1u);
       EXPECT_EQ(schemas.begin()->first, L"script:" + (f.types() / "Self" / "x.wsc").wstring());
       EXPECT_EQ(family.skippedSchemas(), (std::vector<std::wstring>{L"Self.xml", L"Self/list.csv"}));
     }},
};

// Each instance gets a fresh fixture and one case from kCases through GetParam.
class HostileInput : public HostileFixture, public ::testing::WithParamInterface<HostileCase> {};

TEST_P(HostileInput, IsRefusedOrConfinedAndLosesNothing) { GetParam().check(*this); }

// The name generator uses each case's name, so every name must be a valid gtest name: letters,
// digits and underscores only.
INSTANTIATE_TEST_SUITE_P(Files, HostileInput, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<HostileCase>& info) { return info.param.name; });

}  // namespace
}  // namespace orvane
