// Reports in the scope tree through the headless console: the built snap-in over a temporary
// models folder, the user's answers scripted.
#include <gtest/gtest.h>

#include <QWidget>

#include "analysis/store/file_system_model_tree.h"
#include "host/scope_host.h"
#include "platform/com/call_by_name.h"
#include "platform/oleaut/conversion.h"
#include "platform/ui/control.h"
#include "tests/host/console_fixture.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;

// Drives each model family's Reports node through the headless console, with the user's answers
// scripted. firewallFamily and reportsOnDisk work on the models folder directly through
// FileSystemSimpleModelTree, so a test can compare what the console shows with what was written.
// Each test seeds its families before calling start(). It then expands the tree, reads context
// menus and runs commands, while dialogs_ supplies the confirmation answers and chosen paths.
// newMenu and offers read an item's context menu afresh on every call.
class ReportsRoad : public testing::ConsoleFixture {
 protected:
  // A family of the firewall analysis type with the reports named (besides those its type gives).
  void firewallFamily(const std::wstring& name, std::initializer_list<const wchar_t*> reports) const {
    // A fresh tree over the type's own folder. The family is made from the type's built-in
    // definition, so any reports that type defines are already there.
    FileSystemSimpleModelTree tree(fromUtf8((models() / "Firewall Traffic").string()));
    const auto family = tree.createModelFromFile(
        name, fromUtf8(ORVANE_SOURCE_DIR) + L"/resources/BuiltinModelTypes/FirewallTraffic.xml");
    // Only names the family does not already hold are created, so a name the type gives, or one
    // listed twice, is not added again.
    for (const wchar_t* report : reports)
      if (family->second->findClassification(report) == family->second->classificationsEnd())
        family->second->createClassification(report);
  }
  // Reads the names back through a new tree, in the order the family's container iterates them.
  // The first test expects Report1, Weekly, report2 here, unlike the console's order.
  std::vector<std::wstring> reportsOnDisk(const std::string& type, const std::wstring& family) const {
    FileSystemSimpleModelTree tree(fromUtf8((models() / type).string()));
    std::vector<std::wstring> names;
    // find's result is dereferenced unchecked, so the family must exist on disk.
    const auto found = tree.find(family)->second;
    for (auto it = found->classificationsBegin(); it != found->classificationsEnd(); ++it)
      names.push_back(it->second->name());
    return names;
  }
  // Yields the submenu of the entry named New, or an empty list when the menu has no such entry.
  std::vector<HostMenuEntry> newMenu(ScopeItem id) {
    for (const HostMenuEntry& entry : host_.contextMenu(id))
      if (!entry.submenu.empty() && entry.name == L"New") return entry.submenu;
    return {};
  }
  // Counts only a plain command; an entry of that name that opens a submenu does not match.
  bool offers(ScopeItem id, const std::wstring& name) {
    for (const HostMenuEntry& entry : host_.contextMenu(id))
      if (entry.name == name && entry.submenu.empty()) return true;
    return false;
  }
};

TEST_F(ReportsRoad, AnAnalysisAddsRenamesAndDeletesItsReports) {
  // Names that differ only in case are both seeded and both listed below.
  firewallFamily(L"Edge", {L"Report1", L"report2"});
  start();
  const ScopeItem reports = itemAt({L"Firewall Traffic", L"Edge", L"Reports"});
  ASSERT_NE(reports, 0);
  host_.expand(reports);
  EXPECT_EQ(childTexts(reports), (std::vector<std::wstring>{L"Report1", L"report2"}));
  const auto menu = newMenu(reports);
  ASSERT_EQ(menu.size(), 1u);
  EXPECT_EQ(menu[0].name, L"Add new report");
  EXPECT_TRUE(menu[0].isDefault);

  // Command 4 on the Reports node adds Report3 after the two seeded reports, and running it again
  // gives Report4.
  ASSERT_EQ(host_.command(reports, 4), S_OK);
  const ScopeItem third = host_.childNamed(reports, L"Report3");
  ASSERT_NE(third, 0);
  EXPECT_EQ(host_.selected(), third);
  EXPECT_EQ(host_.lastRenameRequest(), third);  // the name is edited in place at once
  ASSERT_EQ(host_.command(reports, 4), S_OK);
  EXPECT_EQ(childTexts(reports), (std::vector<std::wstring>{L"Report1", L"report2", L"Report3", L"Report4"}));

  host_.select(third);
  EXPECT_TRUE(host_.renameEnabled());
  EXPECT_TRUE(host_.deleteEnabled());
  EXPECT_TRUE(offers(third, L"Export"));
  // The name check ignores case, so REPORT1 clashes with Report1 and the rename is refused with a
  // message.
  EXPECT_FALSE(host_.rename(third, L"REPORT1"));
  EXPECT_EQ(dialogs_.shown.back().caption, L"Report already exists");
  EXPECT_EQ(dialogs_.shown.back().text, L"Report with the name 'REPORT1' already exists.");
  ASSERT_TRUE(host_.rename(third, L"Weekly"));

  const ScopeItem fourth = host_.childNamed(reports, L"Report4");
  host_.select(fourth);
  // The confirmation takes its answer from this script; with No the delete call fails and all four
  // reports stay.
  dialogs_.answers = {Answer::No};
  EXPECT_NE(host_.deleteItem(fourth), S_OK);
  EXPECT_EQ(dialogs_.shown.back().text, L"Do you wish to delete the report Report4?");
  EXPECT_EQ(dialogs_.shown.back().caption, L"Delete report");
  EXPECT_EQ(childTexts(reports).size(), 4u);
  dialogs_.answers = {Answer::Yes};
  EXPECT_EQ(host_.deleteItem(fourth), S_OK);
  EXPECT_EQ(childTexts(reports), (std::vector<std::wstring>{L"Report1", L"report2", L"Weekly"}));
  // On disk the renamed report is Weekly and Report4 is gone; this order differs from the
  // console's.
  EXPECT_EQ(reportsOnDisk("Firewall Traffic", L"Edge"), (std::vector<std::wstring>{L"Report1", L"Weekly", L"report2"}));
  EXPECT_FALSE(fs::exists(models() / "Firewall Traffic" / "Edge" / "Report4"));
}

TEST_F(ReportsRoad, EveryFamilyOpensWithAReportAndACustomModelsReportsStayAsTheyAre) {
  // The Custom Model family is seeded without any reports, yet the console shows Report1 for it
  // and that report is found on disk afterwards.
  family("Custom Model", "Lab");
  firewallFamily(L"Edge", {});
  start();
  for (const wchar_t* type : {L"Custom Model", L"Firewall Traffic"}) {
    const ScopeItem reports = itemAt({type, type == std::wstring(L"Custom Model") ? L"Lab" : L"Edge", L"Reports"});
    ASSERT_NE(reports, 0);
    host_.expand(reports);
    EXPECT_EQ(childTexts(reports), std::vector<std::wstring>{L"Report1"}) << toUtf8(type);
  }
  EXPECT_EQ(reportsOnDisk("Custom Model", L"Lab"), std::vector<std::wstring>{L"Report1"});

  const ScopeItem reports = itemAt({L"Custom Model", L"Lab", L"Reports"});
  // Custom Model reports offer no New entry, and their one report cannot be renamed or deleted.
  EXPECT_TRUE(newMenu(reports).empty());
  const ScopeItem report = host_.childNamed(reports, L"Report1");
  host_.select(report);
  EXPECT_FALSE(host_.renameEnabled());
  EXPECT_FALSE(host_.deleteEnabled());
  ASSERT_TRUE(offers(report, L"Export"));

  // Export into a folder that does not exist yet; a cancelled chooser exports nothing.
  const fs::path folder = registry_.folder().path() / "exports" / "lab";
  // A nullopt path answers the folder chooser as cancelled, so the export returns S_FALSE and
  // creates no folder.
  dialogs_.paths = {std::nullopt};
  EXPECT_EQ(host_.command(report, 4), S_FALSE);
  EXPECT_FALSE(fs::exists(folder));
  // A path whose parent folders do not exist yet is accepted, and the export creates them.
  dialogs_.paths = {fromUtf8(folder.string())};
  EXPECT_EQ(host_.command(report, 4), S_OK);
  EXPECT_TRUE(fs::is_directory(folder));
}

TEST_F(ReportsRoad, ACustomModelsReportShowsItsPageInTheConsole) {
  // Registers the page modules, so that the report's result view can name a control class.
  registerPageModules();
  start();
  ASSERT_EQ(host_.command(itemAt({L"Custom Model"}), 4), S_OK);  // a family as the console makes it
  const ScopeItem report = itemAt({L"Custom Model", L"Model1", L"Reports", L"Report1"});
  ASSERT_NE(report, 0);
  // A selected report yields a control class id instead of rows.
  const HostResultView view = host_.select(report);
  ASSERT_FALSE(view.controlClassId.empty());
  QWidget window;
  window.resize(820, 640);
  const ComPtr<Dispatch> splitter = createControl(view.controlClassId, &window);
  ASSERT_TRUE(splitter);
  // The inner widget is given the window's size before the host is told of the control.
  controlOf(*splitter)->widget()->resize(window.size());
  // When this fails, the streamed text shows the last dialog message, if there was one.
  ASSERT_EQ(host_.controlCreated(splitter), S_OK)
      << (dialogs_.shown.empty() ? std::string() : toUtf8(dialogs_.shown.back().text));
  EXPECT_TRUE(dialogs_.messageTexts().empty());
  // Reaches the category list through dispatch calls by name: the splitter's upper control, then
  // its categories, indexed from 0 to Count-1.
  const ComPtr<Dispatch> list = dispatchOf(getProperty(*splitter, L"upperControl"));
  const ComPtr<Dispatch> categories = dispatchOf(getProperty(*list, L"categories"));
  std::vector<std::int32_t> ids;
  for (std::int32_t i = 0; i < toInt32(getProperty(*categories, L"Count")); ++i)
    ids.push_back(toInt32(getProperty(*dispatchOf(callMethod(*categories, L"getItemAt", {Variant(i)})), L"UniqueID")));
  // The report's own categories follow the data-source page's, the mail category last.
  ASSERT_GE(ids.size(), 4u);
  // Only the last four ids are checked, in this order; the ids before them belong to the
  // data-source page.
  EXPECT_EQ(std::vector<std::int32_t>(ids.end() - 4, ids.end()), (std::vector<std::int32_t>{1001, 1002, 1003, 3000}));
  window.show();
  // Saves a picture of the shown page to the screenshot folder.
  window.grab().save(screenshotPath(QStringLiteral("report-page.png")));
}

}  // namespace
}  // namespace orvane
