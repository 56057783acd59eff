/*
 * Drives the folder chooser against scripted dialogs. Each queued path answers one DoModal, and a
 * nullopt answer acts as a cancel. The recorded dialogs show the caption and the folder each one
 * opened at.
 */
#include "console/shell/folder_chooser.h"

#include <gtest/gtest.h>

#include "platform/ui/scripted_dialogs.h"

namespace orvane {
namespace {

TEST(FolderChooser, ChoiceIsKeptAndACancelLeavesThePreviousChoice) {
  ScriptedDialogs dialogs;
  ScopedUserDialogs scope(dialogs);
  CYABFFW chooser(L"Select the export folder", nullptr, L"/data");
  dialogs.paths.push_back(L"/data/reports");
  EXPECT_EQ(chooser.DoModal(), CYABFFW::kChosen);
  EXPECT_EQ(chooser.chosenPath(), L"/data/reports");

  chooser.setInitialFolder(L"/data/reports");
  // An empty answer turns the second DoModal into a cancel, and chosenPath must keep the earlier
  // choice rather than clear it.
  dialogs.paths.push_back(std::nullopt);
  EXPECT_EQ(chooser.DoModal(), CYABFFW::kCancelled);
  EXPECT_EQ(chooser.chosenPath(), L"/data/reports");

  ASSERT_EQ(dialogs.shown.size(), 2u);
  EXPECT_EQ(dialogs.shown[0].kind, ScriptedDialogs::Shown::Kind::Folder);
  EXPECT_EQ(dialogs.shown[0].caption, L"Select the export folder");
  EXPECT_EQ(dialogs.shown[0].text, L"/data");  // no initial folder: the tree's root
  EXPECT_EQ(dialogs.shown[1].text, L"/data/reports");
}

}  // namespace
}  // namespace orvane
