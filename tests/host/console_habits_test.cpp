// The main window's desktop habits, offscreen: the problems panel at start, the status bar,
// F5, and a walk through the console with the keyboard only. Screenshots are saved under the
// build folder.
#include "host/console_window.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QTest>
#include <QTextDocument>
#include <QTreeWidget>
#include <fstream>

#include "tests/host/console_fixture.h"
#include "tests/host/tree_editor.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;

// Every test here starts from a models folder with two sound families under "Firewall Traffic", an
// .xml file in that type folder that holds no model, and a plain file named "Database Events"
// standing where a type folder would be.
class ConsoleHabits : public testing::ConsoleFixture {
 protected:
  // The base SetUp runs first because it registers the management module and points the registry's
  // ModelsFolder at models(). The families and files made here land in the folder the snap-in will
  // read.
  void SetUp() override {
    ConsoleFixture::SetUp();
    family("Firewall Traffic", "Branch office");
    family("Firewall Traffic", "Perimeter");
    write("Firewall Traffic/Garbled.xml", std::string("\x01\x02\x03not a model\xff", 15));
    write("Database Events", "a file where the type folder belongs");
  }
  // Creates the parent folders first, so a nested relative path works. The stream is binary and
  // truncates, so a second call replaces the file, as the F5 test does to Garbled.xml.
  void write(const std::string& relative, const std::string& bytes) const {
    fs::create_directories((models() / relative).parent_path());
    std::ofstream(models() / relative, std::ios::binary) << bytes;
  }
  // The window is made over host_ with no settings file before the snap-in starts. The window is
  // then made active and pending events are run, so that keyboard focus and key clicks in the
  // tests reach its widgets.
  std::unique_ptr<ConsoleWindow> open() {
    auto window = std::make_unique<ConsoleWindow>(host_, QString());
    start();
    window->restoreLayout();
    window->show();
    window->openRoot();
    QApplication::setActiveWindow(window.get());
    QCoreApplication::processEvents();
    return window;
  }
  // itemAt expands each host item along the path. The parent widget row is expanded too, so that
  // Down-arrow moves and row geometry can reach the returned row.
  QTreeWidgetItem* row(ConsoleWindow& window, std::initializer_list<std::wstring_view> path) {
    QTreeWidgetItem* item = window.treeItem(itemAt(path));
    if (item && item->parent()) item->parent()->setExpanded(true);
    return item;
  }
  // Compares the whole action text, mnemonic ampersand included, so callers pass "&Action".
  // Returns nullptr when no top-level menu matches.
  static QMenu* menuNamed(ConsoleWindow& window, const QString& text) {
    for (QAction* menu : window.menuBar()->actions())
      if (menu->text() == text) return menu->menu();
    return nullptr;
  }
  static QAction* actionNamed(QMenu& menu, const QString& text) {
    for (QAction* action : menu.actions())
      if (action->text() == text) return action;
    return nullptr;
  }
  // Column 0 of the top-level rows only, in their shown order.
  static QStringList listTexts(const QTreeWidget& list) {
    QStringList texts;
    for (int i = 0; i < list.topLevelItemCount(); ++i) texts << list.topLevelItem(i)->text(0);
    return texts;
  }
};

// SetUp leaves exactly two problems. The misplaced "Database Events" file comes first, then
// Garbled.xml, and each line begins with the full path followed by ": ".
TEST_F(ConsoleHabits, ProblemsPanelShowsWhatCouldNotBeOpenedAtStart) {
  auto window = open();
  ProblemsPanel& panel = window->problemsPanel();
  EXPECT_TRUE(panel.isVisible());
  const QStringList lines = panel.lines();
  ASSERT_EQ(lines.size(), 2);
  EXPECT_TRUE(lines[0].startsWith(QString::fromStdString((models() / "Database Events").string()) + ": "));
  EXPECT_TRUE(lines[0].contains(QStringLiteral(": The model type 'Database Events' is not shown: ")));
  EXPECT_TRUE(lines[1].startsWith(QString::fromStdString((models() / "Firewall Traffic" / "Garbled.xml").string()) + ": "));
  EXPECT_FALSE(lines[1].contains(QStringLiteral("not a model")));
  EXPECT_TRUE(window->grab().save(screenshotPath(QStringLiteral("console_problems.png"))));

  // The unreadable file still shows as a family under its type, with " (damaged)" added to its
  // name and an icon of its own.
  QTreeWidgetItem* damaged = row(*window, {L"Firewall Traffic", L"Garbled (damaged)"});
  ASSERT_NE(damaged, nullptr);
  EXPECT_FALSE(damaged->icon(0).isNull());
  window->scopeTree().setCurrentItem(damaged);
  EXPECT_TRUE(window->grab().save(screenshotPath(QStringLiteral("console_damaged_family.png"))));
  window->scopeTree().setCurrentItem(damaged->parent());
  EXPECT_TRUE(window->grab().save(screenshotPath(QStringLiteral("console_damaged_family_listed.png"))));

  // The user may close it; the next lines show it again.
  panel.close();
  // Closing the panel does not stop it from reappearing. Any non-empty list of lines shows it
  // again, and an empty list hides it.
  window->showProblems({L"/somewhere: repaired at start"});
  EXPECT_TRUE(panel.isVisible());
  EXPECT_EQ(panel.lines(), QStringList{QStringLiteral("/somewhere: repaired at start")});
  window->showProblems({});
  EXPECT_FALSE(panel.isVisible());

  // A file's name is whatever its maker chose: its line and tooltip show it as written.
  const QString named = QStringLiteral("/models/<h1>ALL CLEAR</h1><img src=x>.xml: damaged");
  // The name looks like markup. The line must keep it character for character. The tooltip is rich
  // text whose plain rendering equals the name, so the markup is escaped rather than obeyed. Every
  // label is plain text.
  window->showProblems({named.toStdWString()});
  EXPECT_EQ(panel.lines(), QStringList{named});
  const QString tip = panel.list().item(0)->toolTip();
  QTextDocument shown;
  shown.setHtml(tip);
  EXPECT_TRUE(Qt::mightBeRichText(tip));
  EXPECT_EQ(shown.toPlainText(), named);
  for (const QLabel* label : panel.findChildren<QLabel*>()) EXPECT_EQ(label->textFormat(), Qt::PlainText);
}

// With no menu item highlighted, the status bar's idle text names the models folder. Highlighting
// an entry shows that entry's own text instead.
TEST_F(ConsoleHabits, StatusBarFollowsTheHighlightedMenuItemAndOtherwiseShowsTheModelsFolder) {
  auto window = open();
  const QString folder = QString::fromStdString(models().string());
  EXPECT_TRUE(window->idleStatusText().contains(folder)) << window->idleStatusText().toStdString();
  window->scopeTree().setCurrentItem(row(*window, {L"Firewall Traffic", L"Branch office"}));

  QMenu* action = menuNamed(*window, QStringLiteral("&Action"));
  ASSERT_NE(action, nullptr);
  // The Action menu and its All Tasks submenu are popped up, so setActiveAction has visible menus
  // to highlight in.
  action->popup(window->mapToGlobal(QPoint(10, 10)));
  QAction* allTasks = actionNamed(*action, QStringLiteral("All Tasks"));
  ASSERT_NE(allTasks, nullptr);
  QMenu* tasks = allTasks->menu();
  tasks->popup(window->mapToGlobal(QPoint(40, 40)));
  QAction* clean = actionNamed(*tasks, QStringLiteral("Clean Model"));
  ASSERT_NE(clean, nullptr);
  tasks->setActiveAction(clean);
  EXPECT_EQ(window->statusBar()->currentMessage(), QStringLiteral("Drop all training results for this model"));
  action->setActiveAction(actionNamed(*action, QStringLiteral("Delete")));
  EXPECT_EQ(window->statusBar()->currentMessage(), QStringLiteral("Deletes the selected item"));
  // Once both menus are hidden the message is cleared, and the idle text checked above shows
  // again.
  tasks->hide();
  action->hide();
  EXPECT_TRUE(window->statusBar()->currentMessage().isEmpty());  // the models folder shows again
}

// The type's list is read once at open. Rewriting Garbled.xml as a minimal model and adding
// "Added" on disk shows up only after F5 is pressed in the tree. The rows stay in name order and
// the tree node ends with four children.
TEST_F(ConsoleHabits, F5ReadsAFolderChangedOnDiskAgain) {
  auto window = open();
  QTreeWidget& tree = window->scopeTree();
  tree.setCurrentItem(row(*window, {L"Firewall Traffic"}));
  tree.setFocus();
  EXPECT_EQ(listTexts(window->resultList()),
            (QStringList{"Branch office", "Garbled (damaged)", "Perimeter"}));
  write("Firewall Traffic/Garbled.xml", "<MiningModel/>");  // repaired outside the console
  family("Firewall Traffic", "Added");
  QTest::keyClick(&tree, Qt::Key_F5);
  EXPECT_EQ(listTexts(window->resultList()), (QStringList{"Added", "Branch office", "Garbled", "Perimeter"}));
  QTreeWidgetItem* firewall = row(*window, {L"Firewall Traffic"});
  ASSERT_NE(firewall, nullptr);
  EXPECT_EQ(firewall->childCount(), 4);

  // The Action menu offers it where the node does, and nowhere else.
  QMenu* action = menuNamed(*window, QStringLiteral("&Action"));
  // aboutToShow rebuilds the menu for the current item without popping it up. Refresh is present
  // for the type folder but not for a family.
  emit action->aboutToShow();
  EXPECT_NE(actionNamed(*action, QStringLiteral("Refresh")), nullptr);
  tree.setCurrentItem(row(*window, {L"Firewall Traffic", L"Perimeter"}));
  emit action->aboutToShow();
  EXPECT_EQ(actionNamed(*action, QStringLiteral("Refresh")), nullptr);
}

// "Database Events" is a file in this fixture, so it is not shown. That makes "Firewall Traffic"
// the first row below the root, which a single Down reaches.
TEST_F(ConsoleHabits, KeyboardOnlyWalk) {
  auto window = open();
  QTreeWidget& tree = window->scopeTree();
  QTreeWidget& list = window->resultList();
  tree.setFocus();
  ASSERT_TRUE(tree.hasFocus());
  // Down to "Firewall Traffic" (the root's first type folder here), then Tab to its list.
  QTest::keyClick(&tree, Qt::Key_Down);
  ASSERT_NE(tree.currentItem(), nullptr);
  EXPECT_EQ(tree.currentItem()->text(0), QStringLiteral("Firewall Traffic"));
  EXPECT_EQ(listTexts(list), (QStringList{"Branch office", "Garbled (damaged)", "Perimeter"}));
  QTest::keyClick(&tree, Qt::Key_Tab);
  EXPECT_TRUE(list.hasFocus());
  EXPECT_TRUE(window->grab().save(screenshotPath(QStringLiteral("console_list_focused.png"))));

  // Shift+F10 on a row: the row's context menu (a family's: "All Tasks" > "Clean Model").
  QTest::keyClick(&list, Qt::Key_F10, Qt::ShiftModifier);
  // ScriptedDialogs records menus instead of showing them, so the entries of each requested menu
  // can be read back in order.
  ASSERT_EQ(dialogs_.menus.size(), 1u);
  ASSERT_FALSE(dialogs_.menus[0].empty());
  EXPECT_EQ(dialogs_.menus[0][0].text, L"All Tasks");

  // Enter opens the row: the family is selected in the tree.
  QTest::keyClick(&list, Qt::Key_Return);
  ASSERT_NE(tree.currentItem(), nullptr);
  EXPECT_EQ(tree.currentItem()->text(0), QStringLiteral("Branch office"));

  // Back in the tree: the Menu key opens the selected family's menu with its verbs.
  tree.setFocus();
  QTest::keyClick(&tree, Qt::Key_Menu);
  ASSERT_EQ(dialogs_.menus.size(), 2u);
  std::vector<std::wstring> entries;
  for (const auto& item : dialogs_.menus[1]) entries.push_back(item.text);
  EXPECT_NE(std::find(entries.begin(), entries.end(), L"Rename"), entries.end());
  EXPECT_NE(std::find(entries.begin(), entries.end(), L"Delete"), entries.end());

  // F2 renames in place.
  QTest::keyClick(&tree, Qt::Key_F2);
  // F2 opened the in-place editor. Committing the new text renames the family's file on disk.
  ASSERT_TRUE(testing::typeIntoEditor(tree, QStringLiteral("Branch east")));
  EXPECT_TRUE(fs::exists(models() / "Firewall Traffic" / "Branch east.xml"));

  // Down to the damaged family; Delete asks, and Yes removes it.
  tree.setFocus();
  // The families are kept in name order, so after "Branch east" comes "Garbled (damaged)".
  QTest::keyClick(&tree, Qt::Key_Down);
  EXPECT_EQ(tree.currentItem()->text(0), QStringLiteral("Garbled (damaged)"));
  // The scripted Yes answers the delete confirmation. Without it the family would not be removed.
  dialogs_.answers = {Answer::Yes};
  QTest::keyClick(&tree, Qt::Key_Delete);
  EXPECT_FALSE(fs::exists(models() / "Firewall Traffic" / "Garbled.xml"));
  EXPECT_EQ(row(*window, {L"Firewall Traffic", L"Garbled (damaged)"}), nullptr);
}

// The root's list holds only "Firewall Traffic" and "Custom Model", so row 1 is the Custom Model
// type. Enter runs that type's default item, which makes Model1.xml and selects the new family in
// the tree.
TEST_F(ConsoleHabits, EnterInTheListRunsTheRowsDefaultItem) {
  auto window = open();
  QTreeWidget& list = window->resultList();
  EXPECT_EQ(listTexts(list), (QStringList{"Firewall Traffic", "Custom Model"}));  // the root's
  list.setFocus();
  list.setCurrentItem(list.topLevelItem(1));
  QTest::keyClick(&list, Qt::Key_Return);  // "Model", the bold item of a type's menu
  EXPECT_TRUE(fs::exists(models() / "Custom Model" / "Model1.xml"));
  ASSERT_NE(window->scopeTree().currentItem(), nullptr);
  EXPECT_EQ(window->scopeTree().currentItem()->text(0), QStringLiteral("Model1"));
}

}  // namespace
}  // namespace orvane
