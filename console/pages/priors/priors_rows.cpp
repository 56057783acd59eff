/*
 * Helpers shared by the priors lists' row sources. They find the owner window through a weakly
 * held view, run a command with error reporting and a refresh, and add pop-up menu items by
 * dispatch name.
 */
#include "console/pages/priors/priors_rows.h"

#include "platform/com/call_by_name.h"
#include "platform/ui/user_dialogs.h"

namespace orvane {

QWidget* listOwner(const std::weak_ptr<PriorsListView>& list) {
  const auto alive = list.lock();
  // A view that is gone yields a null owner.
  return alive ? alive->viewWindow() : nullptr;
}

void runListCommand(const std::weak_ptr<PriorsListView>& list, const std::wstring& caption,
                    const std::function<void()>& command) {
  try {
    command();
  } catch (...) {
    // Every exception type is caught, so no command failure leaves this function.
    reportError(listOwner(list), caption, std::current_exception());
  }
  // The refresh runs after success and after failure alike, and is skipped once the view is gone.
  if (const auto alive = list.lock()) alive->refreshView();
}

void addMenuItem(Dispatch& menu, const std::wstring& text, std::int32_t command, bool isDefault) {
  // The default flag travels as an integer, 1 or 0.
  callMethod(menu, L"addItem", {Variant(text), Variant(command), Variant(std::int32_t{isDefault ? 1 : 0})});
}

}  // namespace orvane
