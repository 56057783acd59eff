// A classification schema as scripts are written: the JScript component
// tests/fixtures/scripts/classification_schema.wsc drives Model and ClassificationTarget by name.
#include <gtest/gtest.h>

#include <filesystem>

#include "automation/classification_target.h"
#include "automation/model_object.h"
#include "platform/script/script_component.h"
#include "tests/automation/automation_test_support.h"
#include "tests/automation/model_store_fixture.h"
#include "tests/automation/query_rows.h"

namespace orvane {
namespace {

using testing::asObject;
using testing::kFirstCluster;
namespace fs = std::filesystem;

class ClassificationSchema : public ::testing::Test {
 protected:
  void SetUp() override {
    store.families.push_back(testing::webFamily());
    const fs::path script = store.scratch.path() / "schema.wsc";
    fs::copy_file(fs::path(ORVANE_FIXTURES_DIR) / "scripts" / "classification_schema.wsc", script);
    context.allowedRoots = {store.modelFolder()};
    schema = bindScriptComponent(L"script:" + fromUtf8(script.string()), context);

    putProperty(*model, L"modelFolder", Variant(store.modelFolder()));
    putProperty(*model, L"name", Variant(L"Web"));
    putProperty(*target, L"modelFolder", Variant(store.modelFolder()));
    putProperty(*target, L"targetFolder", Variant(store.modelFolder()));
    putProperty(*target, L"modelName", Variant(L"Web"));
    putProperty(*target, L"clusterGUID", Variant(kFirstCluster));
    putProperty(*schema, L"model", asObject(model));
    putProperty(*schema, L"target", asObject(target));
    putProperty(*schema, L"schemaPath", Variant(fromUtf8(script.string())));
  }

  std::vector<std::wstring> query(const std::wstring& sql) {
    return testing::queryRows(*target->storeConnection(), sql);
  }
  std::wstring main() { return L"[" + target->store().mainTableName() + L"]"; }

  testing::FakeModelStore store;
  ScriptHostContext context;
  ComPtr<ScriptComponent> schema;
  ComPtr<CModel> model = makeCom<CModel>();
  ComPtr<CClassificationTarget> target = makeCom<CClassificationTarget>();
};

TEST_F(ClassificationSchema, TrainsTokenizesRunsItsStatementsAndKeepsItsData) {
  EXPECT_EQ(callMethod(*schema, L"train", {Variant(kFirstCluster)}), Variant(std::int32_t{-1}));
  // Rows with their tokens, the dictionaries, and the schema's own table filled by the "stat"
  // group in any case ("other" and the skipped one did not run).
  EXPECT_EQ(query(L"select id, orvane_TokenizedData from " + main() + L" order by id"),
            (std::vector<std::wstring>{L"1|1 1 10.5 ", L"2|2 2 20 ", L"3|1 1 1 ", L"4|3 1 0 "}));
  EXPECT_EQ(query(L"select host, n from [" + target->store().mainTableName() + L"_hostCounts] order by host"),
            (std::vector<std::wstring>{L"alpha|2", L"beta|1"}));
  EXPECT_TRUE(fs::exists(store.scratch.path() / "Web" / toUtf8(L"hostCounts-" + kFirstCluster + L".xmldata")));

  // Classifying reads the kept data back and counts again in the same dictionaries.
  EXPECT_EQ(callMethod(*schema, L"classify", {Variant(kFirstCluster)}), Variant(std::int32_t{1}));
  EXPECT_EQ(query(L"select count(*) from " + main()), std::vector<std::wstring>{L"8"});
  EXPECT_EQ(query(L"select itemCounter from [host_Dictionary] where itemValue = 'alpha'"),
            std::vector<std::wstring>{L"4"});
}

TEST_F(ClassificationSchema, AFailingStatementLeavesTheDatabaseAsItWas) {
  callMethod(*schema, L"train", {Variant(kFirstCluster)});
  const auto before = query(L"select id, host from " + main() + L" order by id");
  // The "bad" group creates a table, fills it, deletes rows, then fails: the script gets the
  // provider's code, the user the message naming the statement.
  testing::RecordedReports reports;
  const std::wstring result = toText(callMethod(*schema, L"runGroup", {Variant(L"bad")}));
  EXPECT_EQ(result.substr(0, 11), L"-2147467259") << toUtf8(result);
  ASSERT_EQ(reports.count(), 1u);
  EXPECT_NE(recordedErrorReports()[0].text.find(L"'badStatement'"), std::wstring::npos);
  EXPECT_EQ(query(L"select id, host from " + main() + L" order by id"), before);
  EXPECT_TRUE(query(L"select name from sqlite_master where name like '%partial%'").empty());
  // The store goes on writing afterwards, and a later group runs.
  EXPECT_EQ(callMethod(*schema, L"runGroup", {Variant(L"other")}), Variant(L"ok"));
  EXPECT_EQ(query(L"select count(*) from " + main()), std::vector<std::wstring>{L"0"});
}

TEST_F(ClassificationSchema, HostileNamesFromTheScriptReachNoFile) {
  for (const wchar_t* variety : {L"../../escape", L"x/y", L"..", L"a\\b"})
    EXPECT_EQ(callMethod(*schema, L"saveUnder", {Variant(kFirstCluster), Variant(variety)}),
              Variant(std::int32_t{E_FAIL}))
        << toUtf8(variety);
  EXPECT_EQ(callMethod(*schema, L"saveUnder", {Variant(L"Quest-Model/../../x"), Variant(L"v")}),
            Variant(std::int32_t{E_FAIL}));
  // A model name the family lookup does not know fails the cluster-level call only.
  EXPECT_EQ(callMethod(*schema, L"saveUnder", {Variant(L"Quest-Model"), Variant(L"v")}), Variant(std::int32_t{0}));
  EXPECT_TRUE(fs::exists(store.scratch.path() / "v-Quest-Model.xmldata"));
  for (const auto& e : fs::directory_iterator(store.scratch.path().parent_path()))
    EXPECT_EQ(e.path().filename().string().find("escape"), std::string::npos);
}

}  // namespace
}  // namespace orvane
