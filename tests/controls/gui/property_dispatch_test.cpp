// The grid and its property objects reached by name, as a page controller's script fills them
// in setupConfigUI: members by name ignoring case, dispatch ids, the observer called by name,
// popup actions called through onClick.
#include <gtest/gtest.h>

#include "controls/gui/property_list_control.h"
#include "controls/gui/property_row_painter.h"
#include "platform/com/call_by_name.h"
#include "tests/controls/gui/property_test_support.h"

namespace orvane {
namespace {

using testing::bstrArray;

// A page's observer object: records the interfaces of what it is handed, answers as told.
class ScriptObserver : public DispatchObject<ScriptObserver> {
 public:
  // The grid calls its observer by these two names. HalfObserver lacks the second one, which shows
  // that both are required.
  static MemberTable<ScriptObserver> members() {
    return MemberTable<ScriptObserver>()
        .method(L"OnDataChanged", 1, &ScriptObserver::dataChanged)
        .method(L"OnDropdownRequest", 2, &ScriptObserver::dropdownRequest);
  }
  Variant dataChanged(ComPtr<Dispatch> row) {
    // Records the row's kind and its uniqueid, read by name in lower case, so bool row 3 gives
    // "bool:3". It then returns answer, which is false unless a test changes it.
    heard.push_back(interfaceOf(*row) + L":" + toText(getProperty(*row, L"uniqueid")));
    return answer;
  }
  Variant dropdownRequest(ComPtr<Dispatch> row) {
    // Records "dropdown:" followed by the row id. The returned choices become the entries of the
    // choice editor's list.
    heard.push_back(L"dropdown:" + toText(getProperty(*row, L"UniqueID")));
    return choices;
  }
  static std::wstring interfaceOf(const Dispatch& row) {
    // The kind of a row is told by the interfaces its object answers, string first.
    if (row.answers(StringPropertySpec::iid)) return L"string";
    if (row.answers(BoolPropertySpec::iid)) return L"bool";
    if (row.answers(ChoicePropertySpec::iid)) return L"choice";
    if (row.answers(PathPropertySpec::iid)) return L"path";
    if (row.answers(PropCategorySpec::iid)) return L"category";
    // "?" marks a row object that answers none of the five property interfaces.
    return L"?";
  }
  std::vector<std::wstring> heard;
  Variant answer = Variant::fromBool(false);
  Variant choices;
};

// An observer that lacks one of the two names.
class HalfObserver : public DispatchObject<HalfObserver> {
 public:
  static MemberTable<HalfObserver> members() {
    return MemberTable<HalfObserver>().method(L"OnDataChanged", 1, &HalfObserver::dataChanged);
  }
  Variant dataChanged(ComPtr<Dispatch>) { return Variant(); }
};

// A popup row's action. The grid calls onClick with the row's current value and id, and the
// returned text becomes the row's new value.
class FilterAction : public DispatchObject<FilterAction> {
 public:
  static MemberTable<FilterAction> members() {
    return MemberTable<FilterAction>().method(L"onClick", 1, &FilterAction::onClick);
  }
  Variant onClick(const std::wstring& text, std::int32_t id) {
    // Records text#id, for example "port = 22#7", and returns answer as the new value.
    calls.push_back(text + L"#" + std::to_wstring(id));
    return answer;
  }
  std::vector<std::wstring> calls;
  Variant answer;
};

class PropertyDispatch : public ::testing::Test {
 protected:
  // Every test gets a fresh grid, shown at 480 by 320 so rows have real geometry for clicks. A
  // ScriptObserver is set by name as its observer.
  void SetUp() override {
    control = makeCom<PropertyListControl>();
    control->widget()->resize(480, 320);
    control->widget()->show();
    observer = makeCom<ScriptObserver>();
    putProperty(*control, L"observer", Variant::fromDispatch(ComPtr<Unknown>(observer)));
  }
  Variant call(Dispatch& object, const wchar_t* name, std::vector<Variant> args = {}) {
    return callMethod(object, name, args);
  }
  ComPtr<Dispatch> object(const Variant& v) { return dispatchOf(v); }
  PropertyList& grid() { return *control->grid(); }
  QPoint inValue(int row) {
    // Gives the point three quarters across the viewport at the row's vertical centre, which lands
    // in the value column rather than the name column.
    return QPoint(grid().viewport()->width() * 3 / 4, grid().rowRect(row).center().y());
  }
  // The popup row "Filter" (id 7, value "port = 22") whose action answers "port = 80".
  ComPtr<FilterAction> addFilterPopup(Dispatch& category, const wchar_t* buttonText) {
    auto action = makeCom<FilterAction>();
    action->answer = Variant(L"port = 80");
    // The arguments are the id, name, value, button text and action object.
    call(category, L"addPopupEditProperty",
         {Variant(std::int32_t{7}), Variant(L"Filter"), Variant(L"port = 22"), Variant(buttonText),
          Variant::fromDispatch(ComPtr<Unknown>(action))});
    return action;
  }

  ScriptedDialogs dialogs;
  // Installs the scripted dialogs for the fixture's lifetime. Being declared after dialogs, it is
  // destroyed first.
  ScopedUserDialogs dialogsInUse{dialogs};
  ComPtr<PropertyListControl> control;
  ComPtr<ScriptObserver> observer;
};

TEST_F(PropertyDispatch, AScriptFillsTheGridByNameAndHearsItsChanges) {
  auto set = object(getProperty(*control, L"Categories"));
  // Names are called in odd case (ADDCATEGORY, and refreshnow below) to show that name lookup
  // ignores case.
  auto connection = object(call(*set, L"ADDCATEGORY", {Variant(std::int32_t{1000}), Variant(L"Connection")}));
  call(*connection, L"addStringProperty", {Variant(std::int32_t{1}), Variant(L"Server"), Variant(L"db1")});
  call(*connection, L"addSecretProperty", {Variant(std::int32_t{2}), Variant(L"Password"), Variant(L"pw")});
  // A bool row takes its two captions as an array plus a starting index; a choice row takes a
  // string array plus the selected index.
  call(*connection, L"addBoolProperty",
       {Variant(std::int32_t{3}), Variant(L"Trusted"), testing::variantArray({Variant(L"No"), Variant(L"Yes")}),
        Variant(std::int32_t{0})});
  call(*connection, L"addChoiceProperty",
       {Variant(std::int32_t{4}), Variant(L"Kind"), bstrArray({L"CSV", L"SQL"}), Variant(std::int32_t{1})});
  auto path = object(call(*connection, L"addPathProperty",
                          {Variant(std::int32_t{5}), Variant(L"File"), Variant(L"/tmp/a.csv")}));
  putProperty(*path, L"fileFilters", Variant(L"CSV Files (*.csv)|*.csv||"));
  call(*control, L"refreshnow");
  // Six rows: the category and its five properties.
  ASSERT_EQ(grid().rowCount(), 6);

  // Reading back by name and by id, through a category found again.
  auto found = object(call(*set, L"findCategory", {Variant(std::int32_t{1000})}));
  EXPECT_EQ(toText(getProperty(*object(call(*found, L"findSecretProperty", {Variant(std::int32_t{2})})), L"value")), L"pw");
  EXPECT_EQ(toInt32(call(*found, L"getPropertyType", {Variant(std::int32_t{5})})), 2);
  EXPECT_EQ(toText(getProperty(*path, L"FILEFILTERS")), L"CSV Files (*.csv)|*.csv||");
  // count covers the five properties only, not the category row itself.
  EXPECT_EQ(toInt32(getProperty(*found, L"count")), 5);
  EXPECT_EQ(toText(getProperty(*object(getProperty(*path, L"parent")), L"name")), L"Connection");

  // One change call per committed row, with an object of the row's kind.
  QTest::mouseClick(grid().viewport(), Qt::LeftButton, {}, inValue(3));
  putProperty(*found, L"showCheckbox", Variant(std::int32_t{1}));
  QTest::mouseClick(grid().viewport(), Qt::LeftButton, {}, inValue(0));
  EXPECT_EQ(observer->heard, (std::vector<std::wstring>{L"bool:3", L"category:1000"}));
  EXPECT_TRUE(toBool(getProperty(*found, L"checked")));
  // None of the commits raised a message box.
  EXPECT_TRUE(dialogs.messageTexts().empty());
}

TEST_F(PropertyDispatch, DispatchIdsAreThoseHostsWereWrittenAgainst) {
  auto set = object(getProperty(*control, L"categories"));
  auto cat = object(call(*set, L"addCategory", {Variant(std::int32_t{1000}), Variant(L"C")}));
  auto choice = object(call(*cat, L"addChoiceProperty",
                            {Variant(std::int32_t{1}), Variant(L"K"), bstrArray({L"a"}), Variant(std::int32_t{0})}));
  auto popup = object(call(*cat, L"addPopupEditProperty",
                           {Variant(std::int32_t{2}), Variant(L"F"), Variant(L""), Variant(L"Edit"), Variant()}));
  struct Case {
    Dispatch* object;
    const wchar_t* name;
    DispId id;
  };
  // Each case pins a name to the id that hosts call by. Renumbering a member would send their
  // calls to the wrong member.
  const Case cases[] = {
      {control.get(), L"categories", 1}, {control.get(), L"observer", 2},
      {control.get(), L"waitingCursor", 3}, {control.get(), L"ClearAll", 6},
      {set.get(), L"findCategory", 4},   {cat.get(), L"Visible", 4},
      {cat.get(), L"addPopupEditProperty", 21}, {cat.get(), L"expand", 23},
      {choice.get(), L"UndoChange", 7},  {popup.get(), L"Action", 6},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.object->findName(c.name), std::optional<DispId>(c.id)) << toUtf8(c.name);
  }
  // AboutBox is not exposed by name.
  EXPECT_EQ(control->findName(L"AboutBox"), std::nullopt);
  // A popup item made without an action has none.
  EXPECT_EQ(dispatchOf(getProperty(*popup, L"Action")).get(), nullptr);
}

TEST_F(PropertyDispatch, AnObserverLackingANameIsKeptButNotConnected) {
  auto cat = control->categoriesObject()->addCategory(1000, L"C");
  cat->addBoolProperty(1, L"Flag", bstrArray({L"on"}), 0);
  control->refreshNow();
  auto half = makeCom<HalfObserver>();
  // Setting an observer that lacks OnDropdownRequest throws DISP_E_UNKNOWNNAME. The property still
  // keeps the new object, as the next check shows.
  try {
    putProperty(*control, L"observer", Variant::fromDispatch(ComPtr<Unknown>(half)));
    FAIL() << "an observer without OnDropdownRequest was accepted";
  } catch (const ComError& e) {
    EXPECT_EQ(e.hr(), DISP_E_UNKNOWNNAME);
  }
  EXPECT_EQ(dispatchOf(getProperty(*control, L"observer")).get(), half.get());
  // The previous connection still hears the changes.
  QTest::mouseClick(grid().viewport(), Qt::LeftButton, {}, inValue(1));
  EXPECT_EQ(observer->heard, (std::vector<std::wstring>{L"bool:1"}));
  // An empty observer drops the old connection, so the next toggle adds nothing to heard.
  putProperty(*control, L"observer", Variant::fromDispatch(ComPtr<Unknown>()));
  QTest::mouseClick(grid().viewport(), Qt::LeftButton, {}, inValue(1));
  EXPECT_EQ(observer->heard.size(), 1u);
}

TEST_F(PropertyDispatch, PopupActionsAreCalledThroughOnClick) {
  auto cat = control->categoriesObject()->addCategory(1000, L"Filters");
  auto action = addFilterPopup(*cat, L"Edit...");
  // An action without onClick fails the call, with the item already appended.
  auto noAction = makeCom<HalfObserver>();
  // HalfObserver has no onClick, so the call throws. The count of 2 below shows the row was
  // appended before the action was checked.
  EXPECT_THROW(call(*cat, L"addPopupEditProperty",
                    {Variant(std::int32_t{8}), Variant(L"Other"), Variant(L""), Variant(L"..."),
                     Variant::fromDispatch(ComPtr<Unknown>(noAction))}),
               ComError);
  EXPECT_EQ(cat->count(), 2);
  control->refreshNow();
  // Row 1 is the Filter row, and selecting it opens the popup editor. Its button calls onClick
  // with "port = 22" and id 7, stores the returned "port = 80", and reports "string:7".
  grid().selectRow(1);
  ASSERT_EQ(grid().currentEditor(), static_cast<InPlaceEditor*>(grid().popupEditor()));
  grid().popupEditor()->button()->click();
  EXPECT_EQ(action->calls, (std::vector<std::wstring>{L"port = 22#7"}));
  EXPECT_EQ(cat->findStringProperty(Variant(std::int32_t{7}))->value(), L"port = 80");
  EXPECT_EQ(observer->heard, (std::vector<std::wstring>{L"string:7"}));
}

// The button a row paints acts on the first click, also when that click selects the row.
TEST_F(PropertyDispatch, TheFirstClickOnTheButtonOfAnUnselectedRowPressesIt) {
  auto cat = control->categoriesObject()->addCategory(1000, L"Filters");
  auto action = addFilterPopup(*cat, L"...");
  cat->addStringProperty(8, L"Name", L"x");
  control->refreshNow();
  // Row 2 is selected, so row 1 (Filter) is unselected when its button is clicked.
  grid().selectRow(2);
  const QRect cell = propertyValueCell(grid().rowRect(1), grid().viewport()->rect());
  // Three pixels inside the right edge of Filter's value cell, where the row paints its button.
  const QPoint onButton(cell.right() - 3, cell.center().y());
  QTest::mouseClick(grid().viewport(), Qt::LeftButton, {}, onButton);
  EXPECT_EQ(action->calls, (std::vector<std::wstring>{L"port = 22#7"}));
  EXPECT_EQ(cat->findStringProperty(Variant(std::int32_t{7}))->value(), L"port = 80");
  // A click on the text of an unselected row only selects it.
  grid().selectRow(2);
  QTest::mouseClick(grid().viewport(), Qt::LeftButton, {}, QPoint(cell.left() + 4, cell.center().y()));
  EXPECT_EQ(action->calls.size(), 1u);
}

TEST_F(PropertyDispatch, DropdownRequestByNameSuppliesTheChoices) {
  auto cat = control->categoriesObject()->addCategory(1000, L"C");
  cat->addChoiceProperty(4, L"Table", bstrArray({L"old"}), 0);
  control->refreshNow();
  // When the list opens, the observer's reply replaces the row's single "old" choice.
  observer->choices = bstrArray({L"events", L"hosts", L"users"});
  grid().selectRow(1);
  // Opening the list calls OnDropdownRequest by name with the row, and the three returned strings
  // fill the list.
  grid().choiceEditor()->openOrCloseList();
  EXPECT_EQ(observer->heard, (std::vector<std::wstring>{L"dropdown:4"}));
  EXPECT_EQ(grid().choiceEditor()->list()->count(), 3);
  // Closes the list so no popup outlives the test.
  grid().choiceEditor()->closeList();
}

}  // namespace
}  // namespace orvane

#ifdef ORVANE_GUI_MODULE_PATH
#include "controls/gui/gui_module.h"
#include "platform/com/activation.h"
#include "platform/com/com_hresult.h"
#include "tests/platform/com/registry_scope.h"

namespace orvane {
namespace {

// The console's way: the grid created by ProgID from the built module; the property objects
// have class ids but no class object.
TEST(PropertyListActivation, TheGridComesFromTheBuiltModuleAndItsObjectsOnlyFromIt) {
  testing::RegistryScope scope;
  ASSERT_EQ(registerGuiModule(fromUtf8(ORVANE_GUI_MODULE_PATH), scope.registry()), S_OK);
  QWidget parent;
  // The grid is created by its ProgID from the registered built module, under a parent.
  const ComPtr<Dispatch> control = createControl(L"OrvaneUI.PropertyListCtrl.1", &parent);
  ASSERT_TRUE(control);
  auto set = dispatchOf(getProperty(*control, L"categories"));
  // Categories are still made through the grid's own methods; only creating them directly by class
  // id must fail.
  callMethod(*set, L"addCategory", {Variant(std::int32_t{1000}), Variant(L"Loaded")});
  EXPECT_EQ(toInt32(getProperty(*set, L"Count")), 1);
  // None of these property object class ids has a class object, so createInstance must throw
  // REGDB_E_CLASSNOTREG for each of them.
  for (const Guid& clsid : {PropCategorySetSpec::clsid, PropCategorySpec::clsid, StringPropertySpec::clsid,
                            BoolPropertySpec::clsid, ChoicePropertySpec::clsid, PathPropertySpec::clsid,
                            PopupEditorPropertySpec::clsid}) {
    try {
      createInstance(clsid);
      ADD_FAILURE() << toUtf8(guidText(clsid)) << " was created";
    } catch (const ComError& e) {
      EXPECT_EQ(e.hr(), REGDB_E_CLASSNOTREG);
    }
  }
}

}  // namespace
}  // namespace orvane
#endif
