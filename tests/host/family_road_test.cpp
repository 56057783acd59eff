// The families of the scope tree through the headless console: the built snap-in over a
// temporary models folder, the user's answers scripted.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "analysis/store/file_system_model_tree.h"
#include "analysis/store/serializer.h"
#include "host/scope_host.h"
#include "tests/host/console_fixture.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;

// Checks the console against a fresh read of the models folder, so each test sees what was written
// to disk, not what the host keeps in memory.
class FamilyRoad : public testing::ConsoleFixture {
 protected:
  // The tree as a later start of the console would read it.
  std::vector<std::wstring> familiesOnDisk(const std::string& type) const {
    // A new tree over the type folder each call; the names come in the tree's own iteration order.
    FileSystemSimpleModelTree tree(fromUtf8((models() / type).string()));
    std::vector<std::wstring> names;
    for (auto it = tree.begin(); it != tree.end(); ++it) names.push_back(it->second->name());
    return names;
  }
  std::size_t clustersOnDisk(const std::string& type, const std::wstring& family) const {
    FileSystemSimpleModelTree tree(fromUtf8((models() / type).string()));
    // The family must exist: the result of find is dereferenced without a check.
    return tree.find(family)->second->modelCount();
  }
  // The submenu of the "New" group, or an empty list when the item offers no such group.
  std::vector<HostMenuEntry> newMenu(ScopeItem id) {
    for (const HostMenuEntry& entry : host_.contextMenu(id))
      if (!entry.submenu.empty() && entry.name == L"New") return entry.submenu;
    return {};
  }
};

TEST_F(FamilyRoad, EmptyModelsFolderCreateRenameCleanAndDeleteAFamily) {
  start();
  const ScopeItem custom = itemAt({L"Custom Model"});
  host_.expand(custom);
  // Command 4 makes a family; in an empty type it gets the first number, Model1.
  ASSERT_EQ(host_.command(custom, 4), S_OK);
  const ScopeItem made = host_.childNamed(custom, L"Model1");
  ASSERT_NE(made, 0);
  EXPECT_EQ(host_.selected(), made);
  EXPECT_EQ(host_.lastRenameRequest(), made);  // the name is edited in place at once
  EXPECT_TRUE(fs::exists(models() / "Custom Model" / "Model1.xml"));

  // A rename also renames on disk: the fresh read finds only the new name.
  ASSERT_TRUE(host_.rename(made, L"Lab traffic"));
  EXPECT_EQ(familiesOnDisk("Custom Model"), std::vector<std::wstring>{L"Lab traffic"});

  dialogs_.answers = {Answer::Yes};
  // Command 1001 asks before it cleans, and the question names the family by its current name.
  EXPECT_EQ(host_.command(made, 1001), S_OK);
  EXPECT_EQ(dialogs_.shown.back().text,
            L"Do you wish to discard all training and classification results for the model Lab traffic?");

  dialogs_.answers = {Answer::Yes};
  // With Yes, the family leaves both the tree and the disk, and no error message is shown.
  EXPECT_EQ(host_.deleteItem(made), S_OK);
  EXPECT_TRUE(childTexts(custom).empty());
  EXPECT_TRUE(familiesOnDisk("Custom Model").empty());
  EXPECT_FALSE(fs::exists(models() / "Custom Model" / "Lab traffic"));
  EXPECT_EQ(dialogs_.messageTexts(), std::vector<std::wstring>{});  // nothing failed
}

TEST_F(FamilyRoad, NewFamiliesTakeTheFirstFreeNumberAndTheirTypesMenuText) {
  // Model1 and model2 are taken, the case not counted, so the next free number is 3 and the new
  // family is Model3.
  family("Custom Model", "Model1");
  family("Custom Model", "model2");
  start();
  const ScopeItem custom = itemAt({L"Custom Model"});
  const ScopeItem firewall = itemAt({L"Firewall Traffic"});
  const std::vector<HostMenuEntry> customMenu = newMenu(custom);
  ASSERT_EQ(customMenu.size(), 1u);
  // Each type has its own text for the new-family entry: "Model" for custom, "Analysis" for
  // firewall.
  EXPECT_EQ(customMenu[0].name, L"Model");
  EXPECT_EQ(customMenu[0].statusText, L"Creates a new empty model");
  EXPECT_TRUE(customMenu[0].isDefault);
  ASSERT_EQ(newMenu(firewall).size(), 1u);
  EXPECT_EQ(newMenu(firewall)[0].name, L"Analysis");

  ASSERT_EQ(host_.command(custom, 4), S_OK);
  EXPECT_EQ(childTexts(custom), (std::vector<std::wstring>{L"Model1", L"model2", L"Model3"}));
  // A group not expanded before: the command shows it with its new family.
  ASSERT_EQ(host_.command(firewall, 4), S_OK);
  EXPECT_EQ(childTexts(firewall), std::vector<std::wstring>{L"Firewall1"});
  EXPECT_EQ(host_.selected(), host_.childNamed(firewall, L"Firewall1"));

  // A built-in family is a copy of its type's document with one cluster; a custom one has none.
  EXPECT_EQ(clustersOnDisk("Firewall Traffic", L"Firewall1"), 1u);
  EXPECT_EQ(clustersOnDisk("Custom Model", L"Model3"), 0u);
  std::ifstream file(models() / "Firewall Traffic" / "Firewall1.xml");
  std::stringstream text;
  text << file.rdbuf();
  // The built-in family's document records the type it was copied from.
  EXPECT_NE(text.str().find("typeName=\"Firewall Traffic\""), std::string::npos);

  // Its initial settings are those a new analysis trains with.
  FileSystemSimpleModelTree tree(fromUtf8((models() / "Firewall Traffic").string()));
  // Defaults of a new built-in family, read back through its document.
  TrainingSettings training;
  tree.find(L"Firewall1")->second->configuration().document()->loadTrainingSettings(training);
  EXPECT_EQ(training.maxTrainingEvents, 10000);
  EXPECT_EQ(training.algorithmType, 2);
  EXPECT_EQ(training.basisEventCount, -1);
  EXPECT_FLOAT_EQ(training.samplingPercentage, 2.0f);

  // Children: "Priors" only for a family without a type name.
  const ScopeItem model3 = host_.childNamed(custom, L"Model3");
  host_.expand(model3);
  // The custom family, which has no type name, gets Priors as its third child; the built-in one
  // does not.
  EXPECT_EQ(childTexts(model3), (std::vector<std::wstring>{L"Baseline Settings", L"Reports", L"Priors"}));
  const ScopeItem firewall1 = host_.childNamed(firewall, L"Firewall1");
  host_.expand(firewall1);
  EXPECT_EQ(childTexts(firewall1), (std::vector<std::wstring>{L"Baseline Settings", L"Reports"}));
}

TEST_F(FamilyRoad, RenameRefusesEveryTakenNameInAnyCaseTheFamilysOwnIncluded) {
  family("Custom Model", "Model1");
  family("Custom Model", "model2");
  start();
  const ScopeItem model1 = itemAt({L"Custom Model", L"Model1"});
  host_.select(model1);
  // Each name is refused, including the family's own name in another case, and each refusal shows
  // its own dialog.
  for (const wchar_t* taken : {L"MODEL1", L"model1", L"Model2", L"MODEL2"}) {
    EXPECT_FALSE(host_.rename(model1, taken));
    EXPECT_EQ(dialogs_.shown.back().caption, L"Model already exists");
    EXPECT_EQ(dialogs_.shown.back().text, L"Model with the name '" + std::wstring(taken) + L"' already exists.");
  }
  // One dialog per refusal and no more, and neither the tree nor the disk changed.
  EXPECT_EQ(dialogs_.shown.size(), 4u);
  EXPECT_EQ(host_.item(model1)->text, L"Model1");
  EXPECT_EQ(familiesOnDisk("Custom Model"), (std::vector<std::wstring>{L"Model1", L"model2"}));
  // A free name is accepted; the fresh read lists it where Model1 was.
  EXPECT_TRUE(host_.rename(model1, L"Model9"));
  EXPECT_EQ(familiesOnDisk("Custom Model"), (std::vector<std::wstring>{L"Model9", L"model2"}));
}

TEST_F(FamilyRoad, CleanAndDeleteAskAndNoChangesNothing) {
  family("Custom Model", "Model1");
  start();
  const ScopeItem model1 = itemAt({L"Custom Model", L"Model1"});
  const std::vector<HostMenuEntry> menu = host_.contextMenu(model1);
  ASSERT_FALSE(menu.empty());
  // Walks the submenus for the Clean Model task; offered records whether the last match also has
  // the expected status text.
  bool offered = false;
  for (const HostMenuEntry& entry : menu)
    for (const HostMenuEntry& task : entry.submenu)
      if (task.name == L"Clean Model" && task.commandId == 1001) offered = task.statusText == L"Drop all training results for this model";
  EXPECT_TRUE(offered);

  dialogs_.answers = {Answer::No};
  // Answering No returns S_FALSE after exactly one question and cleans nothing.
  EXPECT_EQ(host_.command(model1, 1001), S_FALSE);
  ASSERT_EQ(dialogs_.shown.size(), 1u);
  EXPECT_EQ(dialogs_.shown[0].caption, L"Clean Model");
  EXPECT_EQ(dialogs_.shown[0].kind, ScriptedDialogs::Shown::Kind::Question);

  host_.select(model1);
  dialogs_.answers = {Answer::No};
  // With No, the delete returns S_FALSE and the item and its files stay; with Yes, both go.
  EXPECT_EQ(host_.deleteItem(model1), S_FALSE);
  EXPECT_EQ(dialogs_.shown.back().text, L"Do you wish to delete the model Model1?");
  EXPECT_NE(host_.item(model1), nullptr);
  EXPECT_EQ(familiesOnDisk("Custom Model"), std::vector<std::wstring>{L"Model1"});

  dialogs_.answers = {Answer::Yes};
  EXPECT_EQ(host_.deleteItem(model1), S_OK);
  EXPECT_EQ(host_.item(model1), nullptr);
  EXPECT_TRUE(familiesOnDisk("Custom Model").empty());
}

}  // namespace
}  // namespace orvane
