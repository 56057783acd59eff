// The automation objects the console hands to its controls, through which a control reports what
// the user does: PropListObserver (property list changes and drop-down requests, to the page's
// controller), SplitDecoratorObserver (splitter title-bar buttons), DataFilterPopupCallback (a
// property's pop-up editor button) and TabularDataSource (a list's rows). The controls reach
// every member by name.
//
// A control may outlive the controller behind its observer (a view closed while the control
// waits for deletion): the three observers of a controller hold weak references and do nothing
// once it is gone. A TabularDataSource shares ownership of its row source, which lives at least
// as long as the object.
//
// Failures of a controller's handler in PropListObserver, and of a button callback, are shown
// by the failure rule (failure_rule.h) and reported as "not handled". Row-source callbacks
// report their own failures. GUI thread only.
#pragma once

#include <memory>

#include "console/shell/management_objects.h"
#include "idl/orvane_management.h"
#include "platform/com/dispatch_object.h"

namespace orvane {

// What a property list's observer calls: the page's controller.
class PropertyChangeHandler {
 public:
  virtual ~PropertyChangeHandler() = default;
  // Each returns true when it recognised the item (by its UniqueID) and acted on it.
  virtual bool OnCategoryChanged(const ComPtr<Dispatch>&) { return false; }
  virtual bool OnChoiceChanged(const ComPtr<Dispatch>&) { return false; }
  virtual bool OnBoolChanged(const ComPtr<Dispatch>&) { return false; }
  virtual bool OnPathChanged(const ComPtr<Dispatch>&) { return false; }
  virtual bool OnStringChanged(const ComPtr<Dispatch>&) { return false; }
  // The choices of a drop-down list; empty for none.
  virtual Variant OnDropdownRequest(const ComPtr<Dispatch>&) { return Variant(); }
};

class SplitDecoratorCallback {
 public:
  virtual ~SplitDecoratorCallback() = default;
  virtual void onButtonClicked(std::int32_t buttonCode, bool upperPane) = 0;
};

class DataFilterPopupHandler {
 public:
  virtual ~DataFilterPopupHandler() = default;
  // The new text of the property propertyId whose pop-up button was clicked.
  virtual void onClick(std::wstring& out, const std::wstring& in, std::int32_t propertyId) = 0;
};

class TabularRowSource {
 public:
  virtual ~TabularRowSource() = default;
  virtual std::int32_t rowCount() = 0;
  virtual void fetchRow(std::int32_t row, Variant& data) = 0;
  virtual void cacheHint(std::int32_t first, std::int32_t last) = 0;
  virtual bool isItemChecked(std::int32_t) { return false; }
  virtual void onCheckItem(std::int32_t, bool) {}
  virtual std::int32_t getImageIndex(std::int32_t) { return -1; }
  // True: show the menu the source filled.
  virtual bool onRightClick(const ComPtr<Dispatch>& /*menu*/) { return false; }
  virtual void handleMenuCommand(std::int32_t, std::int32_t) {}
  virtual void onDblClick(std::int32_t) {}
  virtual std::int32_t onHeaderColumnClick(std::int32_t) { return -1; }
  virtual void onGetTipStrings(std::int32_t, std::wstring& /*title*/, std::wstring& /*text*/) {}
};

struct PropListObserverSpec {
  static constexpr Guid clsid = guid("C5753F7C-26CE-45BE-B7D5-B6031A2B7A4A");
  static constexpr Guid iid = guid("242212D0-07A2-48AA-A9E6-D76A864B1B56");
  static ManagementObjects& module() { return managementObjects(); }
  template <class T>
  static MemberTable<T> members() {
    return MemberTable<T>().method(L"OnDataChanged", 1, &T::onDataChanged).method(L"OnDropdownRequest", 2, &T::onDropdownRequest);
  }
};

class PropListObserver : public DispatchObject<PropListObserver, PropListObserverSpec> {
 public:
  explicit PropListObserver(std::weak_ptr<PropertyChangeHandler> controller = {}) : controller_(std::move(controller)) {}
  void setController(std::weak_ptr<PropertyChangeHandler> controller) { controller_ = std::move(controller); }

  // The handler of the item's kind (string, bool, choice, path, else category) as VT_BOOL;
  // false when it failed (shown) or the controller is gone. A change the handler refuses (it
  // throws) is undone with the item's UndoChange before the refusal is shown, unless the page
  // has already put another value in the item: no page leaves a refused value on screen.
  Variant onDataChanged(const ComPtr<Dispatch>& item);
  // The controller's choices for a choice or bool item; ComError E_INVALIDARG for another kind.
  Variant onDropdownRequest(const ComPtr<Dispatch>& item);

 private:
  std::weak_ptr<PropertyChangeHandler> controller_;
};

struct SplitDecoratorObserverSpec {
  static constexpr Guid clsid = guid("0A3A34FE-ABC6-46DB-A6F6-CA324A1B949D");
  static constexpr Guid iid = guid("9D915D4D-469B-444D-A728-998D3C5F35A7");
  static ManagementObjects& module() { return managementObjects(); }
  template <class T>
  static MemberTable<T> members() {
    return MemberTable<T>().method(L"onButtonClicked", 1, &T::onButtonClicked);
  }
};

class SplitDecoratorObserver : public DispatchObject<SplitDecoratorObserver, SplitDecoratorObserverSpec> {
 public:
  explicit SplitDecoratorObserver(std::weak_ptr<SplitDecoratorCallback> callback = {}) : callback_(std::move(callback)) {}
  void onButtonClicked(std::int32_t buttonCode, std::int32_t isUpper);

 private:
  std::weak_ptr<SplitDecoratorCallback> callback_;
};

struct DataFilterPopupCallbackSpec {
  static constexpr Guid clsid = guid("FBAE74A6-28FB-4A7F-A2E8-70875B95BB01");
  static constexpr Guid iid = guid("85BB4E11-322A-47E8-A4DB-9FD637858CB4");
  static ManagementObjects& module() { return managementObjects(); }
  template <class T>
  static MemberTable<T> members() {
    return MemberTable<T>().method(L"onClick", 1, &T::onClick);
  }
};

class DataFilterPopupCallback : public DispatchObject<DataFilterPopupCallback, DataFilterPopupCallbackSpec> {
 public:
  explicit DataFilterPopupCallback(std::weak_ptr<DataFilterPopupHandler> handler = {}) : handler_(std::move(handler)) {}
  void setHandler(std::weak_ptr<DataFilterPopupHandler> handler) { handler_ = std::move(handler); }
  // The handler's text; the input unchanged without a handler.
  std::wstring onClick(const std::wstring& inValue, std::int32_t propertyId);

 private:
  std::weak_ptr<DataFilterPopupHandler> handler_;
};

struct TabularDataSourceSpec {
  static constexpr Guid clsid = guid("60A45D25-615B-4310-9EFD-BBFC85D0EDE9");
  static constexpr Guid iid = guid("F762A26F-ADF4-4F2F-B4C7-350A1ECC3CDF");
  static ManagementObjects& module() { return managementObjects(); }
  template <class T>
  static MemberTable<T> members() {
    return MemberTable<T>()
        .get(L"rowCount", 1, &T::rowCount)
        .method(L"fetchRow", 2, &T::fetchRow)
        .method(L"cacheHint", 3, &T::cacheHint)
        .method(L"isItemChecked", 4, &T::isItemChecked)
        .method(L"onCheckItem", 5, &T::onCheckItem)
        .method(L"getImageIndex", 6, &T::getImageIndex)
        .method(L"onRightClick", 7, &T::onRightClick)
        .method(L"handleMenuCommand", 8, &T::handleMenuCommand)
        .method(L"onDblClick", 9, &T::onDblClick)
        .method(L"onHeaderColumnClick", 10, &T::onHeaderColumnClick)
        .method(L"onGetTipStrings", 11, &T::onGetTipStrings);
  }
};

class TabularDataSource : public DispatchObject<TabularDataSource, TabularDataSourceSpec> {
 public:
  explicit TabularDataSource(std::shared_ptr<TabularRowSource> source) : source_(std::move(source)) {}

  std::int32_t rowCount() { return source_->rowCount(); }
  Variant fetchRow(std::int32_t row);
  void cacheHint(std::int32_t first, std::int32_t last) { source_->cacheHint(first, last); }
  std::int32_t isItemChecked(std::int32_t row) { return source_->isItemChecked(row) ? -1 : 0; }
  void onCheckItem(std::int32_t row, std::int32_t checked) { source_->onCheckItem(row, checked != 0); }
  std::int32_t getImageIndex(std::int32_t row) { return source_->getImageIndex(row); }
  std::int32_t onRightClick(const ComPtr<Dispatch>& menu) { return source_->onRightClick(menu) ? 1 : 0; }
  void handleMenuCommand(std::int32_t command, std::int32_t row) { source_->handleMenuCommand(command, row); }
  void onDblClick(std::int32_t row) { source_->onDblClick(row); }
  std::int32_t onHeaderColumnClick(std::int32_t column) { return source_->onHeaderColumnClick(column); }
  // title and text are by-reference arguments that receive the tip.
  void onGetTipStrings(std::int32_t row, Variant title, Variant text);

 private:
  std::shared_ptr<TabularRowSource> source_;
};

ComPtr<Dispatch> createTabularDataSource(std::shared_ptr<TabularRowSource> source);
ComPtr<Dispatch> createSplitDecoratorObserver(std::weak_ptr<SplitDecoratorCallback> callback);
ComPtr<Dispatch> createPropListObserver(std::weak_ptr<PropertyChangeHandler> controller);

}  // namespace orvane
