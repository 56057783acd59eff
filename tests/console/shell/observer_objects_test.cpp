// The objects the controls call back, reached by name as the controls reach them.
#include "console/shell/observer_objects.h"

#include <gtest/gtest.h>

#include <functional>

#include "idl/property_list.h"
#include "platform/com/call_by_name.h"
#include "platform/oleaut/conversion.h"
#include "platform/ui/scripted_dialogs.h"

namespace orvane {
namespace {

// A property item of one kind: it answers that kind's interface and nothing else.
class FakeItem : public Dispatch {
 public:
  // findName knows no names and invoke always fails. The observer can therefore tell items apart
  // only through answers(), which accepts this item's one kind plus whatever the base Dispatch
  // answers.
  explicit FakeItem(Guid kind) : kind_(kind) {}
  std::optional<DispId> findName(std::wstring_view) const override { return std::nullopt; }
  Variant invoke(DispId, InvokeFlags, std::span<const Variant>) override { throw ComError(DISP_E_MEMBERNOTFOUND); }
  bool answers(const Guid& iid) const override { return iid == kind_ || Dispatch::answers(iid); }

 private:
  Guid kind_;
};

// Every change handler funnels into record(). It logs the handler's name, runs beforeFailing if
// set, and throws a ComError when failure is true. The error's description and source are what the
// tests later expect as the message box's text and caption.
class RecordingController : public PropertyChangeHandler {
 public:
  bool OnCategoryChanged(const ComPtr<Dispatch>&) override { return record(L"category"); }
  bool OnChoiceChanged(const ComPtr<Dispatch>&) override { return record(L"choice"); }
  bool OnBoolChanged(const ComPtr<Dispatch>&) override { return record(L"bool"); }
  bool OnPathChanged(const ComPtr<Dispatch>&) override { return record(L"path"); }
  bool OnStringChanged(const ComPtr<Dispatch>&) override { return record(L"string"); }
  // Returns a fixed list text, so the tests can check that the drop-down reply passes through the
  // observer unchanged.
  Variant OnDropdownRequest(const ComPtr<Dispatch>&) override {
    calls.push_back(L"dropdown");
    return Variant(std::wstring(L"Inbound"));
  }
  bool record(const wchar_t* what) {
    calls.push_back(what);
    // beforeFailing runs whether or not a failure follows, which lets a case write into the item
    // before the handler answers.
    if (beforeFailing) beforeFailing();
    if (failure) throw ComError(E_INVALIDARG, L"No such column", L"Baseline Settings");
    return true;
  }
  std::vector<std::wstring> calls;
  bool failure = false;
  std::function<void()> beforeFailing;
};

// Wraps a FakeItem of the given kind as a dispatch Variant, the form in which OnDataChanged
// receives the changed item.
Variant itemArg(Guid kind) { return Variant::fromDispatch(ComPtr<Unknown>(makeCom<FakeItem>(kind))); }

TEST(PropListObserver, EachKindOfItemReachesItsOwnHandlerOnly) {
  auto controller = std::make_shared<RecordingController>();
  ComPtr<Dispatch> observer = createPropListObserver(controller);
  const std::vector<std::pair<Guid, std::wstring>> cases = {
      {StringPropertySpec::iid, L"string"}, {BoolPropertySpec::iid, L"bool"},     {ChoicePropertySpec::iid, L"choice"},
      {PathPropertySpec::iid, L"path"},     {PropCategorySpec::iid, L"category"},
  };
  for (const auto& [kind, handler] : cases) {
    controller->calls.clear();
    // The call goes by name, as the controls make it, so the observer's own name lookup is
    // exercised along with the routing by item kind.
    const Variant result = callMethod(*observer, L"OnDataChanged", {itemArg(kind)});
    EXPECT_EQ(controller->calls, std::vector<std::wstring>{handler});
    EXPECT_EQ(result.vt(), VT_BOOL);
    // True comes back as a VT_BOOL whose raw value is -1, the VARIANT_BOOL convention, not 1.
    EXPECT_EQ(result.boolRaw(), -1);
  }
}

TEST(PropListObserver, AFailingHandlerIsShownAndAnswersFalse) {
  ScriptedDialogs dialogs;
  ScopedUserDialogs scope(dialogs);
  auto controller = std::make_shared<RecordingController>();
  // The handler throws. The observer shows one message box built from the ComError, with its
  // source as caption and its description as text, and answers false (0) instead of letting the
  // error out.
  controller->failure = true;
  ComPtr<Dispatch> observer = createPropListObserver(controller);
  const Variant result = callMethod(*observer, L"OnDataChanged", {itemArg(StringPropertySpec::iid)});
  EXPECT_EQ(result.boolRaw(), 0);
  ASSERT_EQ(dialogs.shown.size(), 1u);
  EXPECT_EQ(dialogs.shown[0].caption, L"Baseline Settings");
  EXPECT_EQ(dialogs.shown[0].text, L"No such column");
}

// A text item as the grid hands it over: it holds the value the user committed and can take
// that change back once (UndoChange); the box is recorded with what the item showed then.
class UndoableItem : public Dispatch {
 public:
  UndoableItem(std::wstring before, std::wstring committed)
      : before_(std::move(before)), value_(std::move(committed)) {}
  std::optional<DispId> findName(std::wstring_view name) const override {
    if (name == L"value") return DispId{3};
    if (name == L"UndoChange") return DispId{9};
    return std::nullopt;
  }
  Variant invoke(DispId id, InvokeFlags flags, std::span<const Variant> args) override {
    // DispId 9 is UndoChange as mapped by findName. It restores before_ and counts the call, so
    // each case can tell whether the observer undid the change itself.
    if (id == 9) {
      ++undos;
      value_ = before_;
      return {};
    }
    // A property put takes the last argument as the new value. Both a get and a put then return
    // the current value.
    if (flags & DISPATCH_PROPERTYPUT) value_ = toText(args.back());
    return Variant(value_);
  }
  bool answers(const Guid& iid) const override { return iid == StringPropertySpec::iid || Dispatch::answers(iid); }
  const std::wstring& value() const { return value_; }
  int undos = 0;

 private:
  std::wstring before_;
  std::wstring value_;
};

// Whatever page refuses a change, the cell shows the stored value again before the refusal is
// shown; a page that put a value back itself keeps it, and an accepted change stays.
TEST(PropListObserver, ARefusedChangeIsUndoneBeforeItsBoxUnlessThePagePutAValueBack) {
  ScriptedDialogs dialogs;
  ScopedUserDialogs scope(dialogs);
  std::wstring shownWithTheBox;
  ComPtr<UndoableItem> item;
  // The hook runs while the box is up, capturing what the cell shows at that moment, before the
  // observer returns.
  dialogs.whileMessageShown = [&](const ScriptedDialogs::Shown&) { shownWithTheBox = item->value(); };
  struct Case {
    const char* page;
    bool refuses;
    const wchar_t* putBack;  // what the page writes into the item before it refuses; none: nothing
    const wchar_t* shown;    // with the box, and after
    int undos;
  };
  // Traced: a plain refusal is undone once, back to 10000, before its box appears. A page that
  // writes 20000 before refusing is not undone, so 20000 is shown with the box and after it. An
  // accepted 1500000 stays, with no box and no undo.
  const Case cases[] = {{"refuses", true, nullptr, L"10000", 1},
                        {"puts its own value back", true, L"20000", L"20000", 0},
                        {"accepts", false, nullptr, L"1500000", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.page);
    // A fresh item, controller and observer for each case keep the undo count and the recorded
    // boxes from carrying over between cases.
    item = makeCom<UndoableItem>(L"10000", L"1500000");
    dialogs.shown.clear();
    shownWithTheBox.clear();
    auto controller = std::make_shared<RecordingController>();
    controller->failure = c.refuses;
    // The lambda captures c and item by reference. Both stay valid because the observer calls it
    // within this iteration.
    controller->beforeFailing = [&] {
      if (c.putBack) putProperty(*item, L"value", Variant(c.putBack));
    };
    ComPtr<Dispatch> observer = createPropListObserver(controller);
    callMethod(*observer, L"OnDataChanged", {Variant::fromDispatch(ComPtr<Unknown>(item))});
    EXPECT_EQ(item->value(), c.shown);
    EXPECT_EQ(item->undos, c.undos);
    EXPECT_EQ(dialogs.shown.size(), c.refuses ? 1u : 0u);
    if (c.refuses) {
      EXPECT_EQ(shownWithTheBox, c.shown);
    }
  }
}

TEST(PropListObserver, AControllerThatIsGoneIsNotCalled) {
  auto controller = std::make_shared<RecordingController>();
  ComPtr<Dispatch> observer = createPropListObserver(controller);
  controller.reset();  // the page closed while the control lives on
  // Once the test's only shared owner lets go, the controller is not called. A change answers
  // false and a drop-down request an empty Variant, and nothing throws.
  EXPECT_EQ(callMethod(*observer, L"OnDataChanged", {itemArg(StringPropertySpec::iid)}).boolRaw(), 0);
  EXPECT_TRUE(callMethod(*observer, L"OnDropdownRequest", {itemArg(ChoicePropertySpec::iid)}).isEmpty());
}

TEST(PropListObserver, DropDownListsBelongToChoiceAndBoolItemsOnly) {
  auto controller = std::make_shared<RecordingController>();
  ComPtr<Dispatch> observer = createPropListObserver(controller);
  EXPECT_EQ(toText(callMethod(*observer, L"OnDropdownRequest", {itemArg(ChoicePropertySpec::iid)})), L"Inbound");
  EXPECT_EQ(toText(callMethod(*observer, L"OnDropdownRequest", {itemArg(BoolPropertySpec::iid)})), L"Inbound");
  // Only choice and bool items have a list. A string item is refused with E_INVALIDARG before any
  // handler runs, which the final count of two controller calls confirms.
  try {
    callMethod(*observer, L"OnDropdownRequest", {itemArg(StringPropertySpec::iid)});
    FAIL() << "a string item has no drop-down list";
  } catch (const ComError& error) {
    EXPECT_EQ(error.hr(), E_INVALIDARG);
  }
  EXPECT_EQ(controller->calls.size(), 2u);
}

class Buttons : public SplitDecoratorCallback {
 public:
  // The int32 upper argument arrives as a bool: -1 gives true and 0 gives false, as the expected
  // clicks show.
  void onButtonClicked(std::int32_t code, bool upper) override { clicks.emplace_back(code, upper); }
  std::vector<std::pair<std::int32_t, bool>> clicks;
};

TEST(SplitDecoratorObserver, PassesButtonsOnWhileItsCallbackLives) {
  auto buttons = std::make_shared<Buttons>();
  ComPtr<Dispatch> observer = createSplitDecoratorObserver(buttons);
  callMethod(*observer, L"onButtonClicked", {Variant(std::int32_t{3}), Variant(std::int32_t{-1})});
  callMethod(*observer, L"onButtonClicked", {Variant(std::int32_t{1}), Variant(std::int32_t{0})});
  EXPECT_EQ(buttons->clicks, (std::vector<std::pair<std::int32_t, bool>>{{3, true}, {1, false}}));
  buttons.reset();
  // After the callback is released, a click is dropped quietly rather than raising an error.
  EXPECT_NO_THROW(callMethod(*observer, L"onButtonClicked", {Variant(std::int32_t{3}), Variant(std::int32_t{0})}));
}

class Popup : public DataFilterPopupHandler {
 public:
  void onClick(std::wstring& out, const std::wstring& in, std::int32_t id) override {
    // The output joins the input text and the id, so the test can see that both arguments arrived
    // in order.
    out = in + L" AND port = " + std::to_wstring(id);
  }
};

TEST(DataFilterPopupCallback, TheHandlerMakesTheTextAndWithoutOneTheInputStays) {
  auto handler = std::make_shared<Popup>();
  auto callback = makeCom<DataFilterPopupCallback>(handler);
  EXPECT_EQ(toText(callMethod(*callback, L"onClick", {Variant(std::wstring(L"proto = 6")), Variant(std::int32_t{80})})),
            L"proto = 6 AND port = 80");
  // Built with no handler, the callback hands back the input text unchanged.
  auto bare = makeCom<DataFilterPopupCallback>();
  EXPECT_EQ(toText(callMethod(*bare, L"onClick", {Variant(std::wstring(L"x")), Variant(std::int32_t{1})})), L"x");
}

class Rows : public TabularRowSource {
 public:
  std::int32_t rowCount() override { return 3; }
  void fetchRow(std::int32_t row, Variant& data) override { data = Variant(row * 10); }
  void cacheHint(std::int32_t first, std::int32_t last) override { hint = {first, last}; }
  // Only row 1 is checked, so the source must answer -1 for row 1 and 0 for row 0.
  bool isItemChecked(std::int32_t row) override { return row == 1; }
  bool onRightClick(const ComPtr<Dispatch>&) override { return true; }
  void onGetTipStrings(std::int32_t row, std::wstring& title, std::wstring& text) override {
    title = L"Row " + std::to_wstring(row);
    text = L"atypical";
  }
  std::pair<std::int32_t, std::int32_t> hint;
};

TEST(TabularDataSource, AnswersTheListsRowRequestsFromItsSource) {
  auto rows = std::make_shared<Rows>();
  ComPtr<Dispatch> source = createTabularDataSource(rows);
  // Unlike the observers, the data source keeps its rows alive and still answers after the test's
  // own pointer is reset.
  rows.reset();  // the data source keeps its rows alive
  EXPECT_EQ(toInt32(getProperty(*source, L"rowCount")), 3);
  EXPECT_EQ(toInt32(callMethod(*source, L"fetchRow", {Variant(std::int32_t{2})})), 20);
  // isItemChecked answers -1 or 0 while onRightClick answers 1. getImageIndex and
  // onHeaderColumnClick, which Rows does not implement, answer -1.
  EXPECT_EQ(toInt32(callMethod(*source, L"isItemChecked", {Variant(std::int32_t{1})})), -1);
  EXPECT_EQ(toInt32(callMethod(*source, L"isItemChecked", {Variant(std::int32_t{0})})), 0);
  EXPECT_EQ(toInt32(callMethod(*source, L"onRightClick", {Variant::fromDispatch(nullptr)})), 1);
  EXPECT_EQ(toInt32(callMethod(*source, L"getImageIndex", {Variant(std::int32_t{0})})), -1);
  EXPECT_EQ(toInt32(callMethod(*source, L"onHeaderColumnClick", {Variant(std::int32_t{0})})), -1);
  Variant title, text;
  // Title and text go by reference, so the source writes the row's tip strings straight into these
  // two Variants.
  callMethod(*source, L"onGetTipStrings", {Variant(std::int32_t{4}), Variant::byRef(&title), Variant::byRef(&text)});
  EXPECT_EQ(toText(title), L"Row 4");
  EXPECT_EQ(toText(text), L"atypical");
}

}  // namespace
}  // namespace orvane
