// The headless driver: the built snap-in loaded by class id through the registry, driven
// through the console interfaces against a temporary models folder.
#include "host/scope_host.h"

#include <gtest/gtest.h>

#include "tests/host/console_fixture.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;

// Checks ScopeHost driving the snap-in as a whole. Each test seeds families in a temporary models
// folder, calls start(), and then works the scope tree through expand, select, rename, delete,
// context menus, help and about. It checks both the scope items and the files left on disk.
// dialogs_ records every message shown and answers confirmations from a script, so refusals are
// checked by their text. Rename and delete act only on the item that is selected.
class HeadlessConsole : public testing::ConsoleFixture {};

TEST_F(HeadlessConsole, StartsOnAFreshModelsFolderAndExpandingTwiceInsertsOnce) {
  start();
  for (const char* type : {"Custom Model", "Database Events", "Firewall Traffic"})
    EXPECT_TRUE(fs::is_directory(models() / type)) << type;  // made on first start
  ASSERT_NE(host_.item(host_.rootItem()), nullptr);
  EXPECT_EQ(host_.item(host_.rootItem())->text, L"Orvane");
  // Both expansions of the root return S_OK; the count below shows the second one inserted
  // nothing.
  EXPECT_EQ(host_.expand(host_.rootItem()), S_OK);
  EXPECT_EQ(host_.expand(host_.rootItem()), S_OK);
  EXPECT_EQ(childTexts(host_.rootItem()),
            (std::vector<std::wstring>{L"Database Events", L"Firewall Traffic", L"Custom Model"}));
  // Four items: the root and its three type groups.
  EXPECT_EQ(host_.itemCount(), 4u);
  EXPECT_FALSE(host_.image(4).isNull());  // the snap-in loaded its strips
  EXPECT_FALSE(host_.image(5).isNull());
}

TEST_F(HeadlessConsole, StartsWithAnUnreadableFamilyAndShowsTheFamiliesOfEveryType) {
  family("Firewall Traffic", "Branch office");
  family("Firewall Traffic", "Perimeter");
  family("Custom Model", "Lab");
  // Ten raw bytes that no family reader can parse, written beside two valid families.
  registry_.folder().write("Models/Firewall Traffic/Broken.xml", std::string("\xff\xfe\x00garbage", 10));
  start();
  host_.expand(host_.rootItem());
  const ScopeItem firewall = itemAt({L"Firewall Traffic"});
  host_.expand(firewall);
  // A second expand of the group must not add its families again.
  host_.expand(firewall);
  // The broken family is listed in its place, marked, without children.
  EXPECT_EQ(childTexts(firewall), (std::vector<std::wstring>{L"Branch office", L"Broken (damaged)", L"Perimeter"}));
  // The damaged family is listed by its file name with " (damaged)" appended, and it has no
  // children.
  EXPECT_FALSE(host_.item(itemAt({L"Firewall Traffic", L"Broken (damaged)"}))->hasChildren);
  const ScopeItem custom = itemAt({L"Custom Model"});
  host_.expand(custom);
  EXPECT_EQ(childTexts(custom), std::vector<std::wstring>{L"Lab"});
  EXPECT_TRUE(fs::exists(models() / "Firewall Traffic" / "Broken.xml"));  // not touched
  EXPECT_TRUE(host_.item(firewall)->hasChildren);
  // Every family has its "Baseline Settings" and "Reports", known without reading its file.
  EXPECT_TRUE(host_.item(itemAt({L"Firewall Traffic", L"Perimeter"}))->hasChildren);
}

TEST_F(HeadlessConsole, SelectShowsTheChildListAndVerbsFollowTheSelection) {
  family("Firewall Traffic", "Branch office");
  start();
  host_.expand(host_.rootItem());
  // Selecting the root shows its three groups as rows, in tree order, and no control.
  HostResultView view = host_.select(host_.rootItem());
  EXPECT_TRUE(view.controlClassId.empty());
  ASSERT_EQ(view.rows.size(), 3u);
  EXPECT_EQ(view.rows[1].text, L"Firewall Traffic");
  EXPECT_EQ(view.rows[0].image, 4);
  EXPECT_FALSE(host_.renameEnabled());

  const ScopeItem branch = itemAt({L"Firewall Traffic", L"Branch office"});
  host_.select(branch);
  EXPECT_TRUE(host_.renameEnabled());
  EXPECT_TRUE(host_.deleteEnabled());
  // A type group, unlike a family, can be neither renamed nor deleted.
  host_.select(itemAt({L"Firewall Traffic"}));
  EXPECT_FALSE(host_.renameEnabled());
  EXPECT_FALSE(host_.deleteEnabled());
}

TEST_F(HeadlessConsole, RenameAcceptedMovesTheFamilyAndRefusedKeepsIt) {
  family("Firewall Traffic", "Branch office");
  family("Firewall Traffic", "Perimeter");
  start();
  const ScopeItem branch = itemAt({L"Firewall Traffic", L"Branch office"});
  EXPECT_FALSE(host_.rename(branch, L"Branch West"));  // not selected: the verb is off
  host_.select(branch);
  // An accepted rename moves both the family's XML file and its folder to the new name.
  EXPECT_TRUE(host_.rename(branch, L"Branch West"));
  EXPECT_EQ(host_.item(branch)->text, L"Branch West");
  EXPECT_TRUE(fs::exists(models() / "Firewall Traffic" / "Branch West.xml"));
  EXPECT_TRUE(fs::is_directory(models() / "Firewall Traffic" / "Branch West"));
  // The host was told at least once to refresh its view.
  EXPECT_GE(host_.viewChanges(), 1);

  // Names clash without regard to case, so PERIMETER is refused because of Perimeter.
  EXPECT_FALSE(host_.rename(branch, L"PERIMETER"));
  EXPECT_EQ(dialogs_.messageTexts(), std::vector<std::wstring>{L"Model with the name 'PERIMETER' already exists."});
  // A name holding path parts is refused, and nothing is written outside the type's folder.
  EXPECT_FALSE(host_.rename(branch, L"../escape"));
  EXPECT_EQ(dialogs_.shown.size(), 2u);  // the reason, shown
  EXPECT_EQ(host_.item(branch)->text, L"Branch West");
  EXPECT_TRUE(fs::exists(models() / "Firewall Traffic" / "Branch West.xml"));
  EXPECT_FALSE(fs::exists(models() / "escape.xml"));
}

TEST_F(HeadlessConsole, DeleteAsksAndRemovesTheItemAndTheFamily) {
  family("Firewall Traffic", "Branch office");
  family("Firewall Traffic", "Perimeter");
  start();
  const ScopeItem branch = itemAt({L"Firewall Traffic", L"Branch office"});
  EXPECT_EQ(host_.deleteItem(branch), S_FALSE);  // not selected
  host_.select(branch);
  // Answering No leaves both the item and its file in place.
  dialogs_.answers = {Answer::No};
  host_.deleteItem(branch);
  EXPECT_NE(host_.item(branch), nullptr);
  EXPECT_TRUE(fs::exists(models() / "Firewall Traffic" / "Branch office.xml"));

  dialogs_.answers = {Answer::Yes};
  EXPECT_EQ(host_.deleteItem(branch), S_OK);
  // After the delete the item is gone and the selection is cleared to 0.
  EXPECT_EQ(host_.item(branch), nullptr);
  EXPECT_EQ(host_.selected(), 0);
  EXPECT_EQ(childTexts(itemAt({L"Firewall Traffic"})), std::vector<std::wstring>{L"Perimeter"});
  EXPECT_FALSE(fs::exists(models() / "Firewall Traffic" / "Branch office.xml"));
  // The family's folder is removed along with its XML file.
  EXPECT_FALSE(fs::exists(models() / "Firewall Traffic" / "Branch office"));
}

TEST_F(HeadlessConsole, RootContextMenuOffersReportDistributionSettings) {
  start();
  const std::vector<HostMenuEntry> menu = host_.contextMenu(host_.rootItem());
  // The root's menu holds exactly one plain command, with command id 4.
  ASSERT_EQ(menu.size(), 1u);
  EXPECT_EQ(menu[0].name, L"Report Distribution Settings");
  EXPECT_EQ(menu[0].commandId, 4);
  EXPECT_TRUE(menu[0].submenu.empty());
  // A group node offers only its own "New" command, not the root's.
  const std::vector<HostMenuEntry> groupMenu = host_.contextMenu(itemAt({L"Custom Model"}));
  ASSERT_EQ(groupMenu.size(), 1u);
  ASSERT_EQ(groupMenu[0].submenu.size(), 1u);
  EXPECT_EQ(groupMenu[0].submenu[0].name, L"Model");
}

TEST_F(HeadlessConsole, HelpAndAboutComeFromTheSnapIn) {
  start();
  // helpTopic and aboutText return optionals; each must hold a value here.
  const auto topic = host_.helpTopic();
  ASSERT_TRUE(topic);
  EXPECT_TRUE(topic->ends_with(L"/orvane-help.html"));
  const auto about = host_.aboutText();
  ASSERT_TRUE(about);
  EXPECT_NE(about->find(L"Version: 2.0.71.0"), std::wstring::npos);
  EXPECT_FALSE(host_.snapInImage().isNull());
}

TEST_F(HeadlessConsole, AnUnregisteredSnapInFailsToStartWithAClearError) {
  // A fresh host without the fixture's registry is started on a class id that is not registered,
  // so start throws ComError instead of returning.
  ScopeHost other;
  EXPECT_THROW(other.start(guid("00000000-0000-0000-0000-0000000000AB"), L"x"), ComError);
}

}  // namespace
}  // namespace orvane
