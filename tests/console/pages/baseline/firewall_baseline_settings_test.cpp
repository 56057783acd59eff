// The built-in firewall type's "Baseline Settings" categories with its real schema components:
// a family made from the type file, the components installed in its models folder.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>

#include "analysis/store/builtin_schemas.h"
#include "analysis/store/file_system_model_family.h"
#include "analysis/store/settings_paths.h"
#include "console/pages/baseline/analysis_configuration_controller.h"
#include "console/pages/common/page_items.h"
#include "platform/oleaut/conversion.h"
#include "platform/oleaut/utf8.h"
#include "platform/script/object_binding.h"
#include "platform/ui/scripted_dialogs.h"
#include "tests/console/pages/common/page_fixture.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;

// Each test gets a fresh temporary models folder holding the installed built-in schema components
// and a copy of the firewall type file as Firewall1.xml. The controller has already built the
// page's categories from that family.
struct FirewallBaseline : testing::PageTest {
  // dialogs is declared before scope, so it exists when scope is built. Messages the page shows
  // then land in dialogs, where the tests read them.
  FirewallBaseline() : scope(dialogs) {}
  void SetUp() override {
    PageTest::SetUp();
    std::string pattern = (fs::temp_directory_path() / "orvane-firewall-baseline-XXXXXX").string();
    // mkdtemp rewrites the trailing XXXXXX in place, which is why the pattern is held in a mutable
    // string and passed through data().
    folder = ::mkdtemp(pattern.data());
    // installBuiltinSchemas returns an empty collection when every component was installed; any
    // failure stops the test here.
    ASSERT_TRUE(installBuiltinSchemas(getBuiltinModelTypesFolder(), models()).empty());
    fs::copy_file(fs::path(getBuiltinModelTypesFolder()) / "FirewallTraffic.xml", folder / "Firewall1.xml");
    family = std::make_shared<FileSystemModelFamily>(fromUtf8((folder / "Firewall1.xml").string()));
    // Scripted components created for the page may reach only this models folder.
    context.allowedRoots = {models()};
    // Components are created through the fixture's context. The list-file editing callback always
    // answers false.
    controller = std::make_shared<AnalysisConfigurationController>(
        family, models(),
        [this](const ScriptObjectSettings& settings) { return createObjectWithProperties(settings, context); },
        [](const ListFileEditing&) { return false; });
    // Categories are built before any test body runs, so tests find their items already in place.
    controller->BuildCategories(*categories);
  }
  void TearDown() override { fs::remove_all(folder); }

  std::wstring models() const { return fromUtf8(folder.string()); }
  // Reloads the custom schemas from disk on each call, so it reads what was stored, not what the
  // page holds. Entry is a position in map order: entry 1 is the second schema. An absent name
  // gives an empty Variant.
  Variant saved(std::size_t entry, const wchar_t* name) {
    CustomSchemaMap schemas;
    family->configuration().document()->loadCustomSchemas(models(), schemas);
    for (const auto& [n, v] : std::next(schemas.begin(), static_cast<std::ptrdiff_t>(entry))->second)
      if (n == name) return v;
    return Variant();
  }

  ScriptedDialogs dialogs;
  ScopedUserDialogs scope;
  fs::path folder;
  ScriptHostContext context;
  std::shared_ptr<FileSystemModelFamily> family;
  std::shared_ptr<AnalysisConfigurationController> controller;
};

TEST_F(FirewallBaseline, TheSequenceCategoryHoldsThePortListsAndTheScanCategoryIsHidden) {
  // No message was shown while building, so every item stands at its expected id.
  EXPECT_TRUE(dialogs.messageTexts().empty()) << "every item stands at the id the page expects";
  const ComPtr<Dispatch> sequence = findCategory(*categories, AnalysisConfigurationController::kSequenceCategory);
  EXPECT_TRUE(changeType(getProperty(*sequence, L"checked"), VT_BOOL).boolean()) << "the schemas start used";
  for (std::int32_t popup : {controller->knownPortsId(), controller->publicPortsId()})
    EXPECT_TRUE(changeType(getProperty(*dispatchOf(callMethod(*sequence, L"findPopupEditProperty", {Variant(popup)})),
                                       L"enabled"),
                           VT_BOOL)
                    .boolean())
        << popup;
  EXPECT_EQ(controller->firstScriptId(), 2006);
  EXPECT_EQ(controller->scanCategoryId(), 2009);
  EXPECT_FALSE(changeType(getProperty(*findCategory(*categories, controller->scanCategoryId()), L"Visible"), VT_BOOL)
                   .boolean());
  // Refreshes the control and saves the grid at 640 by 360 as a screenshot.
  callMethod(*control, L"RefreshNow");
  grid()->resize(640, 360);
  grid()->grab().save("/tmp/orvane-firewall-baseline.png");

  // A path item changed to a list that reads is kept; one that does not is refused with the
  // component's reason, and the kept value stays.
  const fs::path ports = folder / "ports.csv";
  // The list is copied into the models folder, the only root scripts may reach.
  fs::copy_file(fs::path(getBuiltinModelTypesFolder()) / "knownSevicePorts.csv", ports);
  const ComPtr<Dispatch> path = dispatchOf(callMethod(*sequence, L"findPathProperty", {Variant(2006)}));
  putProperty(*path, L"value", Variant(fromUtf8(ports.string())));
  controller->OnPathChanged(path);
  EXPECT_EQ(saved(0, L"knownServicePorts"), Variant(fromUtf8(ports.string())));
  EXPECT_EQ(saved(1, L"knownServicePorts"), Variant(fromUtf8(ports.string()))) << "entry 2 follows";
  // A file that does not exist is refused: one message naming it, and the stored path stays the
  // earlier one.
  putProperty(*path, L"value", Variant(fromUtf8((folder / "missing.csv").string())));
  controller->OnPathChanged(path);
  ASSERT_EQ(dialogs.messageTexts().size(), 1u);
  EXPECT_NE(dialogs.messageTexts()[0].find(L"missing.csv"), std::wstring::npos);
  EXPECT_EQ(saved(0, L"knownServicePorts"), Variant(fromUtf8(ports.string())));
}

TEST_F(FirewallBaseline, TickingTheSequenceCategoryStoresTheUseOfAllThreeEntries) {
  const ComPtr<Dispatch> sequence = findCategory(*categories, AnalysisConfigurationController::kSequenceCategory);
  // Unticking and then ticking shows that each state is stored, not just the initial one.
  for (bool checked : {false, true}) {
    putProperty(*sequence, L"checked", Variant::fromBool(checked));
    EXPECT_TRUE(controller->OnCategoryChanged(sequence));
    for (std::size_t entry : {0u, 1u, 2u})
      EXPECT_EQ(changeType(saved(entry, L"impl__isUsed"), VT_BOOL).boolean(), checked) << entry;
  }
  // Changing the use leaves the other settings of entry 2 as stored, maxInterval among them.
  EXPECT_EQ(toInt32(saved(2, L"maxInterval")), 1200);
}

}  // namespace
}  // namespace orvane
