/*
 * Connects a settings page's PropertyList to its fill, write and afterRestore overrides.
 */
#include "console/pages/common/settings_page_controller.h"

#include "platform/com/call_by_name.h"

namespace orvane {

void SettingsPageController::attachList(const ComPtr<Dispatch>& list) {
  propertyList_ = list;
  // Cleared before fill, so only the items this fill remembers are restored after a failed write.
  savedValues_ = SavedValues();
  fillList(*list, [this](Dispatch& categories) { fill(categories); });
}

void SettingsPageController::save() {
  const ComPtr<Dispatch> categoriesObject = dispatchOf(getProperty(*propertyList_, L"categories"));
  Dispatch& categories = *categoriesObject;
  savedValues_.writeOrRestore(categories, [&] { write(categories); }, [&] { afterRestore(categories); });
}

}  // namespace orvane
