/*
 * Automation objects that forward control callbacks to C++ handlers. The observers lock their weak
 * handler on each call, return a neutral answer when it is gone, and run the handler inside
 * showFailureBox. For a data change, the item's shown value is read before the handler runs so
 * that a refused change can be undone. TabularDataSource converts between the automation integers
 * and the row source's bools and out-parameters.
 */
#include "console/shell/observer_objects.h"

#include <optional>

#include "console/shell/failure_rule.h"
#include "idl/property_list.h"
#include "platform/com/call_by_name.h"
#include "platform/oleaut/conversion.h"

namespace orvane {

namespace {

// What the item shows (an item's value, a category's check) as text; nothing when it cannot say.
std::optional<std::wstring> shownValue(Dispatch& item) {
  // Category items are read through checked and all others through value; only a ComError becomes
  // nothing.
  try {
    return toText(getProperty(item, item.answers(PropCategorySpec::iid) ? L"checked" : L"value"));
  } catch (const ComError&) {
    return std::nullopt;
  }
}

// A change the page refused is undone, so that the cell shows what is stored again before the
// refusal is shown; a page that has put a value back itself keeps it.
void undoRefusedChange(Dispatch& item, const std::optional<std::wstring>& committed) {
  // committed was read before the handler ran; if the item still shows it, the handler put nothing
  // back and UndoChange is called. A different or unreadable value means the page replaced it.
  if (!committed || shownValue(item) != committed) return;
  try {
    callMethod(item, L"UndoChange");
  } catch (const ComError&) {
    // An item that cannot undo keeps its value; the refusal is shown all the same.
  }
}

}  // namespace

Variant PropListObserver::onDataChanged(const ComPtr<Dispatch>& item) {
  const std::shared_ptr<PropertyChangeHandler> controller = controller_.lock();
  if (!controller || !item) return Variant::fromBool(false);
  bool handled = false;
  const std::optional<std::wstring> committed = shownValue(*item);
  showFailureBox([&] {
    try {
      // Kinds are tested in this order; an item that answers none of the four interfaces goes to
      // the category handler.
      if (item->answers(StringPropertySpec::iid))
        handled = controller->OnStringChanged(item);
      else if (item->answers(BoolPropertySpec::iid))
        handled = controller->OnBoolChanged(item);
      else if (item->answers(ChoicePropertySpec::iid))
        handled = controller->OnChoiceChanged(item);
      else if (item->answers(PathPropertySpec::iid))
        handled = controller->OnPathChanged(item);
      else
        handled = controller->OnCategoryChanged(item);
    } catch (...) {
      undoRefusedChange(*item, committed);
      // Rethrown so showFailureBox reports the refusal after the undo; handled stays false.
      throw;
    }
    return S_OK;
  });
  return Variant::fromBool(handled);
}

Variant PropListObserver::onDropdownRequest(const ComPtr<Dispatch>& item) {
  // The kind is checked before the controller, so a wrong item fails even when the controller is
  // gone.
  if (!item || !(item->answers(ChoicePropertySpec::iid) || item->answers(BoolPropertySpec::iid)))
    throw ComError(E_INVALIDARG, L"A drop-down list belongs to a choice or a check-box property.");
  const std::shared_ptr<PropertyChangeHandler> controller = controller_.lock();
  Variant choices;
  if (controller) showFailureBox([&] {
      choices = controller->OnDropdownRequest(item);
      return S_OK;
    });
  return choices;
}

void SplitDecoratorObserver::onButtonClicked(std::int32_t buttonCode, std::int32_t isUpper) {
  if (const std::shared_ptr<SplitDecoratorCallback> callback = callback_.lock()) {
    showFailureBox([&] {
      callback->onButtonClicked(buttonCode, isUpper != 0);
      return S_OK;
    });
  }
}

std::wstring DataFilterPopupCallback::onClick(const std::wstring& inValue, std::int32_t propertyId) {
  const std::shared_ptr<DataFilterPopupHandler> handler = handler_.lock();
  if (!handler) return inValue;
  // Starts empty: a handler that writes nothing gives an empty text, not the input.
  std::wstring out;
  handler->onClick(out, inValue, propertyId);
  return out;
}

Variant TabularDataSource::fetchRow(std::int32_t row) {
  Variant data;
  source_->fetchRow(row, data);
  return data;
}

void TabularDataSource::onGetTipStrings(std::int32_t row, Variant title, Variant text) {
  std::wstring titleText, tipText;
  source_->onGetTipStrings(row, titleText, tipText);
  // Only by-reference arguments are written; a by-value Variant is a copy the caller never sees.
  if (title.isByRef()) title.deref() = Variant(titleText);
  if (text.isByRef()) text.deref() = Variant(tipText);
}

ComPtr<Dispatch> createTabularDataSource(std::shared_ptr<TabularRowSource> source) {
  return makeCom<TabularDataSource>(std::move(source));
}

ComPtr<Dispatch> createSplitDecoratorObserver(std::weak_ptr<SplitDecoratorCallback> callback) {
  return makeCom<SplitDecoratorObserver>(std::move(callback));
}

ComPtr<Dispatch> createPropListObserver(std::weak_ptr<PropertyChangeHandler> controller) {
  return makeCom<PropListObserver>(std::move(controller));
}

}  // namespace orvane
