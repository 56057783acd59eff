// The snap-in, component and data objects over a shelf of fixed families, driven through the
// console interfaces by a recording console.
#include "console/shell/snapin.h"

#include <gtest/gtest.h>

#include <cstring>

#include "console/shell/data_object.h"
#include "console/nodes/model_family_nodes.h"
#include "console/nodes/static_node.h"
#include "platform/oleaut/utf8.h"
#include "platform/ui/scripted_dialogs.h"
#include "platform/win32/file_ops.h"
#include "tests/console/shell/fake_model_shelf.h"

namespace orvane {
namespace {

// Stands in for the console host. It hands itself out for the namespace, scope image list and verb
// queries. It numbers inserted scope items from 2 upward, because lastItem starts at 1 and is
// pre-incremented. It also records deletes, view-update hints, verb changes and image strips for
// the tests to check.
class RecordingConsole : public IConsole2, public IConsoleNameSpace2, public IConsoleVerb, public IImageList {
 public:
  IConsoleNameSpace2* QueryNameSpace() override { return this; }
  IImageList* QueryScopeImageList() override { return this; }
  IConsoleVerb* QueryConsoleVerb() override { return this; }
  HRESULT UpdateAllViews(IDataObject*, long, long hint) override {
    updates.push_back(hint);
    return S_OK;
  }
  HRESULT SelectScopeItem(ScopeItem) override { return S_OK; }
  HRESULT RenameScopeItem(ScopeItem) override { return S_OK; }
  HRESULT InsertItem(ScopeDataItem& item) override {
    item.id = ++lastItem;
    inserted.push_back(item);
    return S_OK;
  }
  HRESULT DeleteItem(ScopeItem item, bool) override {
    deleted.push_back(item);
    return S_OK;
  }
  HRESULT SetVerbState(ConsoleVerb verb, VerbState, bool on) override {
    verbs.emplace_back(verb, on);
    return S_OK;
  }
  HRESULT ImageListSetStrip(const QPixmap&, const QPixmap&, int, QColor) override {
    ++strips;
    return S_OK;
  }

  ScopeItem lastItem = 1;
  std::vector<ScopeDataItem> inserted;
  std::vector<ScopeItem> deleted;
  std::vector<long> updates;
  std::vector<std::pair<ConsoleVerb, bool>> verbs;
  int strips = 0;
};

class SnapIn : public ::testing::Test {
 protected:
  // Builds a shelf with one type, Firewall, holding Branch and Perimeter, and roots the snap-in in
  // a StaticNode over it. The snap-in and one component are both initialized against console_
  // before any test body runs.
  SnapIn() {
    shelf_.types = {{L"Firewall", L"d", L"", L"Model"}};
    shelf_.familiesByType[L"Firewall"] = {L"Branch", L"Perimeter"};
    snapIn_ = makeCom<MMCSnapIn>(std::make_shared<StaticNode>(shelf_, L"/m"));
    EXPECT_EQ(snapIn_->Initialize(&console_), S_OK);
    EXPECT_EQ(snapIn_->CreateComponent(component_), S_OK);
    component_->Initialize(&console_);
  }

  // Asks the snap-in for a cookie's scope data object; cookie 0 is the root. The EXPECT flags any
  // cookie the snap-in does not know.
  ComPtr<IDataObject> dataOf(Cookie cookie) {
    ComPtr<IDataObject> data;
    EXPECT_EQ(snapIn_->QueryDataObject(cookie, CCT_SCOPE, data), S_OK);
    return data;
  }
  // The cast relies on the Firewall group being the root's first child.
  ModelFamilyGroupNode& group() {
    return static_cast<ModelFamilyGroupNode&>(*snapIn_->root().children().entries()[0].node);
  }
  // Expands the root and the group; the family nodes' data objects.
  std::vector<ComPtr<IDataObject>> expandToFamilies() {
    // Expanding the root inserts the group as inserted[0], with args.param carrying the scope item
    // id being expanded. Expanding the group then inserts the families after it, and each inserted
    // param is the node's cookie.
    NotifyArgs args;
    args.param = 1;
    snapIn_->Notify(dataOf(0).get(), MMCN_EXPAND, args);
    args.param = console_.inserted.at(0).id;
    snapIn_->Notify(dataOf(console_.inserted.at(0).param).get(), MMCN_EXPAND, args);
    std::vector<ComPtr<IDataObject>> families;
    // Index 0 is the group and is skipped, so the result holds one data object per family in
    // insertion order.
    for (std::size_t i = 1; i < console_.inserted.size(); ++i) families.push_back(dataOf(console_.inserted[i].param));
    return families;
  }

  // Members are destroyed in reverse order, so the component and snap-in go before the console and
  // shelf they were built over.
  testing::FakeModelShelf shelf_;
  RecordingConsole console_;
  ComPtr<MMCSnapIn> snapIn_;
  ComPtr<IComponent> component_;
  ScriptedDialogs dialogs_;
  // scope_ is built after dialogs_, so the scripted dialogs stay installed for the whole test and
  // are uninstalled before they are destroyed.
  ScopedUserDialogs scope_{dialogs_};
};

// Reads the bytes as UTF-16 code units and skips zero units, so a terminating zero stays out of
// the text. An odd last byte is ignored.
std::wstring textOf(const std::vector<std::byte>& bytes) {
  std::wstring text;
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
    char16_t c;
    std::memcpy(&c, bytes.data() + i, 2);
    if (c) text.push_back(c);
  }
  return text;
}

TEST_F(SnapIn, DataObjectAnswersTheConsoleFormatsOfItsNode) {
  ComPtr<IDataObject> root = dataOf(0);
  std::vector<std::byte> bytes;
  ASSERT_EQ(root->GetDataHere(CCF_SZNODETYPE, bytes), S_OK);
  // 78 bytes are 39 UTF-16 units: the 38-character braced string plus its terminating zero.
  EXPECT_EQ(bytes.size(), 78u);
  EXPECT_EQ(textOf(bytes), L"{2974380C-4C4B-11D2-89D8-000021473128}");
  ASSERT_EQ(root->GetDataHere(CCF_DISPLAY_NAME, bytes), S_OK);
  EXPECT_EQ(textOf(bytes), L"Orvane");
  ASSERT_EQ(root->GetDataHere(CCF_NODETYPE, bytes), S_OK);
  // CCF_NODETYPE gives the node type as a binary 16-byte GUID, while CCF_SZNODETYPE gives it as
  // text.
  EXPECT_EQ(bytes.size(), 16u);
  ASSERT_EQ(root->GetDataHere(CCF_SNAPIN_CLASSID, bytes), S_OK);
  Guid clsid;
  std::memcpy(&clsid, bytes.data(), sizeof clsid);
  EXPECT_EQ(clsid, CLSID_MMCSnapIn);
  // A format the data object does not serve answers DV_E_CLIPFORMAT.
  EXPECT_EQ(root->GetDataHere(L"CF_TEXT", bytes), DV_E_CLIPFORMAT);
}

TEST_F(SnapIn, DataObjectsOfAnotherSnapInOrAGoneNodeNameNothing) {
  testing::FakeModelShelf otherShelf;
  auto other = makeCom<MMCSnapIn>(std::make_shared<StaticNode>(otherShelf, L"/m"));
  ComPtr<IDataObject> foreign;
  other->QueryDataObject(0, CCT_SCOPE, foreign);
  NotifyArgs args;
  args.param = 1;
  // A data object from another snap-in instance names no node here, so expanding it inserts
  // nothing. Every handler that follows answers S_FALSE for it, and a null data object is treated
  // the same.
  EXPECT_EQ(snapIn_->Notify(foreign.get(), MMCN_EXPAND, args), S_FALSE);
  EXPECT_TRUE(console_.inserted.empty());
  EXPECT_EQ(snapIn_->CompareObjects(foreign.get(), dataOf(0).get()), S_FALSE);
  // Two data objects obtained separately for the same node compare as equal.
  EXPECT_EQ(snapIn_->CompareObjects(dataOf(0).get(), dataOf(0).get()), S_OK);
  long allowed = 15;
  EXPECT_EQ(snapIn_->AddMenuItems(foreign.get(), nullptr, &allowed), S_FALSE);
  EXPECT_EQ(snapIn_->Command(4, foreign.get()), S_FALSE);
  EXPECT_EQ(snapIn_->Notify(nullptr, MMCN_EXPAND, args), S_FALSE);

  ComPtr<IDataObject> none;
  // An unknown cookie gives E_FAIL. The component also fails a result cookie while no node is
  // current, but it still serves the root's scope object.
  EXPECT_EQ(snapIn_->QueryDataObject(999999, CCT_SCOPE, none), E_FAIL);
  EXPECT_EQ(component_->QueryDataObject(999999, CCT_RESULT, none), E_FAIL);  // no current node
  EXPECT_EQ(component_->QueryDataObject(0, CCT_SCOPE, none), S_OK);
}

TEST_F(SnapIn, EveryViewGetsItsOwnComponentAndTheModuleStaysWhileOneLives) {
  ComPtr<IComponent> second;
  ASSERT_EQ(snapIn_->CreateComponent(second), S_OK);
  EXPECT_NE(second.get(), component_.get());
  RecordingConsole otherView;
  second->Initialize(&otherView);
  // Destroying the second component must not detach the first one from console_.
  second->Destroy(0);  // closing the second view leaves the first its console
  ComPtr<IDataObject> root = dataOf(0);
  EXPECT_EQ(component_->Notify(root.get(), MMCN_SHOW, NotifyArgs{}), S_FALSE);
  // The terminal the console was started from gets no trace of the views' life.
  ::testing::internal::CaptureStderr();
  component_->Notify(root.get(), MMCN_INITOCX, NotifyArgs{});
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");

  // The module stays loaded after snapIn_ is released, because the components and the root data
  // object still hold on. canUnloadNow returns S_OK only once all of them are released.
  EXPECT_EQ(managementModule().canUnloadNow(), S_FALSE);
  snapIn_ = nullptr;  // the components keep it
  EXPECT_EQ(managementModule().canUnloadNow(), S_FALSE);
  root = nullptr;
  component_ = nullptr;
  second = nullptr;
  EXPECT_EQ(managementModule().canUnloadNow(), S_OK);
}

TEST_F(SnapIn, ExpandingTwiceInsertsChildrenOnceAndTheirTextComesByCallback) {
  auto families = expandToFamilies();
  ASSERT_EQ(console_.inserted.size(), 3u);  // Firewall, Branch, Perimeter
  // A second expand of nodes already expanded must not insert them again.
  expandToFamilies();
  EXPECT_EQ(console_.inserted.size(), 3u);
  ScopeDataItem item;
  item.mask = SDI_STR | SDI_IMAGE;
  item.param = console_.inserted[1].param;
  // GetDisplayInfo fills the fields named by the mask from the node behind the cookie. The snap-in
  // answers S_FALSE and the component S_OK, as these checks expect.
  EXPECT_EQ(snapIn_->GetDisplayInfo(item), S_FALSE);
  EXPECT_EQ(item.text, L"Branch");
  EXPECT_EQ(item.image, 4);
  ResultDataItem row;
  row.mask = RDI_STR;
  row.param = console_.inserted[2].param;
  EXPECT_EQ(component_->GetDisplayInfo(row), S_OK);
  EXPECT_EQ(row.text, L"Perimeter");
}

TEST_F(SnapIn, SelectingAFamilyEnablesRenameAndDelete) {
  auto families = expandToFamilies();
  NotifyArgs select;
  // In MMC's select notification, the low word marks a scope item and the high word marks a
  // selection rather than a deselection.
  select.arg = 1 | (1 << 16);
  EXPECT_EQ(component_->Notify(families[0].get(), MMCN_SELECT, select), S_OK);
  EXPECT_EQ(console_.verbs, (std::vector<std::pair<ConsoleVerb, bool>>{{MMC_VERB_RENAME, true}, {MMC_VERB_DELETE, true}}));
  std::wstring view = L"x";
  long options = 7;
  // A family has no custom result view: the call clears view and options and answers S_FALSE.
  EXPECT_EQ(component_->GetResultViewType(console_.inserted[1].param, view, options), S_FALSE);
  EXPECT_TRUE(view.empty());
  EXPECT_EQ(options, 0);
}

TEST_F(SnapIn, RenameAcceptedUpdatesTheViewsAndRefusedKeepsTheName) {
  auto families = expandToFamilies();
  NotifyArgs rename;
  rename.text = L"Branch West";
  EXPECT_EQ(snapIn_->Notify(families[0].get(), MMCN_RENAME, rename), S_OK);
  // An accepted rename sends exactly one UpdateAllViews with hint 1002 and renames the family in
  // the group's tree.
  EXPECT_EQ(console_.updates, std::vector<long>{1002});
  EXPECT_EQ(testing::FakeModelShelf::namesOf(group().tree()), (std::vector<std::wstring>{L"Branch West", L"Perimeter"}));

  rename.text = L"Perimeter";
  // A name already in the group is refused with one box naming the clash.
  EXPECT_EQ(snapIn_->Notify(families[0].get(), MMCN_RENAME, rename), S_FALSE);
  ASSERT_EQ(dialogs_.shown.size(), 1u);
  EXPECT_EQ(dialogs_.shown[0].caption, L"Model already exists");
  EXPECT_EQ(dialogs_.shown[0].text, L"Model with the name 'Perimeter' already exists.");
  // Names that checkFamilyName rejects also answer S_FALSE. The check that follows shows that none
  // of the refusals changed the tree.
  for (const std::wstring bad : {L"", L"a/b", L"..", L"tab\there"}) {
    rename.text = bad;
    EXPECT_EQ(snapIn_->Notify(families[0].get(), MMCN_RENAME, rename), S_FALSE) << bad;
  }
  EXPECT_EQ(testing::FakeModelShelf::namesOf(group().tree()), (std::vector<std::wstring>{L"Branch West", L"Perimeter"}));
}

TEST_F(SnapIn, DeleteAsksFirstAndRemovesTheNodeAfterItsHandler) {
  auto families = expandToFamilies();
  const Cookie branch = console_.inserted[1].param;
  // The scripted No answers the confirmation, so the node survives and its cookie still resolves.
  dialogs_.answers = {Answer::No};
  EXPECT_EQ(snapIn_->Notify(families[0].get(), MMCN_DELETE, NotifyArgs{}), S_FALSE);
  EXPECT_NE(DelegationBase::nodeOfCookie(branch), nullptr);
  EXPECT_EQ(dialogs_.shown.at(0).text, L"Do you wish to delete the model Branch?");
  EXPECT_EQ(dialogs_.shown.at(0).caption, L"Delete model");

  dialogs_.answers = {Answer::Yes};
  // Deleting works through the component as well as the snap-in. After Yes, the cookie no longer
  // resolves, Branch's scope item is deleted from the console, and the shelf keeps only Perimeter.
  EXPECT_EQ(component_->Notify(families[0].get(), MMCN_DELETE, NotifyArgs{}), S_OK);
  EXPECT_EQ(DelegationBase::nodeOfCookie(branch), nullptr);
  EXPECT_EQ(console_.deleted, std::vector<ScopeItem>{console_.inserted[1].id});
  EXPECT_EQ(testing::FakeModelShelf::namesOf(group().tree()), std::vector<std::wstring>{L"Perimeter"});
  // The data object of the node that is gone names nothing any more.
  EXPECT_EQ(snapIn_->Notify(families[0].get(), MMCN_DELETE, NotifyArgs{}), S_FALSE);
}

TEST_F(SnapIn, HelpTopicIsTheHelpPageShippedBesideTheModule) {
  std::wstring path;
  ASSERT_EQ(snapIn_->GetHelpTopic(path), S_OK);
  // The help path must end in the help page's file name and point at a file that exists.
  EXPECT_TRUE(path.ends_with(L"/orvane-help.html")) << toUtf8(path);
  EXPECT_TRUE(fileExists(path)) << toUtf8(path);
  // The snap-in object also answers the help, component-data and snap-in interfaces.
  EXPECT_TRUE(snapIn_->answers(IID_ISnapinHelp));
  EXPECT_TRUE(snapIn_->answers(IID_IComponentData));
  EXPECT_TRUE(snapIn_->answers(IID_IMMCSnapIn));
}

TEST(SnapInAbout, DescribesTheProduct) {
  auto about = makeCom<MMCSnapInAbout>();
  std::wstring text;
  about->GetSnapinDescription(text);
  // The description begins with the product line, the version and the date, each ended by CRLF.
  // The version getter returns the same version text alone.
  EXPECT_TRUE(text.starts_with(L"Orvane 2.0\r\nVersion: 2.0.71.0\r\nDate: 29/12/2009\r\n")) ;
  about->GetSnapinVersion(text);
  EXPECT_EQ(text, L"2.0.71.0");
  QIcon icon;
  about->GetSnapinImage(icon);
  // The image must yield a non-null pixmap at 32 by 32.
  EXPECT_FALSE(icon.pixmap(32, 32).isNull());
}

}  // namespace
}  // namespace orvane
