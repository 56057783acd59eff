// The nodes of a custom model's "Advanced" pages over a real property list and a family on
// disk: the class of their result view, their names, the warning of a page that needs a
// training source, and the page's controller filling the view the console made.
#include "console/nodes/family_page_nodes.h"

#include <gtest/gtest.h>

#include <functional>

#include "console/pages/common/property_access.h"
#include "console/pages/model_shape/algorithm_page.h"
#include "idl/orvane_gui.h"
#include "platform/ui/console_interfaces.h"
#include "tests/console/pages/model_shape/model_shape_fixture.h"

namespace orvane {
namespace {

// All state comes from ModelShapeTest: the family on disk, its tree, the control, the scripted
// dialogs and useTrainingTable.
class FamilyPageNodes : public testing::ModelShapeTest {};

// No training table is set up, because the Algorithm page does not need a source.
TEST_F(FamilyPageNodes, TheAlgorithmNodeAlwaysShowsANewPropertyList) {
  TrainingNode node(family);
  std::wstring view;
  long options = 0;
  EXPECT_EQ(node.GetResultViewType(view, options), S_OK);
  // The same class as kPropertyListClass.clsid in the table of cases below, compared here as text.
  EXPECT_EQ(view, L"{A52231BF-852D-4DA3-99F5-F896ABA59A31}");
  EXPECT_EQ(options, MMC_VIEW_OPTIONS_CREATENEW);
  EXPECT_EQ(node.GetDisplayName(0), L"Algorithm");
  // Filling the control gives the algorithm-type setting exactly two choices.
  EXPECT_EQ(node.OnInitOCX(control), S_OK);
  EXPECT_EQ(choicesOf(choice(AlgorithmCfgController::kSettingsCategory, AlgorithmCfgController::kAlgorithmTypeId)).size(),
            2u);
}

TEST_F(FamilyPageNodes, TheDataCompilerNodeWarnsWithoutATrainingSource) {
  // Gives the fixture's family a training source before the node is made.
  useTrainingTable();
  DataSettingsNode withSource(family);
  std::wstring view;
  long options = 0;
  EXPECT_EQ(withSource.GetResultViewType(view, options), S_OK);
  EXPECT_EQ(view, L"{A52231BF-852D-4DA3-99F5-F896ABA59A31}");
  EXPECT_TRUE(dialogs.shown.empty());

  // A second family made on disk with no training source.
  const ModelFamilyPtr bare = tree->createModel(L"Bare")->second;
  DataSettingsNode withoutSource(bare);
  view.clear();
  // S_FALSE with no view class tells the console to show nothing. The reason is given in the one
  // warning dialog below.
  EXPECT_EQ(withoutSource.GetResultViewType(view, options), S_FALSE);
  EXPECT_TRUE(view.empty());
  ASSERT_EQ(dialogs.shown.size(), 1u);
  EXPECT_EQ(dialogs.shown[0].caption, L"The Data Source for the Model is not defined");
  EXPECT_EQ(dialogs.shown[0].icon, MessageIcon::Warning);
}

// One row per page: how to make its node, the name and view class it must report, and whether it
// refuses a family without a source.
struct PageNodeCase {
  const char* name;
  std::function<std::shared_ptr<FamilyPageNode>(const ModelFamilyPtr&)> make;
  const wchar_t* displayName;
  Guid view;
  bool needsTrainingSource;
};

TEST_F(FamilyPageNodes, EachPageShowsItsViewAndOnlyThoseThatReadTheSourceNeedOne) {
  const PageNodeCase cases[] = {
      {"Data Structure", [](const ModelFamilyPtr& f) { return std::make_shared<ModelStructureNode>(f); },
       L"Data Structure", kRichSplitterClass.clsid, true},
      {"Data Compiler", [](const ModelFamilyPtr& f) { return std::make_shared<DataSettingsNode>(f); },
       L"Data Compiler", kPropertyListClass.clsid, true},
      {"Algorithm", [](const ModelFamilyPtr& f) { return std::make_shared<TrainingNode>(f); }, L"Algorithm",
       kPropertyListClass.clsid, false},
  };
  // The family without a source is made once and shared by every case.
  const ModelFamilyPtr bare = tree->createModel(L"Bare")->second;
  useTrainingTable();
  for (const PageNodeCase& page : cases) {
    SCOPED_TRACE(page.name);
    // Cleared per case, so the dialog count reflects only the page under trace.
    dialogs.shown.clear();
    const auto withSource = page.make(family);
    EXPECT_EQ(withSource->GetDisplayName(0), page.displayName);
    std::wstring view;
    long options = 0;
    EXPECT_EQ(withSource->GetResultViewType(view, options), S_OK);
    EXPECT_EQ(view, guidToBstr(page.view));
    EXPECT_EQ(options, MMC_VIEW_OPTIONS_CREATENEW);

    view.clear();
    // Data Structure and Data Compiler give S_FALSE with an empty view and one dialog; Algorithm
    // gives S_OK, a filled view and no dialog.
    EXPECT_EQ(page.make(bare)->GetResultViewType(view, options), page.needsTrainingSource ? S_FALSE : S_OK);
    EXPECT_EQ(view.empty(), page.needsTrainingSource);
    EXPECT_EQ(dialogs.shown.size(), page.needsTrainingSource ? 1u : 0u);
  }
}

}  // namespace
}  // namespace orvane
