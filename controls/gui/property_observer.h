// What a property grid tells its host: a value the user committed, and a drop-down list about to
// open. The host's page controller answers through this interface (in scripts and the console it
// is an automation object reached by name, see property_list_control.h).
//
// GUI-thread only.
#pragma once

#include "platform/com/dispatch.h"
#include "platform/oleaut/variant.h"

namespace orvane {

class PropertyListObserver {
 public:
  virtual ~PropertyListObserver() = default;
  // `changed` is the wrapper of the committed row (PropCategory, StringProperty, ...). The
  // answer converts to a boolean (EMPTY is false); true makes the grid list the rows below the
  // changed row again. May throw: the grid reports the error and stops handling the change.
  virtual Variant onDataChanged(const ComPtr<Dispatch>& changed) = 0;
  // `row` is the ChoiceProperty of the row whose list is about to open. An array answer
  // replaces the row's choices; any other answer keeps them.
  virtual Variant onDropdownRequest(const ComPtr<Dispatch>& row) = 0;
};

}  // namespace orvane
