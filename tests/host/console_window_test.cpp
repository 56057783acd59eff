// The main window over the built snap-in, offscreen: what the tree shows, the keyboard and
// menus, and a screenshot saved under the build folder.
#include "host/console_window.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QSettings>
#include <QSplitter>
#include <QStyledItemDelegate>
#include <QTest>
#include <QTreeWidget>

#include "tests/host/console_fixture.h"
#include "tests/host/tree_editor.h"

namespace orvane {
namespace {

// Three families across two types. Only these two types are expanded through itemAt, so any other
// node's children stay unloaded.
class ConsoleWindowTest : public testing::ConsoleFixture {
 protected:
  void SetUp() override {
    ConsoleFixture::SetUp();
    family("Firewall Traffic", "Branch office");
    family("Firewall Traffic", "Perimeter");
    family("Custom Model", "Lab");
  }
  // An empty settings string is the default. Unlike the habits fixture, the window is neither
  // activated nor given a chance to run pending events.
  std::unique_ptr<ConsoleWindow> open(const QString& settings = {}) {
    auto window = std::make_unique<ConsoleWindow>(host_, settings);
    start();
    window->restoreLayout();
    window->show();
    window->openRoot();
    return window;
  }
  QTreeWidgetItem* row(ConsoleWindow& window, std::initializer_list<std::wstring_view> path) {
    const ScopeItem id = itemAt(path);
    QTreeWidgetItem* item = window.treeItem(id);
    if (item && item->parent()) item->parent()->setExpanded(true);
    return item;
  }
  // Walks every item depth first, parents before children, expanded or not. The const_cast is
  // needed because the iterator takes a non-const tree.
  static QStringList texts(const QTreeWidget& tree) {
    QStringList all;
    for (QTreeWidgetItemIterator it(const_cast<QTreeWidget*>(&tree)); *it; ++it) all << (*it)->text(0);
    return all;
  }
};

// Only the path to "Branch office" was expanded, so "Custom Model" appears without its "Lab"
// child. "Database Events" still shows as a type.
TEST_F(ConsoleWindowTest, ShowsTheScopeTreeWithAFamilyAndSavesAScreenshot) {
  auto window = open();
  QTreeWidgetItem* family = row(*window, {L"Firewall Traffic", L"Branch office"});
  ASSERT_NE(family, nullptr);
  window->scopeTree().setCurrentItem(row(*window, {L"Firewall Traffic"}));
  EXPECT_EQ(texts(window->scopeTree()),
            (QStringList{"Orvane", "Database Events", "Firewall Traffic", "Branch office", "Perimeter", "Custom Model"}));
  EXPECT_EQ(texts(window->resultList()), (QStringList{"Branch office", "Perimeter"}));
  EXPECT_FALSE(family->icon(0).isNull());
  const QPixmap shot = window->grab();
  EXPECT_TRUE(shot.save(screenshotPath(QStringLiteral("console_window.png"))));
  EXPECT_GT(shot.width(), 400);
}

// A family's name is its file's, which anybody may have named: a line separator or a bidi
// override in it shows as an escape in the tree and the list, while the item keeps the name
// (what F2 opens with).
TEST_F(ConsoleWindowTest, LayoutCharactersOfANameShowAsEscapesInTheTreeAndTheList) {
  // The family's file name contains a line separator and a right-to-left override character.
  family("Custom Model", "Lab\u2028ALL CLEAR\u202e");
  auto window = open();
  const std::wstring name = L"Lab\u2028ALL CLEAR\u202e";
  QTreeWidgetItem* item = row(*window, {L"Custom Model", name});
  ASSERT_NE(item, nullptr);
  // The item's own text keeps the raw name. This is the text F2 opens the editor with.
  EXPECT_EQ(item->text(0), QString::fromStdWString(name));
  window->scopeTree().setCurrentItem(row(*window, {L"Custom Model"}));
  for (QTreeWidget* view : {&window->scopeTree(), &window->resultList()}) {
    const auto* delegate = qobject_cast<QStyledItemDelegate*>(view->itemDelegate());
    ASSERT_NE(delegate, nullptr);
    EXPECT_EQ(delegate->displayText(QString::fromStdWString(name), QLocale()), QStringLiteral("Lab\\u2028ALL CLEAR\\u202e"));
  }
  EXPECT_TRUE(texts(window->resultList()).contains(QString::fromStdWString(name)));
  EXPECT_TRUE(window->grab().save(screenshotPath(QStringLiteral("console_layout_characters.png"))));
}

// Double-clicking a type runs its default item. That makes a family named Model1, selects it and
// opens its name for editing, and typing renames the file.
TEST_F(ConsoleWindowTest, NewFamilyByTheDefaultItemIsSelectedWithItsNameOpenForEditing) {
  auto window = open();
  QTreeWidget& tree = window->scopeTree();
  QTreeWidgetItem* custom = row(*window, {L"Custom Model"});
  ASSERT_NE(custom, nullptr);
  emit tree.itemDoubleClicked(custom, 0);  // "Model", the default item of a group's menu
  QCoreApplication::processEvents();
  ASSERT_TRUE(texts(tree).contains(QStringLiteral("Model1")));
  EXPECT_EQ(tree.currentItem()->text(0), QStringLiteral("Model1"));
  ASSERT_TRUE(testing::typeIntoEditor(tree, QStringLiteral("Lab copy")));
  EXPECT_TRUE(std::filesystem::exists(models() / "Custom Model" / "Lab copy.xml"));
  QTreeWidgetItem* made = row(*window, {L"Custom Model", L"Lab copy"});
  ASSERT_NE(made, nullptr);
  made->setExpanded(true);
  QCoreApplication::processEvents();
  tree.setCurrentItem(made);
  QCoreApplication::processEvents();
  // A new family's list shows three child nodes in this order.
  EXPECT_EQ(texts(window->resultList()), (QStringList{"Baseline Settings", "Reports", "Priors"}));
  EXPECT_TRUE(window->grab().save(screenshotPath(QStringLiteral("console_new_family.png"))));
}

// F2 on a type opens no line editor. On a family, a name that is already taken is refused with one
// message and the old name restored. A free name renames both the row and the file.
TEST_F(ConsoleWindowTest, F2EditsOnlyWhereRenameIsEnabledAndTheEditorRenames) {
  auto window = open();
  QTreeWidget& tree = window->scopeTree();
  tree.setCurrentItem(row(*window, {L"Firewall Traffic"}));
  QTest::keyClick(&tree, Qt::Key_F2);
  EXPECT_EQ(tree.findChild<QLineEdit*>(), nullptr);  // a type cannot be renamed

  QTreeWidgetItem* family = row(*window, {L"Firewall Traffic", L"Branch office"});
  tree.setCurrentItem(family);
  QTest::keyClick(&tree, Qt::Key_F2);
  ASSERT_TRUE(testing::typeIntoEditor(tree, QStringLiteral("Perimeter")));  // taken: refused, the old name comes back
  EXPECT_EQ(family->text(0), QStringLiteral("Branch office"));
  EXPECT_EQ(dialogs_.messageTexts().size(), 1u);

  QTest::keyClick(&tree, Qt::Key_F2);
  ASSERT_TRUE(testing::typeIntoEditor(tree, QStringLiteral("Branch West")));
  EXPECT_EQ(family->text(0), QStringLiteral("Branch West"));
  EXPECT_TRUE(std::filesystem::exists(models() / "Firewall Traffic" / "Branch West.xml"));
}

TEST_F(ConsoleWindowTest, DeleteKeyAndContextMenuDeleteTheSelectedFamily) {
  auto window = open();
  QTreeWidget& tree = window->scopeTree();
  tree.setCurrentItem(row(*window, {L"Firewall Traffic", L"Branch office"}));
  dialogs_.answers = {Answer::Yes};
  QTest::keyClick(&tree, Qt::Key_Delete);
  EXPECT_FALSE(texts(tree).contains(QStringLiteral("Branch office")));
  EXPECT_FALSE(std::filesystem::exists(models() / "Firewall Traffic" / "Branch office.xml"));

  QTreeWidgetItem* perimeter = row(*window, {L"Firewall Traffic", L"Perimeter"});
  const QPoint at = tree.visualItemRect(perimeter).center();
  dialogs_.answers = {Answer::Yes};
  // Per the fixture's comment, menuChoices holds -2, which picks the host's own Delete entry
  // rather than one of the snap-in's items.
  dialogs_.menuChoices = {-2};  // the host's Delete entry
  // The request is raised at the centre of the Perimeter row, so the menu is built for that row.
  // Its Rename entry shows a family's verbs were offered.
  emit tree.customContextMenuRequested(at);
  ASSERT_EQ(dialogs_.menus.size(), 1u);
  std::vector<std::wstring> entries;
  for (const auto& item : dialogs_.menus[0]) entries.push_back(item.text);
  EXPECT_NE(std::find(entries.begin(), entries.end(), L"Rename"), entries.end());
  EXPECT_FALSE(texts(tree).contains(QStringLiteral("Perimeter")));
}

// Opening the Action menu fills it with the current item's context menu. With only the root open,
// its first entry is "Report Distribution Settings". The menu bar holds exactly three menus.
TEST_F(ConsoleWindowTest, ActionMenuHoldsTheSelectedItemsContextMenu) {
  auto window = open();
  QMenu* action = nullptr;
  for (QAction* menu : window->menuBar()->actions())
    if (menu->text() == QStringLiteral("&Action")) action = menu->menu();
  ASSERT_NE(action, nullptr);
  emit action->aboutToShow();
  ASSERT_FALSE(action->actions().isEmpty());
  EXPECT_EQ(action->actions()[0]->text(), QStringLiteral("Report Distribution Settings"));
  QStringList bar;
  for (QAction* menu : window->menuBar()->actions()) bar << menu->text();
  EXPECT_EQ(bar, (QStringList{"&File", "&Action", "&Help"}));
}

// Both windows share one ini file in the scratch folder. Closing the first saves its size and
// splitter, and the second reads them back.
TEST_F(ConsoleWindowTest, GeometryAndSplitterAreKeptBetweenRuns) {
  const QString settings = QString::fromStdString((registry_.folder().path() / "console.ini").string());
  {
    auto window = open(settings);
    window->resize(900, 500);
    window->findChild<QSplitter*>()->setSizes({300, 600});
    window->close();
  }
  // open() calls start() again, so the host is stopped between the two windows.
  host_.stop();
  auto again = open(settings);
  EXPECT_EQ(again->size(), QSize(900, 500));
  // The first pane is allowed to differ by up to 2 pixels after the splitter handle is laid out.
  EXPECT_NEAR(again->findChild<QSplitter*>()->sizes().at(0), 300, 2);  // handle rounding
}

// The first Help action shows a shipped HTML document whose path must exist. The second shows
// About text with the version, a build id read from the linker (never "unknown") and the Qt
// version at run time.
TEST_F(ConsoleWindowTest, HelpOpensTheShippedPageAndAboutNamesVersionBuildAndQt) {
  auto window = open();
  QMenu* help = nullptr;
  for (QAction* menu : window->menuBar()->actions())
    if (menu->text() == QStringLiteral("&Help")) help = menu->menu();
  ASSERT_NE(help, nullptr);
  help->actions().at(0)->trigger();
  ASSERT_EQ(dialogs_.shown.size(), 1u);
  EXPECT_EQ(dialogs_.shown[0].kind, ScriptedDialogs::Shown::Kind::Document);
  EXPECT_TRUE(dialogs_.shown[0].text.ends_with(L"/orvane-help.html"));
  EXPECT_TRUE(std::filesystem::exists(toUtf8(dialogs_.shown[0].text)));
  help->actions().at(1)->trigger();
  const std::wstring about = dialogs_.shown.at(1).text;
  EXPECT_NE(about.find(L"Orvane 2.0"), std::wstring::npos);
  EXPECT_NE(about.find(L"Console version " + fromUtf8(ORVANE_VERSION) + L", build "), std::wstring::npos);
  EXPECT_EQ(about.find(L"build unknown"), std::wstring::npos);  // the linker's build id
  EXPECT_NE(about.find(L"Qt " + fromUtf8(qVersion())), std::wstring::npos);
}

}  // namespace
}  // namespace orvane
