// What the host sends a snap-in and what it makes of the answers, with a snap-in of the test
// registered in the process: menus grouped into "New" and "All Tasks" with the default item,
// control views created by class id, and the snap-in's own requests (select, rename).
#include <gtest/gtest.h>

#include <QLabel>

#include "host/scope_host.h"
#include "platform/com/activation.h"
#include "platform/ui/control.h"

namespace orvane {
namespace {

// Class ids that the fixture registers in this process for the test snap-in and its control.
constexpr Guid kTestSnapIn = guid("6A0E3C55-8E0B-4C1C-9E57-3D1F0B6E0A01");
constexpr Guid kTestControl = guid("6A0E3C55-8E0B-4C1C-9E57-3D1F0B6E0A02");

// A control whose only content is a label and which has no members.
class TestControl : public ControlObject<TestControl> {
 public:
  static MemberTable<TestControl> members() { return MemberTable<TestControl>(); }
  TestControl() { adoptWidget(new QLabel(QStringLiteral("control"))); }
};

// Shared by the snap-in, its components and the test, which reads it after each host call.
struct Log {
  std::vector<std::pair<Notification, std::int64_t>> notes;  // code and arg
  std::vector<long> commands;
  // The control handed over with MMCN_INITOCX, compared by pointer with the one the test created.
  ComPtr<Dispatch> initocx;
};

// A data object that carries only a cookie and refuses every clipboard format.
class TestData : public IDataObject {
 public:
  explicit TestData(Cookie cookie) : cookie(cookie) {}
  HRESULT GetDataHere(std::wstring_view, std::vector<std::byte>&) override { return DV_E_CLIPFORMAT; }
  Cookie cookie;
};

// Valid only because both QueryDataObject methods in this file hand out TestData.
Cookie cookieOf(IDataObject* data) { return static_cast<TestData*>(data)->cookie; }

class TestComponent : public IComponent {
 public:
  explicit TestComponent(Log& log) : log_(log) {}
  HRESULT Initialize(IConsole2*) override { return S_OK; }
  // Records every notification in order, with its argument.
  HRESULT Notify(IDataObject*, Notification event, const NotifyArgs& args) override {
    log_.notes.emplace_back(event, args.arg);
    if (event == MMCN_INITOCX) log_.initocx = args.control;
    return S_OK;
  }
  HRESULT Destroy(Cookie) override { return S_OK; }
  HRESULT QueryDataObject(Cookie cookie, DataObjectType, ComPtr<IDataObject>& out) override {
    out = makeCom<TestData>(cookie);
    return S_OK;
  }
  // Only the item with cookie 7, the inserted child, asks for a control view; S_FALSE leaves every
  // other item with the default list.
  HRESULT GetResultViewType(Cookie cookie, std::wstring& view, long& options) override {
    if (cookie != 7) return S_FALSE;
    view = guidText(kTestControl);
    options = MMC_VIEW_OPTIONS_CREATENEW;
    return S_OK;
  }
  // Every result row has the text "row".
  HRESULT GetDisplayInfo(ResultDataItem& item) override {
    item.text = L"row";
    return S_OK;
  }
  HRESULT CompareObjects(IDataObject*, IDataObject*) override { return S_FALSE; }

 private:
  Log& log_;
};

// A snap-in that inserts one child on expanding the root, adds one menu item at each of three
// insertion points, and asks for a rename on command 2.
class TestSnapIn : public DispatchObject<TestSnapIn>, public IComponentData, public IExtendContextMenu {
 public:
  static MemberTable<TestSnapIn> members() { return MemberTable<TestSnapIn>(); }
  // Static because the host creates the snap-in through the registered class factory; the fixture
  // sets it before the start.
  static Log* log;

  bool answers(const Guid& iid) const override { return iid == IID_IComponentData || DispatchObject::answers(iid); }
  HRESULT Initialize(IConsole2* console) override {
    console_ = console;
    return S_OK;
  }
  HRESULT CreateComponent(ComPtr<IComponent>& out) override {
    out = makeCom<TestComponent>(*log);
    return S_OK;
  }
  HRESULT Notify(IDataObject* data, Notification event, const NotifyArgs& args) override {
    log->notes.emplace_back(event, args.arg);
    // Cookie 0 is the root, so only its expansion inserts the child with param 7; the id the host
    // assigns is kept for the tests.
    if (event == MMCN_EXPAND && cookieOf(data) == 0) {
      ScopeDataItem item;
      item.mask = SDI_STR | SDI_PARAM;
      item.param = 7;
      item.parent = args.param;
      console_->QueryNameSpace()->InsertItem(item);
      child = item.id;
    }
    return S_OK;
  }
  HRESULT Destroy() override { return S_OK; }
  HRESULT QueryDataObject(Cookie cookie, DataObjectType, ComPtr<IDataObject>& out) override {
    out = makeCom<TestData>(cookie);
    return S_OK;
  }
  // Answers S_FALSE, yet the test still finds the text "Child" on the item.
  HRESULT GetDisplayInfo(ScopeDataItem& item) override {
    item.text = item.param == 7 ? L"Child" : L"?";
    return S_FALSE;
  }
  HRESULT CompareObjects(IDataObject*, IDataObject*) override { return S_FALSE; }
  HRESULT AddMenuItems(IDataObject*, IContextMenuCallback* callback, long* allowed) override {
    // Records the insertion flags the host allowed, for the first test to check.
    allowedSeen = *allowed;
    callback->AddItem({L"Top", L"t", 1, CCM_INSERTIONPOINTID_PRIMARY_TOP, 0, 0});
    callback->AddItem({L"Analysis", L"n", 2, CCM_INSERTIONPOINTID_PRIMARY_NEW, 0, CCM_SPECIAL_DEFAULT_ITEM});
    callback->AddItem({L"Clean Model", L"c", 3, CCM_INSERTIONPOINTID_PRIMARY_TASK, MF_GRAYED, 0});
    return S_OK;
  }
  // Logs each command id; id 2 asks the console to open the name editor on the child.
  HRESULT Command(long id, IDataObject*) override {
    log->commands.push_back(id);
    if (id == 2) console_->RenameScopeItem(child);
    return S_OK;
  }

  IConsole2* console_ = nullptr;
  ScopeItem child = 0;
  long allowedSeen = 0;
};
Log* TestSnapIn::log = nullptr;

class HostProtocol : public ::testing::Test {
 protected:
  // Members are built in order, so both class registrations exist before the start creates the
  // snap-in. The cast relies on the host having made a TestSnapIn from kTestSnapIn.
  HostProtocol() {
    TestSnapIn::log = &log_;
    host_.start(kTestSnapIn, L"Test root");
    snapIn_ = static_cast<TestSnapIn*>(host_.snapIn());
  }
  // Cleared so no later test reaches this fixture's Log after it is destroyed.
  ~HostProtocol() override { TestSnapIn::log = nullptr; }

  Log log_;
  ClassObjectRegistration snapInClass_{kTestSnapIn, makeCom<FunctionClassFactory>(creatorOf<TestSnapIn>())};
  ClassObjectRegistration controlClass_{kTestControl, makeCom<FunctionClassFactory>(creatorOf<TestControl>())};
  ScopeHost host_;
  TestSnapIn* snapIn_ = nullptr;
};

TEST_F(HostProtocol, ContextMenuGroupsNewAndTaskItemsAndKeepsTheDefault) {
  const std::vector<HostMenuEntry> menu = host_.contextMenu(host_.rootItem());
  // The host allows all four insertion points on the root.
  EXPECT_EQ(snapIn_->allowedSeen, CCM_INSERTIONALLOWED_TOP | CCM_INSERTIONALLOWED_NEW | CCM_INSERTIONALLOWED_TASK |
                                      CCM_INSERTIONALLOWED_VIEW);
  // The top item stays at the top level; New and task items each go under their own group.
  ASSERT_EQ(menu.size(), 3u);
  EXPECT_EQ(menu[0].name, L"Top");
  EXPECT_EQ(menu[1].name, L"New");
  ASSERT_EQ(menu[1].submenu.size(), 1u);
  EXPECT_EQ(menu[1].submenu[0].name, L"Analysis");
  EXPECT_TRUE(menu[1].submenu[0].isDefault);
  EXPECT_EQ(menu[2].name, L"All Tasks");
  // An item added as grayed comes back disabled.
  EXPECT_FALSE(menu[2].submenu.at(0).enabled);
  // A command reaches the snap-in with its id unchanged.
  EXPECT_EQ(host_.command(host_.rootItem(), 1), S_OK);
  EXPECT_EQ(log_.commands, std::vector<long>{1});
}

TEST_F(HostProtocol, ASnapInMayAskForTheEditorOnAnItem) {
  host_.expand(host_.rootItem());
  // Command 2 makes the snap-in call RenameScopeItem; the host records the item as its last rename
  // request.
  host_.command(host_.rootItem(), 2);
  EXPECT_EQ(host_.lastRenameRequest(), snapIn_->child);
  EXPECT_EQ(host_.item(snapIn_->child)->text, L"Child");
}

TEST_F(HostProtocol, SelectSendsShowThenSelectAndHidesThePreviousItem) {
  host_.expand(host_.rootItem());
  // Drops the notes from the expansion so that only those of the selection are compared.
  log_.notes.clear();
  HostResultView rootView = host_.select(host_.rootItem());
  EXPECT_EQ(rootView.rows.size(), 1u);
  const std::vector<std::pair<Notification, std::int64_t>> rootNotes = {
      {MMCN_ADD_IMAGES, 0}, {MMCN_SHOW, 1}, {MMCN_SELECT, 1 | (1 << 16)}};
  EXPECT_EQ(log_.notes, rootNotes);

  log_.notes.clear();
  HostResultView childView = host_.select(snapIn_->child);
  // The child's view is the control named by GetResultViewType, together with its options.
  EXPECT_EQ(childView.controlClassId, guidText(kTestControl));
  EXPECT_EQ(childView.options, MMC_VIEW_OPTIONS_CREATENEW);
  QWidget pane;
  // The test makes the control as the console would and hands it to the host, which passes it on
  // with MMCN_INITOCX.
  ComPtr<Dispatch> control = createControl(childView.controlClassId, &pane);
  EXPECT_EQ(host_.controlCreated(control), S_OK);
  EXPECT_EQ(log_.initocx.get(), control.get());
  // The child says it has children and none is inserted yet: it is expanded before it shows.
  const std::vector<std::pair<Notification, std::int64_t>> childNotes = {
      {MMCN_SHOW, 0}, {MMCN_EXPAND, 1}, {MMCN_SHOW, 1}, {MMCN_SELECT, 1 | (1 << 16)}, {MMCN_INITOCX, 0}};
  EXPECT_EQ(log_.notes, childNotes);
}

TEST_F(HostProtocol, DeletingAnItemRemovesItsDescendantsAndClearsTheSelection) {
  host_.expand(host_.rootItem());
  host_.select(snapIn_->child);
  // With false, the root keeps its place and only its descendants go; the selection is cleared
  // because it was among them.
  EXPECT_EQ(host_.DeleteItem(host_.rootItem(), false), S_OK);
  EXPECT_EQ(host_.item(snapIn_->child), nullptr);
  EXPECT_NE(host_.item(host_.rootItem()), nullptr);  // the root stays
  EXPECT_EQ(host_.selected(), 0);
  // An unknown item id, or an insert under an unknown parent, returns E_INVALIDARG.
  EXPECT_EQ(host_.DeleteItem(12345, true), E_INVALIDARG);
  ScopeDataItem orphan;
  orphan.parent = 12345;
  EXPECT_EQ(host_.InsertItem(orphan), E_INVALIDARG);
}

}  // namespace
}  // namespace orvane
