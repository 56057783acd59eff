/*
 * Tests the model object (CModel) together with a CClassificationTarget over a FakeModelStore.
 * They cover refused folders, family lookup by name, sampling percentages, per-cluster data
 * sources, tokenizing rows against dictionary tables, copying classified rows into a target's
 * store, and saving and loading trained cluster data as .xmldata files. Each ModelObject test
 * starts with the web family in the store and a model already pointed at the models folder and
 * named after that family. TrainedClusterData adds helpers that build a one-row ADO recordset and
 * read one back through the model's save, load and has methods.
 */
#include "automation/model_object.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "automation/classification_target.h"
#include "automation/data_source_object.h"
#include "automation/dictionary_tables.h"
#include "platform/ado/catalog.h"
#include "platform/oleaut/safe_array_vector.h"
#include "platform/script/ado_objects.h"
#include "tests/automation/automation_test_support.h"
#include "tests/automation/inline_component.h"
#include "tests/automation/model_store_fixture.h"

namespace orvane {
namespace {

using testing::asObject;
using testing::failureOf;
using testing::kFirstCluster;
using testing::kSecondCluster;
using testing::RecordedReports;
namespace fs = std::filesystem;

// Each test gets a fresh FakeModelStore and a fresh CModel. SetUp leaves the model named and
// foldered, so a failed put later in a test can be checked against these values.
class ModelObject : public ::testing::Test {
 protected:
  // The family must be in the store before the name is put: a name with no family behind it fails
  // with E_FAIL, as "Mail" does below.
  void SetUp() override {
    store.families.push_back(testing::webFamily());
    putProperty(*model, L"modelFolder", Variant(store.modelFolder()));
    putProperty(*model, L"name", Variant(L"WEB"));
  }

  // Walks a DataSource only through its automation methods, reading the id column as text until
  // atEof returns nonzero. The walk consumes the source, leaving it at its end.
  std::vector<std::wstring> ids(const Variant& source) {
    ComPtr<Dispatch> ds = dispatchOf(source);
    std::vector<std::wstring> out;
    while (callMethod(*ds, L"atEof") == Variant(std::int32_t{0})) {
      out.push_back(toText(callMethod(*ds, L"getValue", {Variant(L"id")})));
      callMethod(*ds, L"moveNext");
    }
    return out;
  }

  // A target over the first cluster, its store in the models folder.
  ComPtr<CClassificationTarget> target(const std::wstring& cluster = kFirstCluster) {
    // Folder and target folder are both the models folder and the model name is "Web". The cluster
    // defaults to the first one, so the target matches the data source the tests take from the
    // model.
    auto t = makeCom<CClassificationTarget>();
    putProperty(*t, L"modelFolder", Variant(store.modelFolder()));
    putProperty(*t, L"targetFolder", Variant(store.modelFolder()));
    putProperty(*t, L"modelName", Variant(L"Web"));
    putProperty(*t, L"clusterGUID", Variant(cluster));
    return t;
  }

  testing::FakeModelStore store;
  ComPtr<CModel> model = makeCom<CModel>();
};

// Each refused folder must fail on the model's modelFolder and on both folder properties of a
// target, and must leave no trace in the outside folder.
TEST_F(ModelObject, FoldersOutsideTheModelsFolderAreRefusedAndNothingIsMadeThere) {
  // A folder beside the models folder, and a link inside it that leads out: the path is judged by
  // its text, so ".." is refused wherever it would lead.
  testing::ScratchFolder outside;
  // The link inside the scratch folder leads to the outside folder. "link/../outside" is refused
  // by its text, while "link/made" is accepted further down.
  std::filesystem::create_directory_symlink(outside.path(), store.scratch.path() / "link");
  const std::wstring inside = store.modelFolder();
  const std::wstring outsideName = fromUtf8(outside.path().filename().string());
  auto target = makeCom<CClassificationTarget>();
  // Each of these is refused. "types/../types" stays inside but still contains "..".
  // "relative/made" has no root. The last one only starts with the models folder's text and names
  // a sibling folder.
  for (const std::wstring& folder :
       {outside.wide("made/here"), inside + L"/../" + outsideName + L"/made", inside + L"/link/../" + outsideName + L"/made",
        inside + L"/types/../types", std::wstring(L"relative/made"), inside + L"2"}) {
    SCOPED_TRACE(toUtf8(folder));
    EXPECT_EQ(failureOf([&] { putProperty(*model, L"modelFolder", Variant(folder)); }), E_INVALIDARG);
    EXPECT_EQ(failureOf([&] { putProperty(*target, L"modelFolder", Variant(folder)); }), E_INVALIDARG);
    EXPECT_EQ(failureOf([&] { putProperty(*target, L"targetFolder", Variant(folder)); }), E_INVALIDARG);
  }
  // All the failed puts left the folder set in SetUp.
  EXPECT_EQ(getProperty(*model, L"modelFolder"), Variant(inside));
  EXPECT_TRUE(std::filesystem::is_empty(outside.path()));
  // The models folder itself and any folder inside it are taken, also one an administrator
  // linked into it (a model kept on another disk).
  putProperty(*model, L"modelFolder", Variant(inside + L"/types/./types"));
  putProperty(*target, L"targetFolder", Variant(inside));
  // If this put made the folder, "made" would show up in the outside folder through the link. The
  // check after it shows that the put creates nothing there.
  putProperty(*target, L"targetFolder", Variant(inside + L"/link/made"));
  EXPECT_TRUE(std::filesystem::is_empty(outside.path()));
}

TEST_F(ModelObject, NameFindsTheFamilyIgnoringCaseAndAFailedPutKeepsIt) {
  EXPECT_EQ(getProperty(*model, L"name"), Variant(L"WEB"));
  // The web family gives the model three columns once the name is found.
  EXPECT_EQ(model->modelColumns().size(), 3u);
  // An unknown family fails with E_FAIL and an empty name with E_INVALIDARG. Neither put changes
  // the name or folder read back after them.
  EXPECT_EQ(failureOf([&] { putProperty(*model, L"name", Variant(L"Mail")); }), E_FAIL);
  EXPECT_EQ(failureOf([&] { putProperty(*model, L"name", Variant(L"")); }), E_INVALIDARG);
  EXPECT_EQ(failureOf([&] { putProperty(*model, L"modelFolder", Variant(L"")); }), E_INVALIDARG);
  EXPECT_EQ(getProperty(*model, L"name"), Variant(L"WEB"));
  EXPECT_EQ(getProperty(*model, L"modelFolder"), Variant(store.modelFolder()));
  // Columns and getNamedParameter answer nothing, and say so without failing.
  EXPECT_TRUE(getProperty(*model, L"columns").isEmpty());
  EXPECT_TRUE(callMethod(*model, L"getNamedParameter", {Variant(L"x")}).isEmpty());
}

// 0.25 is the value the family holds.
TEST_F(ModelObject, PercentagesAreSinglePrecisionAndStayInTheObject) {
  EXPECT_EQ(getProperty(*model, L"samplingPercentage"), Variant(0.25));
  putProperty(*model, L"samplingPercentage", Variant(0.1));
  // The value is kept as a float, so 0.1 reads back as (double)0.1f, not as 0.1.
  EXPECT_EQ(toDouble(getProperty(*model, L"samplingPercentage")), static_cast<double>(0.1f));
  putProperty(*model, L"holdoutPercentage", Variant(0.3));
  EXPECT_EQ(toDouble(getProperty(*model, L"holdoutPercentage")), static_cast<double>(0.3f));
  // A new name reloads what the family holds.
  putProperty(*model, L"name", Variant(L"Web"));
  EXPECT_EQ(getProperty(*model, L"samplingPercentage"), Variant(0.25));
}

TEST_F(ModelObject, DataSourceOfTheWholeFamilyOrOfOneCluster) {
  // A null cluster gives every row of the family, ids 1 to 5.
  EXPECT_EQ(ids(callMethod(*model, L"getDataSource", {Variant::null()})),
            (std::vector<std::wstring>{L"1", L"2", L"3", L"4", L"5"}));
  // The flags change nothing; the GUID is found ignoring case.
  for (std::int32_t flag : {0, -1})
    EXPECT_EQ(ids(callMethod(*model, L"getDataSource", {Variant(L"{bbbb0000-0000-0000-0000-000000000002}"),
                                                        Variant(flag), Variant(std::int32_t{-1 - flag})})),
              std::vector<std::wstring>{L"5"});
  // An empty GUID and an unknown one both fail with E_FAIL rather than giving an empty source.
  EXPECT_EQ(failureOf([&] { callMethod(*model, L"getDataSource", {Variant(L"")}); }), E_FAIL);
  EXPECT_EQ(failureOf([&] { callMethod(*model, L"getDataSource", {Variant(L"{nope}")}); }), E_FAIL);

  // Without a training source, the call succeeds and returns VT_DISPATCH holding a null pointer.
  store.families[0].hasTrainingSource = false;
  const Variant none = callMethod(*model, L"getDataSource", {Variant(kFirstCluster)});
  EXPECT_EQ(none.vt(), VT_DISPATCH);
  EXPECT_FALSE(dispatchOf(none));
  // A schema sees a successful call that gives null.
  ScriptHostContext context;
  context.allowedRoots = {store.modelFolder()};
  // The schema's only root is the models folder, and the component file is written to the scratch
  // folder that holds it.
  ComPtr<ScriptComponent> schema = testing::bindInlineComponent(
      store.scratch.path(), "schema",
      "function run(model, cluster) { var ds = model.getDataSource(cluster, -1, 0); return ds === null; }", context);
  EXPECT_EQ(callMethod(*schema, L"run", {asObject(model), Variant(kFirstCluster)}), Variant::fromBool(true));
}

TEST_F(ModelObject, TokenizeDataCountsDiscreteValuesAndPassesContinuousOnes) {
  auto t = target();
  Variant ds = callMethod(*model, L"getDataSource", {Variant(kFirstCluster)});
  // setupSelfFor prepares the target's store for this source, which gives the connection property
  // passed to tokenizeData.
  callMethod(*t, L"setupSelfFor", {ds});
  const Variant connection = getProperty(*t, L"connection");
  // The dictionary tables must exist on the target's store before tokenizing, because discrete
  // values are numbered through them.
  createDictionaryTables(model->modelColumns(), t->storeConnection().get());
  ComPtr<Dispatch> rows = dispatchOf(ds);
  // Discrete columns get numbers in the order their values are first seen: host alpha→1, beta→2,
  // NULL→3, and port 80→1, 443→2. The continuous third value is passed through unchanged, e.g. row
  // 1 gives {1, 1, 10.5}.
  std::vector<std::vector<float>> tokens;
  while (callMethod(*rows, L"atEof") == Variant(std::int32_t{0})) {
    // tokenizeData reads the source's current row only. The loop moves the source itself with
    // moveNext.
    Variant array = callMethod(*model, L"tokenizeData", {ds, connection});
    EXPECT_EQ(array.array().elementType(), VT_R4);
    SafeArrayVector values = SafeArrayVector::attach(array, VT_R4);
    std::vector<float> row;
    for (std::int64_t i = 0; i < values.size(); ++i) row.push_back(values.at(i).r4());
    tokens.push_back(row);
    callMethod(*rows, L"moveNext");
  }
  // Rows alpha:80:10.5, beta:443:20, alpha:80:1, NULL:80:0.
  EXPECT_EQ(tokens, (std::vector<std::vector<float>>{{1, 1, 10.5f}, {2, 2, 20}, {1, 1, 1}, {3, 1, 0}}));

  // The target itself is no connection: E_POINTER as soon as a discrete column needs one.
  ComPtr<Dispatch> again = dispatchOf(callMethod(*model, L"getDataSource", {Variant(kFirstCluster)}));
  // The target is passed where a connection is expected, so the first discrete column fails with
  // E_POINTER.
  EXPECT_EQ(failureOf([&] { callMethod(*model, L"tokenizeData", {asObject(again), asObject(t)}); }), E_POINTER);
  // A model that was never named has no columns: an empty array, no table touched.
  auto unnamed = makeCom<CModel>();
  // A model that was never named has no columns, so it returns an empty array even with a wrong
  // connection object.
  Variant empty = callMethod(*unnamed, L"tokenizeData", {asObject(again), asObject(t)});
  EXPECT_EQ(empty.array().size(), 0);
}

// With flag -1, each row is written with its tokens as text, each token followed by a space.
// alpha's itemCounter is 2 because rows 1 and 3 both hold it.
TEST_F(ModelObject, CopyClassifiedDataWritesEveryRemainingRowWithItsTokens) {
  auto t = target();
  Variant ds = callMethod(*model, L"getDataSource", {Variant(kFirstCluster)});
  callMethod(*t, L"setupSelfFor", {ds});
  callMethod(*model, L"copyClassifiedData", {ds, asObject(t), Variant(std::int32_t{-1})});
  auto rs = t->storeConnection()->execute(L"select id, host, orvane_TokenizedData from [" + t->store().mainTableName() +
                                          L"] order by id");
  std::vector<std::wstring> rows;
  for (; !rs->eof(); rs->moveNext())
    rows.push_back(toText(rs->value(L"id")) + L":" + toText(rs->value(L"orvane_TokenizedData")));
  EXPECT_EQ(rows, (std::vector<std::wstring>{L"1:1 1 10.5 ", L"2:2 2 20 ", L"3:1 1 1 ", L"4:3 1 0 "}));
  auto counter = t->storeConnection()->execute(L"select itemCounter from [host_Dictionary] where itemValue = 'alpha'");
  EXPECT_EQ(counter->value(L"itemCounter"), Variant(std::int32_t{2}));

  // The source is at its end: a second copy has nothing to copy but meets the tables it made.
  RecordedReports reports;
  // The first copy left ds at its end, so this copy has no rows but meets the tables the first
  // copy created, and fails.
  EXPECT_NE(failureOf([&] { callMethod(*model, L"copyClassifiedData", {ds, asObject(t), Variant(std::int32_t{0})}); }),
            S_OK);
  // A target that is no ClassificationTarget, a source that is no DataSource.
  EXPECT_EQ(failureOf([&] { callMethod(*model, L"copyClassifiedData", {ds, ds, Variant(std::int32_t{0})}); }),
            E_NOINTERFACE);
  // The target object passed as the source is refused with E_INVALIDARG, while a DataSource passed
  // as the target gave E_NOINTERFACE above.
  EXPECT_EQ(failureOf([&] {
              callMethod(*model, L"copyClassifiedData", {asObject(t), asObject(t), Variant(std::int32_t{0})});
            }),
            E_INVALIDARG);
}

TEST_F(ModelObject, CopyWithoutTokensLeavesTheDictionariesEmpty) {
  // The second cluster holds a single row, host gamma.
  auto t = target(kSecondCluster);
  Variant ds = callMethod(*model, L"getDataSource", {Variant(kSecondCluster)});
  callMethod(*t, L"setupSelfFor", {ds});
  // With flag 0, rows are copied without tokens, so port_Dictionary gets no entries and the
  // tokenized column stays null, empty or "".
  callMethod(*model, L"copyClassifiedData", {ds, asObject(t), Variant(std::int32_t{0})});
  auto rs = t->storeConnection()->execute(L"select count(*) as n from [port_Dictionary]");
  EXPECT_EQ(toInt32(rs->value(L"n")), 0);
  auto main = t->storeConnection()->execute(L"select host, orvane_TokenizedData from [" + t->store().mainTableName() + L"]");
  EXPECT_EQ(main->value(L"host"), Variant(L"gamma"));
  EXPECT_TRUE(main->value(L"orvane_TokenizedData").isEmptyOrNull() ||
              main->value(L"orvane_TokenizedData") == Variant(L""));
}

// --- trained data ---

class TrainedClusterData : public ModelObject {
 protected:
  // Builds a disconnected recordset with one wide-text field, "value", and a single row holding
  // the given text.
  Variant recordset(const std::wstring& value) {
    ComPtr<Dispatch> rs = createAdoObject(L"ADODB.Recordset");
    callMethod(*dispatchOf(getProperty(*rs, L"Fields")), L"Append",
               {Variant(L"value"), Variant(std::int32_t{ado::adVarWChar}), Variant(std::int32_t{50})});
    callMethod(*rs, L"Open");
    callMethod(*rs, L"AddNew");
    putProperty(*dispatchOf(getProperty(*rs, L"Fields", {Variant(L"value")})), L"Value", Variant(value));
    callMethod(*rs, L"Update");
    return asObject(rs);
  }
  // Loads the saved recordset for key and variety and returns its value field. This fails when no
  // file exists.
  std::wstring loaded(const std::wstring& key, const std::wstring& variety) {
    ComPtr<Dispatch> rs = dispatchOf(callMethod(*model, L"loadTrainedClusterData", {Variant(key), Variant(variety)}));
    return toText(getProperty(*dispatchOf(getProperty(*rs, L"Fields", {Variant(L"value")})), L"Value"));
  }
  // Returns -1 when data exists and 0 when it doesn't, the automation true and false.
  std::int32_t has(const std::wstring& key, const std::wstring& variety) {
    return toInt32(callMethod(*model, L"hasTrainedClusterData", {Variant(key), Variant(variety)}));
  }
};

// A cluster key is saved in the family's folder ("Web") as <variety>-<cluster>.xmldata. A second
// save to the same key replaces the first, so the load reads "second".
TEST_F(TrainedClusterData, ClusterKeysLieInTheFamilyFolderAndTheModelKeyInTheModelFolder) {
  EXPECT_EQ(has(kFirstCluster, L"counts"), 0);
  callMethod(*model, L"saveTrainedClusterData", {Variant(kFirstCluster), Variant(L"counts"), recordset(L"first")});
  callMethod(*model, L"saveTrainedClusterData", {Variant(kFirstCluster), Variant(L"counts"), recordset(L"second")});
  EXPECT_TRUE(fs::exists(store.scratch.path() / "Web" / toUtf8(L"counts-" + kFirstCluster + L".xmldata")));
  EXPECT_EQ(has(kFirstCluster, L"counts"), -1);
  EXPECT_EQ(loaded(kFirstCluster, L"counts"), L"second");

  // The model-level key in any case: the model folder, its name as written, no family needed.
  putProperty(*model, L"name", Variant(L"Web"));
  store.families.clear();
  callMethod(*model, L"saveTrainedClusterData", {Variant(L"quest-model"), Variant(L"totals"), recordset(L"all")});
  EXPECT_TRUE(fs::exists(store.scratch.path() / "totals-quest-model.xmldata"));
  EXPECT_EQ(loaded(L"quest-model", L"totals"), L"all");
  // With the family cleared, a cluster key can no longer be resolved.
  EXPECT_EQ(failureOf([&] { has(kFirstCluster, L"counts"); }), E_FAIL);  // the family is gone
}

// Loading a variety that was never saved fails with E_FAIL.
TEST_F(TrainedClusterData, MissingFilesAndObjectsThatAreNoRecordset) {
  EXPECT_EQ(failureOf([&] { loaded(kFirstCluster, L"never"); }), E_FAIL);
  callMethod(*model, L"saveTrainedClusterData", {Variant(kFirstCluster), Variant(L"kept"), recordset(L"old")});
  // Not a recordset: refused, and the data saved before stays.
  EXPECT_EQ(failureOf([&] {
              // The model object is not a recordset and is refused with E_POINTER. The earlier
              // "old" file is still what loads afterwards.
              callMethod(*model, L"saveTrainedClusterData", {Variant(kFirstCluster), Variant(L"kept"), asObject(model)});
            }),
            E_POINTER);
  EXPECT_EQ(loaded(kFirstCluster, L"kept"), L"old");
}

TEST_F(TrainedClusterData, HostileKeysAndVarietiesNeverReachOutsideTheFolder) {
  // Every key or variety here holds "..", a slash, a backslash or a line break. Each one is
  // refused with E_FAIL by both save and has.
  const std::vector<std::pair<std::wstring, std::wstring>> cases = {
      {L"../../escape", L"v"}, {L"k", L"../escape"}, {L"a/b", L"v"}, {L"k", L"sub\\x"},
      {L"Quest-Model/../../x", L"v"}, {L"k", L"line\nbreak"}, {L"..", L"v"}, {L"k", L"a..b"}};
  for (const auto& [key, variety] : cases) {
    SCOPED_TRACE(toUtf8(key + L" | " + variety));
    EXPECT_EQ(failureOf([&] {
                callMethod(*model, L"saveTrainedClusterData", {Variant(key), Variant(variety), recordset(L"x")});
              }),
              E_FAIL);
    EXPECT_EQ(failureOf([&] { has(key, variety); }), E_FAIL);
  }
  // Nothing was written anywhere.
  std::vector<std::string> entries;
  // Only files are counted. Folders made by the store's setup don't count as written data.
  for (const auto& e : fs::recursive_directory_iterator(store.scratch.path()))
    if (!e.is_directory()) entries.push_back(e.path().string());
  EXPECT_TRUE(entries.empty());
  // The escape names aim one level above the scratch folder, so its parent is checked for any
  // entry named "escape".
  for (const auto& e : fs::directory_iterator(store.scratch.path().parent_path()))
    EXPECT_EQ(e.path().filename().string().find("escape"), std::string::npos);
}

}  // namespace
}  // namespace orvane
