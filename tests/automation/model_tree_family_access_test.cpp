/*
 * Tests families stored on disk as a model tree, opened through the automation objects. The
 * fixture points the current user's models folder at a scratch root and builds an Access database
 * with six events. It then saves a family "Net1" from the web family's columns and settings,
 * creates three clusters over it with the events table as training source, and opens it by a
 * differently cased name through a model object. The tests check that leftovers of a cut save are
 * repaired only at a folder's first lookup, which rows each cluster's data source yields, and that
 * a classification target writes and removes a cluster database.
 */
#include "automation/model_tree_family_access.h"

#include <gtest/gtest.h>

#include "analysis/datasource/ado_connection_string.h"
#include "analysis/store/file_system_model_tree.h"
#include "analysis/store/xml_serializer.h"
#include "automation/classification_target.h"
#include "automation/model_object.h"
#include "platform/ado/catalog.h"
#include "tests/analysis/store/store_folder_fixture.h"
#include "tests/automation/automation_test_support.h"
#include "tests/automation/model_store_fixture.h"

namespace orvane {
namespace {

using testing::failureOf;
namespace fs = store_testing::fs;

// A family "Net1" on disk whose training source is a table of six events, with a cluster for
// host "alpha", one for port 25 and the miscellaneous cluster.
struct ModelTreeFamilies : store_testing::StoreFolderFixture {
  ModelTreeFamilies() {
    // The ModelsFolder value under the scope's key is set to the fixture's root, the folder the
    // model tree lookups resolve families under.
    Registry().root(RootKey::CurrentUser)
        .createKey(testing::ModelsFolderScope::kOrvaneKey)
        .setString(L"ModelsFolder", root.wstring());
    const std::wstring database = (root / "events.mdb").wstring();
    const std::wstring connectionString = L"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + database;
    // The empty Access database must exist before the connection can open it.
    ado::Catalog::create(connectionString);
    auto connection = makeCom<ado::Connection>();
    connection->open(connectionString);
    connection->execute(L"create table events (id int, host text, port int, bytes float)");
    // Ids 1 and 4 have host alpha, id 2 has port 25, and ids 3, 5 and 6 match neither cluster,
    // which is what the cluster test expects of each data source.
    connection->execute(
        L"insert into events values (1, 'alpha', 80, 1), (2, 'beta', 25, 2), (3, 'gamma', 443, 3), "
        L"(4, 'alpha', 443, 4), (5, 'delta', 80, 5), (6, 'beta', 80, 6)");

    {
      // Kept in its own block so the serializer is committed and destroyed before the tree reads
      // the folder.
      XmlSerializer document(typeFolder + L"/Net1.xml", true, true);
      document.saveModelColumns(testing::webFamily().columns);
      document.saveTrainingSettings(testing::webFamily().settings);
      document.saveSequenceSettings(SequenceSettings{});
      document.commit();
    }
    FileSystemSimpleModelTree tree(typeFolder);
    ModelFamily& family = *tree.find(L"Net1")->second;
    // A cluster description that matches rows whose given column holds the given value.
    auto cluster = [](const wchar_t* column, const Variant& value) {
      auto d = std::make_shared<SingleCluster>();
      d->values.emplace(column, value);
      return d;
    };
    alpha = (*family.createCluster(cluster(L"host", Variant(L"alpha")), L""))->clusterGUID();
    mail = (*family.createCluster(cluster(L"port", Variant(std::int32_t{25})), L""))->clusterGUID();
    // Created with no description and the name "Other"; the cluster test shows it receives every
    // row the other two clusters leave.
    misc = (*family.createCluster(nullptr, L"Other"))->clusterGUID();
    DataSourceDescription description;
    description.variety = 1;
    auto access = std::make_shared<MsAccessConnString>();
    access->filePath = database;
    description.connection = access;
    // The family's training source is the events table of the database above, described through an
    // Access connection.
    description.tableOrView = L"events";
    family.configuration().saveDataSource(description, true, false);
    family.configuration().saveTrainingDates(TimePeriod{}, L"");

    putProperty(*model, L"modelFolder", Variant(typeFolder));
    // The name differs in case from "Net1" on disk, so the model's lookup has to ignore case.
    putProperty(*model, L"name", Variant(L"nET1"));
  }

  // Reads every row of the model's data source for one cluster (null for the whole training
  // source) until atEof is non-zero, and sorts the ids as text so the order the source yields them
  // in does not matter.
  std::vector<std::wstring> ids(const Variant& clusterGuid) {
    ComPtr<Dispatch> ds = dispatchOf(callMethod(*model, L"getDataSource", {clusterGuid}));
    std::vector<std::wstring> out;
    while (callMethod(*ds, L"atEof") == Variant(std::int32_t{0})) {
      out.push_back(toText(callMethod(*ds, L"getValue", {Variant(L"id")})));
      callMethod(*ds, L"moveNext");
    }
    std::sort(out.begin(), out.end());
    return out;
  }

  std::wstring alpha, mail, misc;
  ComPtr<CModel> model = makeCom<CModel>();
};

// A script looks families up again and again: what a crash left is repaired at the first lookup
// of the folder in the process, as at a start, and later lookups only read.
TEST_F(ModelTreeFamilies, OnlyTheFirstLookupOfAFolderInTheProcessRepairs) {
  const fs::path folder = root / "other types";
  // A fresh folder whose first lookup has not happened yet in this process; the file named like an
  // interrupted save of Net2.xml stands for what a crash left.
  FileSystemSimpleModelTree(folder.wstring()).createModel(L"Net2");
  const fs::path cut = folder / ".Net2.xml.Ab3dE9";
  writeFile(cut, "a save a crash cut");
  ASSERT_NE(openModelTreeFamily(folder.wstring(), L"Net2"), nullptr);
  EXPECT_FALSE(fs::exists(cut));
  // Written again after the first lookup; the second lookup must leave it in place.
  writeFile(cut, "a save a crash cut");
  ASSERT_NE(openModelTreeFamily(folder.wstring(), L"Net2"), nullptr);
  EXPECT_TRUE(fs::exists(cut));
}

TEST_F(ModelTreeFamilies, ClustersSeeTheirOwnRowsAndTheMiscellaneousClusterTheRest) {
  EXPECT_EQ(model->modelColumns().size(), 3u);
  EXPECT_EQ(getProperty(*model, L"samplingPercentage"), Variant(0.25));
  EXPECT_EQ(ids(Variant::null()), (std::vector<std::wstring>{L"1", L"2", L"3", L"4", L"5", L"6"}));
  EXPECT_EQ(ids(Variant(alpha)), (std::vector<std::wstring>{L"1", L"4"}));
  EXPECT_EQ(ids(Variant(mail)), std::vector<std::wstring>{L"2"});
  EXPECT_EQ(ids(Variant(misc)), (std::vector<std::wstring>{L"3", L"5", L"6"}));
  // An unknown cluster GUID fails with E_FAIL, and so does renaming the model to a family that is
  // not in the folder.
  EXPECT_EQ(failureOf([&] { ids(Variant(L"{00000000-0000-0000-0000-000000000000}")); }), E_FAIL);
  EXPECT_EQ(failureOf([&] { putProperty(*model, L"name", Variant(L"Net2")); }), E_FAIL);
}

TEST_F(ModelTreeFamilies, ATargetWritesTheClusterDatabaseIntoTheTargetFolder) {
  auto target = makeCom<CClassificationTarget>();
  putProperty(*target, L"modelFolder", Variant(typeFolder));
  putProperty(*target, L"targetFolder", Variant(typeFolder));
  putProperty(*target, L"modelName", Variant(L"Net1"));
  putProperty(*target, L"clusterGUID", Variant(alpha));
  const Variant ds = callMethod(*model, L"getDataSource", {Variant(alpha)});
  callMethod(*target, L"setupSelfFor", {ds});
  // The alpha cluster holds ids 1 and 4, so the target's main table receives 2 rows.
  callMethod(*model, L"copyClassifiedData", {ds, testing::asObject(target), Variant(std::int32_t{-1})});
  auto rs = target->storeConnection()->execute(L"select count(*) as n from [" + target->store().mainTableName() + L"]");
  EXPECT_EQ(toInt32(rs->value(L"n")), 2);
  // Put in place when the target is released.
  callMethod(*target, L"clearUp", {Variant(std::int32_t{0})});
  // After clearUp with 0 the file cluster-<guid>.mdb is in the types folder; after clearUp with -1
  // it is gone.
  EXPECT_TRUE(store_testing::fs::exists(root / "types" / ("cluster-" + toUtf8(alpha) + ".mdb")));
  callMethod(*target, L"clearUp", {Variant(std::int32_t{-1})});
  EXPECT_FALSE(store_testing::fs::exists(root / "types" / ("cluster-" + toUtf8(alpha) + ".mdb")));
}

}  // namespace
}  // namespace orvane
