// The controller base through a real property list: the observer's routing by item kind, the
// defaults, failures shown at the boundary, the id rules of page items and the enable helpers.
#include "console/pages/common/abstract_controller.h"

#include <gtest/gtest.h>

#include "console/pages/common/page_items.h"
#include "platform/oleaut/conversion.h"
#include "platform/oleaut/variant_arrays.h"
#include "platform/ui/scripted_dialogs.h"
#include "tests/console/pages/common/page_fixture.h"

namespace orvane {
namespace {

using testing::PageTest;

// Overrides only Populate, so every change handler and the dropdown handler keep the base class
// defaults that the defaults test checks.
class SilentController : public AbstractController {
 public:
  void Populate(const ComPtr<Dispatch>&) override {}
};

// Records each change handler's kind with the changed item's unique id, in call order, and can be
// told to throw from the change handlers or from the dropdown handler so that the tests can reach
// the failure reporting.
class RecordingController : public AbstractController {
 public:
  void Populate(const ComPtr<Dispatch>&) override {}
  bool OnCategoryChanged(const ComPtr<Dispatch>& c) override { return heard("category", c); }
  bool OnChoiceChanged(const ComPtr<Dispatch>& c) override { return heard("choice", c); }
  bool OnBoolChanged(const ComPtr<Dispatch>& c) override { return heard("bool", c); }
  bool OnPathChanged(const ComPtr<Dispatch>& c) override { return heard("path", c); }
  bool OnStringChanged(const ComPtr<Dispatch>& c) override { return heard("string", c); }
  // Answers a two-element BSTR array, or throws std::runtime_error when failDropdown is set; that
  // error is expected to appear with the caption "Unexpected error.".
  Variant OnDropdownRequest(const ComPtr<Dispatch>&) override {
    if (failDropdown) throw std::runtime_error("The list of tables could not be read");
    return makeBstrArray({L"a", L"b"});
  }

  std::vector<std::pair<std::string, int>> calls;
  bool failDropdown = false;
  bool failChange = false;

 private:
  // Throws before recording anything, so a refused change leaves calls as it was; the ComError's
  // source "Page" is expected back as the dialog caption.
  bool heard(const char* kind, const ComPtr<Dispatch>& item) {
    if (failChange) throw ComError(E_FAIL, L"The value was refused", L"Page");
    calls.emplace_back(kind, uniqueIdOf(*item));
    return true;
  }
};

// One category with id 5 holds a string, bool, choice and path item with ids 1 to 4, so every item
// id differs from the others and from the category's. dialogs is declared before scope, so the
// scope ends before the recorder it points at is destroyed.
class ControllerBase : public PageTest {
 protected:
  void SetUp() override {
    PageTest::SetUp();
    category = addCategory(*categories, 5, L"Source");
    addStringItem(*category, 1, L"Name", L"x");
    addBoolItem(*category, 2, L"On", true);
    addChoiceItem(*category, 3, L"Kind", {L"a", L"b"}, 0);
    addPathItem(*category, 4, L"File", L"/tmp/x");
  }
  // Looks an item up the way a controller does: it calls the category's find method by name with
  // the id.
  ComPtr<Dispatch> item(const wchar_t* find, int id) {
    return dispatchOf(callMethod(*category, find, {Variant(std::int32_t{id})}));
  }
  // Calls OnDataChanged by name, as the property list does, and reads the answer as a bool.
  bool change(Dispatch& observer, const ComPtr<Dispatch>& changed) {
    return toBool(callMethod(observer, L"OnDataChanged", {Variant::fromDispatch(changed)}));
  }
  ComPtr<Dispatch> category;
  ScriptedDialogs dialogs;
  ScopedUserDialogs scope{dialogs};
};

TEST_F(ControllerBase, ObserverRoutesEachItemKindToItsHandler) {
  auto owned = std::make_shared<RecordingController>();
  RecordingController& controller = *owned;
  ComPtr<Dispatch> observer = controller.CreatePropListObserver();
  putProperty(*control, L"observer", Variant::fromDispatch(observer));  // both names resolve

  EXPECT_TRUE(change(*observer, item(L"findStringProperty", 1)));
  EXPECT_TRUE(change(*observer, item(L"findBoolProperty", 2)));
  EXPECT_TRUE(change(*observer, item(L"findChoiceProperty", 3)));
  EXPECT_TRUE(change(*observer, item(L"findPathProperty", 4)));
  // Passing the category itself as the changed item routes it to OnCategoryChanged, which records
  // id 5.
  EXPECT_TRUE(change(*observer, category));
  // The order matches the calls, so each change reached exactly one handler exactly once.
  const std::vector<std::pair<std::string, int>> expected = {
      {"string", 1}, {"bool", 2}, {"choice", 3}, {"path", 4}, {"category", 5}};
  EXPECT_EQ(controller.calls, expected);

  // The controller's array comes back through the observer unchanged, and no dialog is shown
  // because nothing failed.
  const Variant list = callMethod(*observer, L"OnDropdownRequest", {Variant::fromDispatch(item(L"findChoiceProperty", 3))});
  ASSERT_TRUE(list.isArray());
  EXPECT_EQ(list.array().size(), 2);
  EXPECT_TRUE(dialogs.shown.empty());
}

TEST_F(ControllerBase, DefaultsAnswerFalseAndAnEmptyList) {
  auto controller = std::make_shared<SilentController>();
  ComPtr<Dispatch> observer = controller->CreatePropListObserver();
  // The string, bool, choice and path items and the category are all answered false when no
  // handler is overridden.
  for (ComPtr<Dispatch> changed : {item(L"findStringProperty", 1), item(L"findBoolProperty", 2),
                                   item(L"findChoiceProperty", 3), item(L"findPathProperty", 4), category})
    EXPECT_FALSE(change(*observer, changed));
  EXPECT_EQ(callMethod(*observer, L"OnDropdownRequest", {Variant::fromDispatch(item(L"findChoiceProperty", 3))}).vt(),
            VT_EMPTY);
}

TEST_F(ControllerBase, HandlerFailuresAreShownAndAnsweredFalse) {
  auto owned = std::make_shared<RecordingController>();
  RecordingController& controller = *owned;
  ComPtr<Dispatch> observer = controller.CreatePropListObserver();
  // The flags are set after the observer exists, so they are read when each call is made.
  controller.failChange = true;
  controller.failDropdown = true;
  // A ComError from a handler is shown with its source as caption and its description as text, in
  // an application-modal box; the observer answers false instead of letting it through.
  EXPECT_FALSE(change(*observer, item(L"findStringProperty", 1)));
  // A runtime_error from the dropdown handler is shown as well, and the request answers VT_EMPTY,
  // the same as the default.
  EXPECT_EQ(callMethod(*observer, L"OnDropdownRequest", {Variant::fromDispatch(item(L"findChoiceProperty", 3))}).vt(),
            VT_EMPTY);
  ASSERT_EQ(dialogs.shown.size(), 2u);
  EXPECT_EQ(dialogs.shown[0].caption, L"Page");
  EXPECT_EQ(dialogs.shown[0].text, L"The value was refused");
  EXPECT_EQ(dialogs.shown[0].modality, Modality::Application);
  EXPECT_EQ(dialogs.shown[1].caption, L"Unexpected error.");
  EXPECT_EQ(dialogs.shown[1].text, L"The list of tables could not be read");
}

TEST_F(ControllerBase, ObserverOfAControllerThatIsGoneAnswersFalse) {
  auto controller = std::make_shared<RecordingController>();
  ComPtr<Dispatch> observer = controller->CreatePropListObserver();
  // The observer does not keep the controller alive: once the only shared_ptr is reset, a change
  // is answered false instead of reaching the destroyed controller.
  controller.reset();
  EXPECT_FALSE(change(*observer, item(L"findStringProperty", 1)));
  SilentController unowned;
  // A controller not owned by a shared_ptr cannot create an observer and throws std::logic_error.
  EXPECT_THROW(unowned.CreatePropListObserver(), std::logic_error);
}

TEST_F(ControllerBase, ItemIdsAreUniquePerPageAndFitSixteenBitsWhileCategoryIdsMayRepeat) {
  // The second category reuses id 5 and the third takes 6, which is also given to an item below;
  // category ids may repeat and may equal item ids.
  ComPtr<Dispatch> second = addCategory(*categories, 5, L"Same id as the first category");
  ComPtr<Dispatch> third = addCategory(*categories, 6, L"Id of an item");  // item 6 comes below
  struct Case {
    std::int32_t id;
    bool accepted;
  };
  // 1 and 4 belong to fixture items in another category, so ids must be unique across the whole
  // page. 32767 and -32768 are the signed 16-bit ends. 32768, 2520 * 13 + 13 = 32773 and -32769
  // fall outside.
  const Case cases[] = {{1, false},      {4, false},      {6, true},      {32767, true},
                        {32768, false},  {2520 * 13 + 13, false}, {-32768, true}, {-32769, false}};
  for (const Case& c : cases) {
    // Count is read before each add, so a refused id is shown to add nothing.
    const std::int32_t before = toInt32(getProperty(*second, L"Count"));
    if (c.accepted) {
      EXPECT_NO_THROW(addStringItem(*second, c.id, L"item", L"")) << c.id;
    } else {
      EXPECT_THROW(addStringItem(*second, c.id, L"item", L""), std::invalid_argument) << c.id;
      EXPECT_EQ(toInt32(getProperty(*second, L"Count")), before) << "nothing added for " << c.id;
    }
  }
  // Every kind is checked, and in any category of the page.
  EXPECT_THROW(addChoiceItem(*third, 32767, L"c", {L"a"}, 0), std::invalid_argument);
  // Each id here is already used on the page: 32767 and -32768 by the loop, 1 to 4 by the fixture.
  // The check applies to every item kind and every category.
  EXPECT_THROW(addBoolItem(*third, 2, L"b", false), std::invalid_argument);
  EXPECT_THROW(addPathItem(*third, -32768, L"p", L""), std::invalid_argument);
  EXPECT_THROW(addTwoWayBool(*third, 3, L"t", true, L"No", L"Yes"), std::invalid_argument);
  EXPECT_THROW(addReadOnlyText(*third, 4, L"r", L""), std::invalid_argument);
  EXPECT_THROW(addIntegerItem(*third, 1, L"i", L"1"), std::invalid_argument);
  // The third category is still empty after the refusals, and id 6 still finds it even though item
  // 6 exists.
  EXPECT_EQ(toInt32(getProperty(*third, L"Count")), 0);
  EXPECT_EQ(uniqueIdOf(*findCategory(*categories, 6)), 6);
}

TEST_F(ControllerBase, EnableHelpersSwitchTheirItemAndRefuseAMissingOne) {
  enableStringProperty(*category, 1, false);
  enableBoolProperty(*category, 2, false);
  enableChoiceProperty(*category, 3, false);
  enablePathProperty(*category, 4, false);
  for (auto [find, id] : {std::pair{L"findStringProperty", 1}, std::pair{L"findBoolProperty", 2},
                          std::pair{L"findChoiceProperty", 3}, std::pair{L"findPathProperty", 4}})
    EXPECT_FALSE(toBool(getProperty(*item(find, id), L"enabled"))) << id;
  enableChoiceProperty(*category, 3, true);
  EXPECT_TRUE(toBool(getProperty(*item(L"findChoiceProperty", 3), L"enabled")));

  // try/catch is used instead of EXPECT_THROW so that the error's HRESULT can be checked: a
  // missing id 99 gives E_INVALIDARG.
  try {
    enableStringProperty(*category, 99, false);
    FAIL() << "a missing item was switched";
  } catch (const ComError& error) {
    EXPECT_EQ(error.hr(), E_INVALIDARG);
  }
  // An item of another kind is not found under that kind.
  EXPECT_THROW(enableBoolProperty(*category, 3, false), ComError);
  // The failed bool lookup of choice item 3 left that item enabled.
  EXPECT_TRUE(toBool(getProperty(*item(L"findChoiceProperty", 3), L"enabled")));
}

TEST_F(ControllerBase, ShapedItemsCarryTheirValueAndTheirRestriction) {
  // A two-way bool is stored as a bool item, since findBoolItem finds it, and its value is the
  // flag passed in, whatever the labels are.
  const ComPtr<Dispatch> twoWay = addTwoWayBool(*category, 10, L"Use", true, L"Do not use", L"Use");
  EXPECT_EQ(uniqueIdOf(*twoWay), 10);
  EXPECT_TRUE(toBool(getProperty(*findBoolItem(*category, 10), L"value")));
  addTwoWayBool(*category, 11, L"Ignore", false, L"Process", L"Ignore");
  EXPECT_FALSE(toBool(getProperty(*findBoolItem(*category, 11), L"value")));

  const ComPtr<Dispatch> shown = addReadOnlyText(*category, 12, L"Etta", L"0.5");
  // Read-only text sets isReadonly but not isInteger, and an integer item does the reverse; both
  // keep their value as text, e.g. "0.5".
  EXPECT_TRUE(toBool(getProperty(*shown, L"isReadonly")));
  EXPECT_FALSE(toBool(getProperty(*shown, L"isInteger")));
  EXPECT_EQ(toText(getProperty(*shown, L"value")), L"0.5");
  const ComPtr<Dispatch> whole = addIntegerItem(*category, 13, L"Days", L"7");
  EXPECT_TRUE(toBool(getProperty(*whole, L"isInteger")));
  EXPECT_FALSE(toBool(getProperty(*whole, L"isReadonly")));

  // A string item is not found as a check box.
  EXPECT_THROW(findBoolItem(*category, 12), ComError);
}

}  // namespace
}  // namespace orvane
