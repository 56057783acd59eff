/*
 * Receives a property list's change and drop-down callbacks and passes each to the page
 * controller. Every call runs inside showFailureBox, so a controller failure ends the callback
 * with a default answer instead of escaping.
 */
#include "console/shell/prop_list_observer.h"

#include "console/shell/failure_rule.h"
#include "idl/property_list.h"
#include "platform/oleaut/utf8.h"
#include "platform/win32/string_resources.h"

namespace orvane {

// Dispatch ids 1 and 2 bind the two callback names to their methods.
MemberTable<PropListObserver> PropListObserver::members() {
  return MemberTable<PropListObserver>()
      .method(L"OnDataChanged", 1, &PropListObserver::onDataChanged)
      .method(L"OnDropdownRequest", 2, &PropListObserver::onDropdownRequest);
}

bool PropListObserver::onDataChanged(const ComPtr<Dispatch>& changed) {
  bool handled = false;
  showFailureBox([&]() -> HRESULT {
    // handled starts false and is written only when a controller call returns, so a null row or a
    // throwing controller answers false.
    if (!changed) throw ComError(E_POINTER);
    if (changed->answers(StringPropertySpec::iid)) handled = controller_->OnStringChanged(changed);
    else if (changed->answers(BoolPropertySpec::iid)) handled = controller_->OnBoolChanged(changed);
    else if (changed->answers(ChoicePropertySpec::iid)) handled = controller_->OnChoiceChanged(changed);
    else if (changed->answers(PathPropertySpec::iid)) handled = controller_->OnPathChanged(changed);
    else handled = controller_->OnCategoryChanged(changed);
    return S_OK;
  });
  return handled;
}

Variant PropListObserver::onDropdownRequest(const ComPtr<Dispatch>& item) {
  Variant choices;
  showFailureBox([&]() -> HRESULT {
    choices = controller_->OnDropdownRequest(item);
    return S_OK;
  });
  return choices;
}

ComPtr<Dispatch> AbstractController::CreatePropListObserver() {
  return makeCom<PropListObserver>(*this);
}

void throwResourceError(std::uint32_t id) { throw std::runtime_error(toUtf8(loadResourceString(id))); }

}  // namespace orvane
