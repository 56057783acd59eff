// PropListObserver: the automation object a PropertyList calls for committed changes
// ("OnDataChanged") and drop-down requests ("OnDropdownRequest"), forwarding them to a page
// controller. The changed row's kind is told by the interfaces it answers, string first, then
// bool, choice and path; anything else is a category. A failure of the controller is shown in a
// task-modal warning box and answered false (EMPTY for a drop-down request). GUI thread only.
#pragma once

#include "console/shell/abstract_controller.h"
#include "platform/com/dispatch_object.h"
#include "platform/com/member_table.h"

namespace orvane {

class PropListObserver : public DispatchObject<PropListObserver> {
 public:
  explicit PropListObserver(AbstractController& controller) : controller_(&controller) {}

  static MemberTable<PropListObserver> members();

  bool onDataChanged(const ComPtr<Dispatch>& changed);
  Variant onDropdownRequest(const ComPtr<Dispatch>& item);

 private:
  AbstractController* controller_;
};

}  // namespace orvane
