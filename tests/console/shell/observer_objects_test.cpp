// The objects the controls call back, reached by name as the controls reach them.
#include "console/shell/observer_objects.h"

#include <gtest/gtest.h>

#include "idl/property_list.h"
#include "platform/com/call_by_name.h"
#include "platform/oleaut/conversion.h"
#include "platform/ui/scripted_dialogs.h"

namespace orvane {
namespace {

// A property item of one kind: it answers that kind's interface and nothing else.
class FakeItem : public Dispatch {
 public:
  explicit FakeItem(Guid kind) : kind_(kind) {}
  std::optional<DispId> findName(std::wstring_view) const override { return std::nullopt; }
  Variant invoke(DispId, InvokeFlags, std::span<const Variant>) override { throw ComError(DISP_E_MEMBERNOTFOUND); }
  bool answers(const Guid& iid) const override { return iid == kind_ || Dispatch::answers(iid); }

 private:
  Guid kind_;
};

class RecordingController : public PropertyChangeHandler {
 public:
  bool OnCategoryChanged(const ComPtr<Dispatch>&) override { return record(L"category"); }
  bool OnChoiceChanged(const ComPtr<Dispatch>&) override { return record(L"choice"); }
  bool OnBoolChanged(const ComPtr<Dispatch>&) override { return record(L"bool"); }
  bool OnPathChanged(const ComPtr<Dispatch>&) override { return record(L"path"); }
  bool OnStringChanged(const ComPtr<Dispatch>&) override { return record(L"string"); }
  Variant OnDropdownRequest(const ComPtr<Dispatch>&) override {
    calls.push_back(L"dropdown");
    return Variant(std::wstring(L"Inbound"));
  }
  bool record(const wchar_t* what) {
    calls.push_back(what);
    if (failure) throw ComError(E_INVALIDARG, L"No such column", L"Baseline Settings");
    return true;
  }
  std::vector<std::wstring> calls;
  bool failure = false;
};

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
    const Variant result = callMethod(*observer, L"OnDataChanged", {itemArg(kind)});
    EXPECT_EQ(controller->calls, std::vector<std::wstring>{handler});
    EXPECT_EQ(result.vt(), VT_BOOL);
    EXPECT_EQ(result.boolRaw(), -1);
  }
}

TEST(PropListObserver, AFailingHandlerIsShownAndAnswersFalse) {
  ScriptedDialogs dialogs;
  ScopedUserDialogs scope(dialogs);
  auto controller = std::make_shared<RecordingController>();
  controller->failure = true;
  ComPtr<Dispatch> observer = createPropListObserver(controller);
  const Variant result = callMethod(*observer, L"OnDataChanged", {itemArg(StringPropertySpec::iid)});
  EXPECT_EQ(result.boolRaw(), 0);
  ASSERT_EQ(dialogs.shown.size(), 1u);
  EXPECT_EQ(dialogs.shown[0].caption, L"Baseline Settings");
  EXPECT_EQ(dialogs.shown[0].text, L"No such column");
}

TEST(PropListObserver, AControllerThatIsGoneIsNotCalled) {
  auto controller = std::make_shared<RecordingController>();
  ComPtr<Dispatch> observer = createPropListObserver(controller);
  controller.reset();  // the page closed while the control lives on
  EXPECT_EQ(callMethod(*observer, L"OnDataChanged", {itemArg(StringPropertySpec::iid)}).boolRaw(), 0);
  EXPECT_TRUE(callMethod(*observer, L"OnDropdownRequest", {itemArg(ChoicePropertySpec::iid)}).isEmpty());
}

TEST(PropListObserver, DropDownListsBelongToChoiceAndBoolItemsOnly) {
  auto controller = std::make_shared<RecordingController>();
  ComPtr<Dispatch> observer = createPropListObserver(controller);
  EXPECT_EQ(toText(callMethod(*observer, L"OnDropdownRequest", {itemArg(ChoicePropertySpec::iid)})), L"Inbound");
  EXPECT_EQ(toText(callMethod(*observer, L"OnDropdownRequest", {itemArg(BoolPropertySpec::iid)})), L"Inbound");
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
  EXPECT_NO_THROW(callMethod(*observer, L"onButtonClicked", {Variant(std::int32_t{3}), Variant(std::int32_t{0})}));
}

class Popup : public DataFilterPopupHandler {
 public:
  void onClick(std::wstring& out, const std::wstring& in, std::int32_t id) override {
    out = in + L" AND port = " + std::to_wstring(id);
  }
};

TEST(DataFilterPopupCallback, TheHandlerMakesTheTextAndWithoutOneTheInputStays) {
  auto handler = std::make_shared<Popup>();
  auto callback = makeCom<DataFilterPopupCallback>(handler);
  EXPECT_EQ(toText(callMethod(*callback, L"onClick", {Variant(std::wstring(L"proto = 6")), Variant(std::int32_t{80})})),
            L"proto = 6 AND port = 80");
  auto bare = makeCom<DataFilterPopupCallback>();
  EXPECT_EQ(toText(callMethod(*bare, L"onClick", {Variant(std::wstring(L"x")), Variant(std::int32_t{1})})), L"x");
}

class Rows : public TabularRowSource {
 public:
  std::int32_t rowCount() override { return 3; }
  void fetchRow(std::int32_t row, Variant& data) override { data = Variant(row * 10); }
  void cacheHint(std::int32_t first, std::int32_t last) override { hint = {first, last}; }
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
  rows.reset();  // the data source keeps its rows alive
  EXPECT_EQ(toInt32(getProperty(*source, L"rowCount")), 3);
  EXPECT_EQ(toInt32(callMethod(*source, L"fetchRow", {Variant(std::int32_t{2})})), 20);
  EXPECT_EQ(toInt32(callMethod(*source, L"isItemChecked", {Variant(std::int32_t{1})})), -1);
  EXPECT_EQ(toInt32(callMethod(*source, L"isItemChecked", {Variant(std::int32_t{0})})), 0);
  EXPECT_EQ(toInt32(callMethod(*source, L"onRightClick", {Variant::fromDispatch(nullptr)})), 1);
  EXPECT_EQ(toInt32(callMethod(*source, L"getImageIndex", {Variant(std::int32_t{0})})), -1);
  EXPECT_EQ(toInt32(callMethod(*source, L"onHeaderColumnClick", {Variant(std::int32_t{0})})), -1);
  Variant title, text;
  callMethod(*source, L"onGetTipStrings", {Variant(std::int32_t{4}), Variant::byRef(&title), Variant::byRef(&text)});
  EXPECT_EQ(toText(title), L"Row 4");
  EXPECT_EQ(toText(text), L"atypical");
}

}  // namespace
}  // namespace orvane
