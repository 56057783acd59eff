// A configuration page whose script component fills the grid in setupConfigUI and observes it,
// all through dispatch by name, as the console's script-driven pages do.
#include <gtest/gtest.h>

#include <filesystem>

#include "controls/gui/property_list_control.h"
#include "platform/com/call_by_name.h"
#include "platform/oleaut/utf8.h"
#include "platform/script/script_component.h"
#include "tests/controls/gui/property_test_support.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;

// Each test starts after the script has filled the grid: SetUp copies the script into a fresh
// temporary directory, binds it with only that directory allowed, shows the control, and calls
// setupConfigUI with the control as its argument.
class PropertyScriptPage : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the XXXXXX in place, so the pattern must be a writable array; the ASSERT
    // ends SetUp if the directory can't be made.
    char pattern[] = "/tmp/orvane-proplist-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    fs::copy_file(fs::path(ORVANE_FIXTURES_DIR) / "scripts" / "property_page.wsc", dir_ / "property_page.wsc");
    ScriptHostContext context;
    // Limits the script host to the temporary directory, which holds the copied script.
    context.allowedRoots = {fromUtf8(dir_.string())};
    page = bindScriptComponent(L"script:" + fromUtf8((dir_ / "property_page.wsc").string()), context);
    control = makeCom<PropertyListControl>();
    control->widget()->resize(480, 320);
    control->widget()->show();
    QApplication::setActiveWindow(control->widget());
    // The script builds all categories and items here, before any test body runs.
    callMethod(*page, L"setupConfigUI", {Variant::fromDispatch(ComPtr<Unknown>(control))});
  }
  void TearDown() override {
    // Releases the control and the script page before deleting the directory that held the script.
    control = {};
    page = {};
    fs::remove_all(dir_);
  }
  PropertyList& grid() { return *control->grid(); }
  std::vector<std::wstring> rowNames() {
    std::vector<std::wstring> names;
    for (int i = 0; i < grid().rowCount(); ++i) names.push_back(grid().rowAt(i)->name());
    return names;
  }
  int rowNamed(const std::wstring& name) {
    for (int i = 0; i < grid().rowCount(); ++i) {
      if (grid().rowAt(i)->name() == name) return i;
    }
    return -1;
  }
  // Reads the script's record of changes, one "id=value;" entry for each change it has heard.
  std::wstring changes() { return toText(getProperty(*page, L"changes")); }

  fs::path dir_;
  ScriptedDialogs dialogs;
  ScopedUserDialogs dialogsInUse{dialogs};
  ComPtr<ScriptComponent> page;
  ComPtr<PropertyListControl> control;
};

// The rows follow the order the script added them, and readBack returns the values the script
// reads back, joined by '|'.
TEST_F(PropertyScriptPage, TheScriptFillsTheGridAndReadsItBack) {
  EXPECT_EQ(rowNames(), (std::vector<std::wstring>{L"Connection", L"Server", L"Password", L"Trusted",
                                                    L"Kind", L"Log file", L"Extra", L"Port"}));
  EXPECT_EQ(callMethod(*page, L"readBack", {Variant::fromDispatch(ComPtr<Unknown>(control))}),
            Variant(L"db1|1|1|CSV,SQL,,7"));
  // Checks flags the script set on category 2100 and on its item 2101.
  auto extra = control->categoriesObject()->findCategory(Variant(std::int32_t{2100}));
  EXPECT_TRUE(extra->showCheckbox());
  EXPECT_TRUE(extra->findStringProperty(Variant(std::int32_t{2101}))->isInteger());
  // No message box appeared, so the script raised no error.
  EXPECT_TRUE(dialogs.messageTexts().empty());
}

// A click and a typed value each reach the script once, and the row rebuild it asks for shows at
// once.
TEST_F(PropertyScriptPage, TheScriptHearsEachCommittedItemAndRebuildsTheRowsBelow) {
  const int trusted = rowNamed(L"Trusted");
  // Three quarters of the way across the viewport lies in the value column of the row found above.
  const QPoint value(grid().viewport()->width() * 3 / 4, grid().rowRect(trusted).center().y());
  QTest::mouseClick(grid().viewport(), Qt::LeftButton, {}, value);
  // The script heard id 2004 become true and rebuilt the rows, so "Hidden" now appears before
  // "Extra".
  EXPECT_EQ(changes(), L"2004=true;");
  EXPECT_EQ(rowNames(), (std::vector<std::wstring>{L"Connection", L"Server", L"Password", L"Trusted",
                                                    L"Kind", L"Log file", L"Hidden", L"Extra", L"Port"}));
  // A text typed into the editor reaches the script once, when the editor is left.
  grid().setFocus();
  grid().selectRow(rowNamed(L"Server"));
  // Tab opens the editor on the Server row; the typed keys go to whichever widget has focus, and
  // Return commits.
  QTest::keyClick(&grid(), Qt::Key_Tab);
  QTest::keyClicks(QApplication::focusWidget(), "db2");
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  // One new entry for id 2002 after Return, none for each key typed.
  EXPECT_EQ(changes(), L"2004=true;2002=db2;");
  // The script supplies the choices when the list opens.
  grid().selectRow(rowNamed(L"Kind"));
  // Opening the list asks the script for the choices, and it supplies three.
  grid().choiceEditor()->openOrCloseList();
  EXPECT_EQ(grid().choiceEditor()->list()->count(), 3);
  grid().choiceEditor()->closeList();
  EXPECT_TRUE(dialogs.messageTexts().empty());
}

}  // namespace
}  // namespace orvane
