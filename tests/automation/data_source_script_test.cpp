// A script component reads DataSource objects as classification schemas do: one handed to it
// over an in-memory source, one it opens itself over a SQLite database, and the value list and
// statistics objects it creates by ProgID.
#include <gtest/gtest.h>

#include <filesystem>

#include "analysis/datasource/stl_based_data_source.h"
#include "automation/data_source_object.h"
#include "platform/ado/catalog.h"
#include "platform/script/script_component.h"
#include "tests/automation/automation_test_support.h"
#include "tests/automation/in_process_classes.h"
#include "tests/platform/win32/scratch_folder.h"

namespace orvane {
namespace {

using testing::asObject;
using testing::ScratchFolder;
namespace fs = std::filesystem;

// Each test copies data_source_reader.wsc from the fixtures into a models folder, which is the
// only root the script host allows, and registers the automation classes in process so the script
// can create its helper objects.
class DataSourceFromScript : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(folder_.path() / "models");
    fs::copy_file(fs::path(ORVANE_FIXTURES_DIR) / "scripts" / "data_source_reader.wsc",
                  folder_.path() / "models" / "data_source_reader.wsc");
    context_.allowedRoots = {folder_.wide("models")};
    // Kept as a member so the registrations last as long as the test that uses the script.
    registrations_ = testing::registerAutomationClassesInProcess();
    script_ = bindScriptComponent(L"script:" + folder_.wide("models/data_source_reader.wsc"), context_);
  }

  std::shared_ptr<DataSource> hosts() {
    VariantRowSet rows{{Variant(std::int32_t{1}), Variant(L"alpha")},
                       {Variant(std::int32_t{2}), Variant(L"beta")},
                       {Variant(std::int32_t{3}), Variant(L"gamma")}};
    return std::make_shared<STLBasedDataSource>(std::move(rows),
                                                FieldDescriptors{{L"id", FieldType::forLong()}, {L"host", FieldType::forText()}});
  }

  ScratchFolder folder_;
  ScriptHostContext context_;
  std::vector<std::unique_ptr<ClassObjectRegistration>> registrations_;
  ComPtr<ScriptComponent> script_;
};

TEST_F(DataSourceFromScript, ReadsAnInMemorySourceHandedToIt) {
  auto source = makeCom<CDataSource>(hosts());
  // The script lists each column as name:type, where 3 and 129 are the integer and char type
  // numbers seen in kAdoInteger and kAdoChar.
  EXPECT_EQ(callMethod(*script_, L"columns", {asObject(source)}), Variant(L"id:3,host:129"));
  // The column is asked for as HOST, which relies on getValue matching names in any case.
  EXPECT_EQ(callMethod(*script_, L"readAll", {asObject(source), Variant(L"HOST")}), Variant(L"alpha,beta,gamma"));
  EXPECT_EQ(source->atEof(), -1);  // the script walked the very stream the object holds
}

TEST_F(DataSourceFromScript, OpensASqliteSourceItselfAndUsesTheOtherObjects) {
  const std::wstring database = L"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + folder_.wide("events.mdb");
  ado::Catalog::create(database);
  auto connection = makeCom<ado::Connection>();
  connection->open(database);
  connection->execute(L"create table hosts (id int, name text)");
  connection->execute(L"insert into hosts values (1, 'alpha')");
  connection->execute(L"insert into hosts values (2, 'beta')");
  EXPECT_EQ(callMethod(*script_, L"openAndRead", {Variant(database), Variant(L"select name from hosts order by id")}),
            Variant(L"alpha,beta"));

  auto source = makeCom<CDataSource>(hosts());
  // The script builds the expected text from the statistics object it creates over the ids 1, 2
  // and 3.
  EXPECT_EQ(callMethod(*script_, L"statistics", {asObject(source), Variant(L"id")}), Variant(L"3 2 3 2"));
}

TEST_F(DataSourceFromScript, AFailingMemberReachesTheScriptAsAnException) {
  auto source = makeCom<CDataSource>(hosts());
  try {
    // getValue on a missing column fails inside the script; the caller then sees DISP_E_EXCEPTION
    // rather than the member's own E_FAIL.
    callMethod(*script_, L"readAll", {asObject(source), Variant(L"port")});
    FAIL();
  } catch (const ComError& e) {
    EXPECT_EQ(e.hr(), DISP_E_EXCEPTION);
  }
}

}  // namespace
}  // namespace orvane
