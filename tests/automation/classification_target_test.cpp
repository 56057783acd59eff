/*
 * Tests the classification target automation object, which writes the classified sequences of a
 * model's cluster into a results database. A fixture puts a web family into a fake model store and
 * gives a model object its folder and name; each test takes the first cluster's data source from
 * that model, and configure sets the target's folders, model name and cluster key. A target is set
 * up either by setupSelfFor or by its first startNewSequence, and it builds its results in an
 * .unfinished.mdb file beside the cluster's database. Each sequence adds a row, and clearUp then
 * either moves the results into place or deletes them. Other tests cover tokens, the shared
 * connection, a lent store and the in-process handle.
 */
#include "automation/classification_target.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "analysis/store/store_loan.h"
#include "analysis/store/xml_serializer.h"
#include "automation/data_source_object.h"
#include "automation/model_object.h"
#include "platform/com/handle_table.h"
#include "tests/analysis/store/port_results.h"
#include "tests/automation/automation_test_support.h"
#include "tests/automation/inline_component.h"
#include "tests/automation/model_store_fixture.h"

namespace orvane {
namespace {

using testing::asObject;
using testing::failureOf;
using testing::kFirstCluster;
namespace fs = std::filesystem;

// Each test gets its own store and model; source() only works after SetUp has given the model its
// folder and name.
class ClassificationTarget : public ::testing::Test {
 protected:
  void SetUp() override {
    // The web family supplies what later checks expect, such as a host column whose first value is
    // alpha and the cluster table M_cluster 1.
    store.families.push_back(testing::webFamily());
    putProperty(*model, L"modelFolder", Variant(store.modelFolder()));
    putProperty(*model, L"name", Variant(L"Web"));
  }
  // The target folder and model folder are the same, so results land in the scratch folder that
  // clusterDatabase and unfinishedFiles look at.
  void configure(CClassificationTarget& t, const std::wstring& name, const std::wstring& cluster) {
    putProperty(t, L"modelFolder", Variant(store.modelFolder()));
    putProperty(t, L"targetFolder", Variant(store.modelFolder()));
    putProperty(t, L"modelName", Variant(name));
    putProperty(t, L"clusterGUID", Variant(cluster));
  }
  // Always asks for the first cluster's source, whatever key the target was configured with; the
  // tests with other keys rely on the target's own key deciding the table.
  Variant source() { return callMethod(*model, L"getDataSource", {Variant(kFirstCluster)}); }
  // Where the released results of the first cluster stand: cluster-<key>.mdb in the scratch
  // folder, with the wide key converted for the path.
  fs::path clusterDatabase() const { return store.scratch.path() / toUtf8(L"cluster-" + kFirstCluster + L".mdb"); }
  // Results being built beside the cluster's (of any run).
  int unfinishedFiles() const {
    int files = 0;
    // Counts only direct entries of the scratch folder, so 1 means one build in progress and 0
    // means none is left.
    for (const fs::directory_entry& entry : fs::directory_iterator(store.scratch.path()))
      files += entry.path().filename().string().ends_with(".unfinished.mdb") ? 1 : 0;
    return files;
  }
  // Counts over the target's own connection, so rows not yet flushed are included; on a target
  // that was cleared up, it leads to a fresh, empty set-up.
  std::int32_t rowCount(CClassificationTarget& t) {
    auto rs = t.storeConnection()->execute(L"select count(*) as n from [" + t.store().mainTableName() + L"]");
    return toInt32(rs->value(L"n"));
  }

  testing::FakeModelStore store;
  ComPtr<CModel> model = makeCom<CModel>();
};

TEST_F(ClassificationTarget, SetUpSaysWhatIsMissingInOrder) {
  auto t = makeCom<CClassificationTarget>();
  // Before set-up, the main table name reads as null text rather than failing.
  EXPECT_TRUE(getProperty(*t, L"mainTableName").isNullText());
  EXPECT_EQ(failureOf([&] { putProperty(*t, L"mainTableName", Variant(L"x")); }), E_NOTIMPL);
  EXPECT_EQ(failureOf([&] { putProperty(*t, L"modelName", Variant(L"")); }), E_INVALIDARG);
  // Model name first, then the cluster, then the source's columns: each E_FAIL.
  EXPECT_EQ(failureOf([&] { getProperty(*t, L"connection"); }), E_FAIL);
  putProperty(*t, L"modelName", Variant(L"Web"));
  EXPECT_EQ(getProperty(*t, L"modelName"), Variant(L"Web"));
  EXPECT_EQ(failureOf([&] { getProperty(*t, L"connection"); }), E_FAIL);
  configure(*t, L"Web", kFirstCluster);
  EXPECT_EQ(failureOf([&] { getProperty(*t, L"connection"); }), E_FAIL);
  // With every property given, set-up still refuses a model object in place of a data source, with
  // E_INVALIDARG.
  EXPECT_EQ(failureOf([&] { callMethod(*t, L"setupSelfFor", {asObject(model)}); }), E_INVALIDARG);
  // Set-up with a real source creates exactly one unfinished file; the cluster database itself
  // does not exist until the results are released.
  callMethod(*t, L"setupSelfFor", {source()});
  EXPECT_TRUE(dispatchOf(getProperty(*t, L"connection")));
  EXPECT_EQ(getProperty(*t, L"mainTableName"), Variant(L"M_cluster 1"));
  EXPECT_EQ(unfinishedFiles(), 1);
  EXPECT_FALSE(fs::exists(clusterDatabase())) << "written in place";
  // clearUp(0) keeps the results: the unfinished file becomes the cluster database and none is
  // left beside it.
  callMethod(*t, L"clearUp", {Variant(std::int32_t{0})});
  EXPECT_TRUE(fs::exists(clusterDatabase()));
  EXPECT_EQ(unfinishedFiles(), 0);
}

TEST_F(ClassificationTarget, AClustersResultsAreBuiltBesideThePreviousOnesAndReplaceThemWhenReleased) {
  const std::string table = "M_cluster 1";
  auto write = [&](CClassificationTarget& t, int sequences) {
    configure(t, L"Web", kFirstCluster);
    for (int i = 0; i < sequences; ++i) callMethod(t, L"startNewSequence", {source()});
  };
  auto first = makeCom<CClassificationTarget>();
  write(*first, 2);
  // After this first release, the cluster database holds exactly its 2 sequences.
  callMethod(*first, L"clearUp", {Variant(std::int32_t{0})});
  EXPECT_EQ(testing::resultsProblem(clusterDatabase(), 2, table), "");

  // While targets write, the previous results stay whole for their readers; two targets of the
  // cluster at once each build their own, and whichever is released last stands.
  auto building = makeCom<CClassificationTarget>();
  write(*building, 3);
  // flush commits the 3 sequences inside building's own file only, so readers of the cluster
  // database still see the first run's 2.
  building->store().flush();
  EXPECT_EQ(testing::resultsProblem(clusterDatabase(), 2, table), "");
  auto second = makeCom<CClassificationTarget>();
  // second is written and released while building is still open, and its 4 sequences replace the
  // 2.
  write(*second, 4);
  callMethod(*second, L"clearUp", {Variant(std::int32_t{0})});
  EXPECT_EQ(testing::resultsProblem(clusterDatabase(), 4, table), "");
  // Released by its end, as a script that never clears up leaves it.
  building = nullptr;
  // Dropping the last reference releases building as clearUp(0) would, so its 3 sequences now
  // replace the 4: what stands is the last release, not the last start.
  EXPECT_EQ(testing::resultsProblem(clusterDatabase(), 3, table), "");

  // Dropped with the database on request: nothing is left beside it.
  auto dropped = makeCom<CClassificationTarget>();
  write(*dropped, 1);
  // -1 asks for deletion: the cluster database left by earlier runs goes, and so does this
  // target's unfinished build.
  callMethod(*dropped, L"clearUp", {Variant(std::int32_t{-1})});
  EXPECT_FALSE(fs::exists(clusterDatabase()));
  EXPECT_EQ(unfinishedFiles(), 0);
}

TEST_F(ClassificationTarget, StartNewSequenceSetsItselfUpFromTheFirstSource) {
  auto t = makeCom<CClassificationTarget>();
  configure(*t, L"Web", kFirstCluster);
  const Variant ds = source();
  // The tokens are written as text, each value followed by a space, so 1.5 and 2 give "1.5 2 ".
  SafeArray tokens = SafeArray::vector(2, VT_R8);
  tokens.data()[0] = Variant(1.5);
  tokens.data()[1] = Variant(std::int32_t{2});
  // There is no setupSelfFor first: this call sets the target up from ds.
  callMethod(*t, L"startNewSequence", {ds, Variant::fromArray(tokens)});
  // Even without a tokens argument a row is written, which makes 2.
  callMethod(*t, L"startNewSequence", {ds});  // no tokens
  EXPECT_EQ(rowCount(*t), 2);
  // Ordering by event ID puts the row with tokens first.
  auto rs = t->storeConnection()->execute(L"select orvane_TokenizedData as k from [" + t->store().mainTableName() +
                                          L"] order by orvane_EventID");
  EXPECT_EQ(rs->value(L"k"), Variant(L"1.5 2 "));
  // Malformed tokens are the caller's mistake; a source that is no DataSource writes nothing.
  EXPECT_EQ(failureOf([&] { callMethod(*t, L"startNewSequence", {ds, Variant(L"1 2")}); }), E_UNEXPECTED);
  EXPECT_EQ(failureOf([&] { callMethod(*t, L"startNewSequence", {asObject(model)}); }), E_INVALIDARG);
  // Neither failed call added a row, so the count stays at 2.
  EXPECT_EQ(rowCount(*t), 2);
}

TEST_F(ClassificationTarget, TokensOfAScriptArrayAreConvertedToSingles) {
  auto t = makeCom<CClassificationTarget>();
  configure(*t, L"Web", kFirstCluster);
  ScriptHostContext context;
  context.allowedRoots = {store.modelFolder()};
  // Called without tokens, the script passes its own array of 1.5, 2 and the text "3"; the target
  // converts each element to a number, so "3" is written as 3.
  ComPtr<ScriptComponent> script = testing::bindInlineComponent(
      store.scratch.path(), "tokens",
      "function run(target, ds, tokens) { target.startNewSequence(ds, tokens || [1.5, 2, \"3\"]); }", context);
  // Only two arguments are passed, so tokens is undefined in the script and its literal array is
  // used.
  callMethod(*script, L"run", {asObject(t), source()});
  auto rs = t->storeConnection()->execute(L"select orvane_TokenizedData as k from [" + t->store().mainTableName() + L"]");
  EXPECT_EQ(rs->value(L"k"), Variant(L"1.5 2 3 "));

  // An element that is no number is refused, and no row is written.
  SafeArray text = SafeArray::vector(1);
  text.data()[0] = Variant(L"many");
  // The refusal comes before any row is written, so the only row is the script's.
  EXPECT_EQ(failureOf([&] { callMethod(*t, L"startNewSequence", {source(), Variant::fromArray(text)}); }),
            DISP_E_TYPEMISMATCH);
  EXPECT_EQ(rowCount(*t), 1);
}

TEST_F(ClassificationTarget, ItsConnectionServesScriptsAndDataSourcesOfTheModule) {
  auto t = makeCom<CClassificationTarget>();
  configure(*t, L"Web", kFirstCluster);
  callMethod(*t, L"startNewSequence", {source()});
  const Variant connection = getProperty(*t, L"connection");
  // Execute is called by name, as a script would call it, and creates a table of the test's own in
  // the target's results database.
  callMethod(*dispatchOf(connection), L"Execute", {Variant(L"create table [notes] (note text)")});
  callMethod(*dispatchOf(connection), L"Execute", {Variant(L"insert into [notes] (note) values ('seen')")});
  // A DataSource opened on it reads the rows the target wrote, uncommitted ones included.
  auto reader = makeCom<CDataSource>();
  // Passing the connection object rather than a string shares the target's session, so the reader
  // sees the row that was never flushed; 0 and 1 ask for forward-only and read-only.
  callMethod(*reader, L"Open", {Variant(L"select host from [" + t->store().mainTableName() + L"]"), connection,
                                Variant(std::int32_t{0}), Variant(std::int32_t{1})});
  EXPECT_EQ(callMethod(*reader, L"getValue", {Variant(L"host")}), Variant(L"alpha"));
  // A bare table name serves as the source too.
  callMethod(*reader, L"Open", {Variant(L"notes"), connection, Variant(std::int32_t{0}), Variant(std::int32_t{1})});
  EXPECT_EQ(callMethod(*reader, L"getValue", {Variant(L"note")}), Variant(L"seen"));
}

TEST_F(ClassificationTarget, ClearUpReleasesTheStoreAndDeletesItsDatabaseOnRequest) {
  auto t = makeCom<CClassificationTarget>();
  configure(*t, L"Web", kFirstCluster);
  callMethod(*t, L"setupSelfFor", {source()});
  callMethod(*t, L"startNewSequence", {source()});
  // Once the store has ended, the main table name reads as null again, and the results stand at
  // the cluster path.
  callMethod(*t, L"clearUp", {Variant(std::int32_t{0})});
  EXPECT_TRUE(getProperty(*t, L"mainTableName").isNullText());
  EXPECT_TRUE(fs::exists(clusterDatabase()));
  // A new set-up starts a fresh database.
  EXPECT_EQ(rowCount(*t), 0);
  // A journal a cut write left goes with the database: the next results at its name would get it.
  callMethod(*t, L"clearUp", {Variant(std::int32_t{0})});
  // Writes a 512-byte journal next to the released database, as a cut write would leave one.
  std::ofstream(clusterDatabase().string() + "-journal") << std::string(512, 'j');
  // clearUp(-1) on a target that was already cleared up still deletes the database at its
  // configured path, together with the journal.
  callMethod(*t, L"clearUp", {Variant(std::int32_t{-1})});
  EXPECT_FALSE(fs::exists(clusterDatabase()));
  EXPECT_FALSE(fs::exists(clusterDatabase().string() + "-journal"));
  callMethod(*t, L"clearUp", {Variant(std::int32_t{-1})});  // nothing to delete: no failure
}

TEST_F(ClassificationTarget, TheWholeModelKeyIsExactAndStaysInTheModelFolder) {
  // The model-level document and database.
  {
    // Writes a model-level document for the name Web, holding the family's columns and default
    // sequence settings; the key Quest-Model selects it below.
    XmlSerializer document(store.modelFolder() + L"/Web.sdmm.xml", true, false);
    document.saveModelColumns(testing::webFamily().columns);
    document.saveSequenceSettings(SequenceSettings{});
    document.save();
  }
  auto t = makeCom<CClassificationTarget>();
  // Quest-Model, in exactly this case, picks the whole model: the table and the database file both
  // take the model name, Web and Web.mdb.
  configure(*t, L"Web", L"Quest-Model");
  callMethod(*t, L"startNewSequence", {source()});
  EXPECT_EQ(getProperty(*t, L"mainTableName"), Variant(L"Web"));
  EXPECT_TRUE(fs::exists(store.scratch.path() / "Web.mdb"));
  callMethod(*t, L"clearUp", {Variant(std::int32_t{-1})});
  EXPECT_FALSE(fs::exists(store.scratch.path() / "Web.mdb"));

  // In other case it is a cluster key, and no cluster has it.
  auto lower = makeCom<CClassificationTarget>();
  configure(*lower, L"Web", L"quest-model");
  EXPECT_EQ(failureOf([&] { callMethod(*lower, L"startNewSequence", {source()}); }), E_FAIL);

  // Model names that would lead out of the model folder create and delete nothing.
  fs::create_directories(store.scratch.path() / "inner");
  std::ofstream(store.scratch.path() / "outside.mdb") << "keep";
  // Each name either climbs out of the inner folder, holds a backslash or holds a closing bracket;
  // each must fail both at set-up and at delete-on-clear-up.
  for (const std::wstring name : {L"../outside", L"inner/../../outside", L"a\\b", L"x]y"}) {
    SCOPED_TRACE(toUtf8(name));
    auto hostile = makeCom<CClassificationTarget>();
    // With inner as the model folder, ../outside would reach the outside.mdb that must survive.
    putProperty(*hostile, L"modelFolder", Variant(store.modelFolder() + L"/inner"));
    putProperty(*hostile, L"modelName", Variant(name));
    putProperty(*hostile, L"clusterGUID", Variant(L"Quest-Model"));
    EXPECT_EQ(failureOf([&] { callMethod(*hostile, L"startNewSequence", {source()}); }), E_FAIL);
    // Deletion is refused with E_FAIL too, rather than removing whatever the name resolves to.
    EXPECT_EQ(failureOf([&] { callMethod(*hostile, L"clearUp", {Variant(std::int32_t{-1})}); }), E_FAIL);
  }
  // outside.mdb is still there and inner is still empty, so no name created or removed a file.
  EXPECT_TRUE(fs::exists(store.scratch.path() / "outside.mdb"));
  EXPECT_TRUE(fs::is_empty(store.scratch.path() / "inner"));
}

TEST_F(ClassificationTarget, ALentStoreIsUsedAndNeverDeleted) {
  // The console's own store, lent by handle.
  FieldDescriptors fields = testing::webFamily().fields;
  ModelColumns columns = testing::webFamily().columns;
  // raw is passed to the store by pointer; because it is declared before lent, it is destroyed
  // after it.
  RawColumnSet raw(fields, columns);
  auto lent = std::make_unique<ClassifiedEventsInJetDB>(ClassifiedEventsInJetDB::Options{
      .databasePath = store.modelFolder() + L"/results.mdb",
      .mainTable = L"M_results",
      .columns = columns,
      .omitRows = true,
      .rawColumns = &raw,
      .sourceFields = fields});
  // The loan registers lent under a handle number for as long as loan lives, and the target
  // receives only that number.
  StoreLoan loan(*lent);
  auto t = makeCom<CClassificationTarget>();
  configure(*t, L"Web", kFirstCluster);
  // The target uses the lent store at once: its main table name is M_results even before any
  // set-up.
  putProperty(*t, L"impl_rawJetTarget", Variant(std::int32_t{loan.handle()}));
  EXPECT_EQ(getProperty(*t, L"mainTableName"), Variant(L"M_results"));
  callMethod(*t, L"setupSelfFor", {source()});
  callMethod(*t, L"startNewSequence", {source()});
  EXPECT_EQ(rowCount(*t), 1);
  // clearUp(0) lets go of the lent store without moving or deleting it, so it still answers and
  // results.mdb remains.
  callMethod(*t, L"clearUp", {Variant(std::int32_t{0})});
  EXPECT_EQ(lent->mainTableName(), L"M_results");  // still alive and usable
  EXPECT_TRUE(fs::exists(store.scratch.path() / "results.mdb"));

  // Numbers that name no live loan: a guessed one, an object handle, a loan that ended.
  const std::int32_t ended = [&] {
    // This loan ends when the lambda returns, so its handle is dead by the time it is tried.
    StoreLoan brief(*lent);
    return brief.handle();
  }();
  // 1 and -5 were never given to a loan, handleOf(*t) names an object that is not a loan, and
  // ended names a finished loan; each arrives as a 64-bit variant.
  for (std::int64_t handle : {std::int64_t{1}, std::int64_t{-5}, std::int64_t{handleOf(*t)}, std::int64_t{ended}})
    EXPECT_EQ(failureOf([&] { putProperty(*t, L"impl_rawJetTarget", Variant(handle)); }), E_INVALIDARG);
}

TEST_F(ClassificationTarget, AnotherObjectResolvesThroughItsInProcessHandle) {
  auto t = makeCom<CClassificationTarget>();
  // The returned number is registered for this very object, and objectOfHandle turns it back into
  // the same pointer.
  const Variant handle = callMethod(*t, L"impl_getInProcClassInstance");
  EXPECT_EQ(&objectOfHandle<CClassificationTarget>(toInt64(handle)), t.get());
  // The object itself is accepted as an argument, while text, being no object, is E_INVALIDARG.
  EXPECT_EQ(&resolveClassificationTargetArgument(asObject(t)), t.get());
  EXPECT_EQ(failureOf([&] { resolveClassificationTargetArgument(Variant(L"text")); }), E_INVALIDARG);
}

}  // namespace
}  // namespace orvane
