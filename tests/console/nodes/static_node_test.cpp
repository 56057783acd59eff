// The root node: its children per model type, its one command, and the node base defaults.
#include "console/nodes/static_node.h"

#include <gtest/gtest.h>

#include "console/nodes/model_family_nodes.h"
#include "analysis/store/family_settings.h"
#include "console/shell/scope_strips.h"
#include "platform/profile/private_profile.h"
#include "platform/ui/scripted_dialogs.h"
#include "tests/console/shell/fake_model_shelf.h"
#include "tests/console/shell/recording_name_space.h"
#include "tests/platform/win32/scratch_folder.h"

namespace orvane {
namespace {

using testing::FakeModelShelf;

// Collects the root's child names in stored order, asking each node for display name 0, so a test
// can compare the whole ordering in one check.
std::vector<std::wstring> childNames(const StaticNode& root) {
  std::vector<std::wstring> names;
  for (const auto& entry : root.children().entries()) names.push_back(entry.node->GetDisplayName(0));
  return names;
}

// One ordering case: the type names the shelf's catalogue reports, and the child names the root
// must end up with.
struct OrderCase {
  std::vector<std::wstring> catalogue;
  std::vector<std::wstring> children;
};

// The cases trace the rule: "Custom Model" moves after the other types, which keep catalogue
// order. A repeated "Custom Model" gives one child. A lower-case spelling is not moved, and an
// empty catalogue gives no children.
TEST(StaticNode, ModelTypesInCatalogueOrderWithCustomModelLast) {
  const std::vector<OrderCase> cases = {
      {{L"Custom Model", L"T1", L"T2"}, {L"T1", L"T2", L"Custom Model"}},
      {{L"T2", L"T1"}, {L"T2", L"T1"}},
      {{L"Custom Model", L"T1", L"Custom Model"}, {L"T1", L"Custom Model"}},
      {{L"custom model", L"T1"}, {L"custom model", L"T1"}},  // the rule compares with case
      {{}, {}},
  };
  for (const OrderCase& c : cases) {
    FakeModelShelf shelf;
    // Only the type name varies here; the other three fields are the same for every type.
    for (const auto& type : c.catalogue) shelf.types.push_back({type, L"d", L"", L"Model"});
    StaticNode root(shelf, L"/data/Models");
    EXPECT_EQ(childNames(root), c.children) << "catalogue of " << c.catalogue.size();
    EXPECT_EQ(shelf.opened.size(), c.catalogue.size());  // a group node for every type, kept or not
    // Each kept child must name the root as its parent.
    for (const auto& entry : root.children().entries()) EXPECT_EQ(entry.node->parent(), &root);
  }
}

// The type folder is the models folder, then "/", then the type name, with no normalising: a
// trailing slash gives a doubled slash. The shelf records the opens of both roots in construction
// order.
TEST(StaticNode, TypeFoldersAreTheModelsFolderJoinedAsTyped) {
  FakeModelShelf shelf;
  shelf.types = {{L"T1", L"d", L"", L"Model"}};
  StaticNode plain(shelf, L"/data/Models");
  StaticNode trailing(shelf, L"/data/Models/");
  EXPECT_EQ(shelf.opened, (std::vector<std::wstring>{L"/data/Models/T1", L"/data/Models//T1"}));
}

// The root prepares its models folder exactly once, with 0 as the second value. It hands the
// shelf's preparation problems on unchanged through problems().
TEST(StaticNode, TheModelsFolderIsPreparedBeforeAnyTypeFolderOpensAndItsProblemsAreShown) {
  FakeModelShelf shelf;
  shelf.types = {{L"T1", L"d", L"", L"Model"}};
  shelf.preparationProblems = {L"/data/Models/fw1-scan.wsc: The analysis component cannot be installed: denied"};
  StaticNode root(shelf, L"/data/Models");
  EXPECT_EQ(shelf.prepared, (std::vector<std::pair<std::wstring, std::size_t>>{{L"/data/Models", 0}}));
  EXPECT_EQ(root.problems(), shelf.preparationProblems);
}

using testing::RecordingNameSpace;

TEST(StaticNode, ExpandInsertsEachChildOnceWithItsImagesAndChildrenFlag) {
  FakeModelShelf shelf;
  shelf.types = {{L"Firewall", L"d", L"", L"Model"}, {L"Custom Model", L"d", L"", L"Model"}};
  shelf.familiesByType[L"Firewall"] = {L"Branch"};
  StaticNode root(shelf, L"/m");
  // Before OnExpand no scope item is stored for a child, so its lookup gives 0.
  EXPECT_EQ(root.GetChildScopeItem(root.children().entries()[0].node.get()), 0);  // before expansion

  RecordingNameSpace nameSpace;
  ASSERT_EQ(root.OnExpand(&nameSpace, nullptr, 7), S_OK);
  // A second expansion must not insert the children again, yet still returns S_OK.
  ASSERT_EQ(root.OnExpand(&nameSpace, nullptr, 7), S_OK);
  ASSERT_EQ(nameSpace.inserted.size(), 2u);
  const ScopeDataItem& first = nameSpace.inserted[0];
  // The insertion mask is compared as one whole value, so adding or dropping any field flag fails
  // here.
  EXPECT_EQ(first.mask, 0x6Eu);
  EXPECT_TRUE(first.textByCallback);
  EXPECT_EQ(first.image, kClosedFolderImage);
  EXPECT_EQ(first.openImage, kOpenFolderImage);
  // The scope item passed to OnExpand (7) becomes the parent of every inserted child.
  EXPECT_EQ(first.parent, 7);
  EXPECT_EQ(first.children, 1);                  // Firewall has a family
  EXPECT_EQ(nameSpace.inserted[1].children, 0);  // Custom Model has none
  // The inserted param is the child's cookie, which nodeOfCookie maps back to the child node.
  EXPECT_EQ(DelegationBase::nodeOfCookie(first.param), root.children().entries()[0].node.get());
  // After expansion the root keeps a scope item for each child; the second child's is expected to
  // be 101. The root itself is not a child, so its lookup gives 0.
  EXPECT_EQ(root.GetChildScopeItem(root.children().entries()[1].node.get()), 101);
  EXPECT_EQ(root.GetChildScopeItem(&root), 0);
}

// Menu callback that keeps every offered item and accepts each one.
class RecordingMenu : public IContextMenuCallback {
 public:
  HRESULT AddItem(const ContextMenuItem& item) override {
    items.push_back(item);
    return S_OK;
  }
  std::vector<ContextMenuItem> items;
};

TEST(StaticNode, ReportDistributionSettingsOfferedOnlyWhereNewItemsAreAllowed) {
  FakeModelShelf shelf;
  StaticNode root(shelf, L"/m");
  // With no flags, with only TOP, or with TASK|VIEW, the root adds nothing but still returns S_OK.
  // allowed is passed by pointer, as OnAddMenuItems takes it.
  for (long allowed : {0L, CCM_INSERTIONALLOWED_TOP, CCM_INSERTIONALLOWED_TASK | CCM_INSERTIONALLOWED_VIEW}) {
    RecordingMenu menu;
    EXPECT_EQ(root.OnAddMenuItems(&menu, &allowed), S_OK);
    EXPECT_TRUE(menu.items.empty()) << allowed;
  }
  RecordingMenu menu;
  // Only CCM_INSERTIONALLOWED_NEW brings in the single item.
  long allowed = CCM_INSERTIONALLOWED_NEW;
  root.OnAddMenuItems(&menu, &allowed);
  ASSERT_EQ(menu.items.size(), 1u);
  EXPECT_EQ(menu.items[0].name, L"Report Distribution Settings");
  EXPECT_EQ(menu.items[0].statusText, L"Report Distribution Settings");
  // Command id 4 is the id OnMenuCommand answers in the mail settings tests below.
  EXPECT_EQ(menu.items[0].commandId, 4);
  EXPECT_EQ(menu.items[0].insertionPoint, CCM_INSERTIONPOINTID_PRIMARY_TOP);
}

// Fixture that points XDG_CONFIG_HOME at a scratch folder, so the mail settings file resolves to
// orvane/mailsettings.ini inside it. TearDown clears the static editor so that no lambda holding a
// finished test's locals outlives the test.
class MailSettingsCommand : public ::testing::Test {
 protected:
  void SetUp() override {
    ::setenv("XDG_CONFIG_HOME", folder_.path().string().c_str(), 1);
    ini_ = folder_.wide("orvane/mailsettings.ini");
  }
  void TearDown() override { StaticNode::setMailSettingsEditor(nullptr); }

  testing::ScratchFolder folder_;
  std::wstring ini_;
  FakeModelShelf shelf_;
};

TEST_F(MailSettingsCommand, OkSavesTheEditedSettingsAndCancelLeavesTheFile) {
  StaticNode root(shelf_, L"/m");
  MailConfig seen;
  StaticNode::setMailSettingsEditor([&](MailConfig& settings) {
    seen = settings;
    settings = {L"soc@example.org", L"orvane@example.org", L"smtp.example.org"};
    return true;
  });
  // Command 4 reads the settings from the file and opens the editor on them. On true it writes
  // MailTo, MailFrom and MailSmtp under MailConfig.
  EXPECT_EQ(root.OnMenuCommand(nullptr, nullptr, 4, nullptr), S_OK);
  EXPECT_EQ(seen.MailTo, L"");  // no file yet: empty texts
  // The "?" default tells a missing key apart from an empty value.
  EXPECT_EQ(getPrivateProfileString(L"MailConfig", L"MailTo", L"?", ini_), L"soc@example.org");
  EXPECT_EQ(getPrivateProfileString(L"MailConfig", L"MailFrom", L"?", ini_), L"orvane@example.org");
  EXPECT_EQ(getPrivateProfileString(L"MailConfig", L"MailSmtp", L"?", ini_), L"smtp.example.org");

  // Returning false, as Cancel does, must leave the file untouched, even though the editor emptied
  // its copy.
  StaticNode::setMailSettingsEditor([&](MailConfig& settings) {
    seen = settings;
    settings = {};
    return false;
  });
  root.OnMenuCommand(nullptr, nullptr, 4, nullptr);
  EXPECT_EQ(seen.MailSmtp, L"smtp.example.org");  // the saved settings were read back
  EXPECT_EQ(getPrivateProfileString(L"MailConfig", L"MailTo", L"?", ini_), L"soc@example.org");

  // OK with empty settings still writes them, so the keys become empty rather than staying as they
  // were.
  StaticNode::setMailSettingsEditor([](MailConfig& settings) {
    settings = {};
    return true;
  });
  root.OnMenuCommand(nullptr, nullptr, 4, nullptr);
  EXPECT_EQ(getPrivateProfileString(L"MailConfig", L"MailTo", L"?", ini_), L"");  // emptied on OK
}

TEST_F(MailSettingsCommand, AFailedSaveIsReportedAndOtherCommandsDoNothing) {
  ::setenv("XDG_CONFIG_HOME", "/proc/orvane-cannot-write", 1);
  // The config folder now cannot be written, so the save that follows OK fails.
  StaticNode root(shelf_, L"/m");
  StaticNode::setMailSettingsEditor([](MailConfig&) { return true; });
  ScriptedDialogs dialogs;
  ScopedUserDialogs scope(dialogs);
  // A failed save still returns S_OK and shows exactly one message box.
  EXPECT_EQ(root.OnMenuCommand(nullptr, nullptr, 4, nullptr), S_OK);
  EXPECT_EQ(dialogs.messageTexts(), std::vector<std::wstring>{L"Can't save mail settings!"});
  // Any command id other than 4 returns S_OK and shows nothing more.
  EXPECT_EQ(root.OnMenuCommand(nullptr, nullptr, 5, nullptr), S_OK);
  EXPECT_EQ(dialogs.shown.size(), 1u);
}

// A node that gives only what every node must.
class BareNode : public DelegationBase {
 public:
  std::wstring GetDisplayName(int) override { return L"bare"; }
  int GetBitmapIndex() const override { return 4; }
};

// Image list that records the sizes, start index and mask colour of the strips it was last given.
class RecordingImages : public IImageList {
 public:
  HRESULT ImageListSetStrip(const QPixmap& small, const QPixmap& large, int start, QColor mask) override {
    smallSize = small.size();
    largeSize = large.size();
    this->start = start;
    this->mask = mask;
    return S_OK;
  }
  QSize smallSize, largeSize;
  int start = -1;
  QColor mask;
};

// A node that overrides only its name and bitmap index gets the base defaults: S_FALSE from each
// event handler shown, S_OK from OnInitOCX, no children, a default-constructed Guid and its own
// cookie.
TEST(DelegationBase, ABareNodeDoesNothingAndShowsTheDefaultList) {
  auto node = std::make_shared<BareNode>();
  std::wstring view;
  long options = 0;
  // Any set of allowed flags will do; the base adds nothing whatever is allowed.
  long allowed = 15;
  EXPECT_EQ(node->GetResultViewType(view, options), S_FALSE);
  EXPECT_EQ(node->OnAddMenuItems(nullptr, &allowed), S_FALSE);
  EXPECT_EQ(node->OnMenuCommand(nullptr, nullptr, 1, nullptr), S_FALSE);
  EXPECT_EQ(node->OnExpand(nullptr, nullptr, 1), S_FALSE);
  EXPECT_EQ(node->OnShow(nullptr, true, 1), S_FALSE);
  EXPECT_EQ(node->OnRename(L"x"), S_FALSE);
  EXPECT_EQ(node->OnDelete(nullptr), S_FALSE);
  EXPECT_EQ(node->OnSelect(nullptr, true, true), S_FALSE);
  EXPECT_EQ(node->OnRefresh(), S_FALSE);
  EXPECT_EQ(node->OnInitOCX(nullptr), S_OK);
  EXPECT_EQ(node->GetChildCount(), 0);
  EXPECT_EQ(node->GetNodeType(), Guid{});
  EXPECT_EQ(node->GetCookie(), node->ownCookie());
}

// A cookie maps to its node only while the node lives. Afterwards nodeOfCookie gives nullptr, a
// new node gets a different cookie, and 0 never names a node.
TEST(DelegationBase, CookiesNameLiveNodesOnlyAndAreNeverReused) {
  Cookie gone = 0;
  {
    auto node = std::make_shared<BareNode>();
    gone = node->ownCookie();
    EXPECT_EQ(DelegationBase::nodeOfCookie(gone), node.get());
  }
  EXPECT_EQ(DelegationBase::nodeOfCookie(gone), nullptr);
  auto next = std::make_shared<BareNode>();
  EXPECT_NE(next->ownCookie(), gone);
  EXPECT_EQ(DelegationBase::nodeOfCookie(0), nullptr);
}

TEST(DelegationBase, EveryNodeLoadsTheSameSharedStripsMadeOnce) {
  auto first = std::make_shared<BareNode>();
  // The strips are loaded while the first node is made, so a second node must not raise the load
  // count.
  const int loads = scopeStripLoads();
  auto second = std::make_shared<BareNode>();
  EXPECT_EQ(scopeStripLoads(), loads);
  RecordingImages images;
  ASSERT_EQ(second->OnAddImages(&images, 1), S_OK);
  // Seven images side by side: 16×7 = 112 by 16 for the small strip and 32×7 = 224 by 32 for the
  // large one. Indexing starts at 0, with teal (0,128,128) as the mask.
  EXPECT_EQ(images.smallSize, QSize(16 * 7, 16));
  EXPECT_EQ(images.largeSize, QSize(32 * 7, 32));
  EXPECT_EQ(images.start, 0);
  EXPECT_EQ(images.mask, QColor(0, 128, 128));
  // The root releases them; the next node makes them again.
  releaseScopeStrips();
  // After releaseScopeStrips, the next node loads the strips again, exactly one more load.
  auto third = std::make_shared<BareNode>();
  EXPECT_EQ(scopeStripLoads(), loads + 1);
}

}  // namespace
}  // namespace orvane
