// CColumn: the shell of a model column. Both properties answer without a value (EMPTY), as the
// interface has always done; nothing reads them.
#pragma once

#include "automation/automation_object.h"
#include "idl/automation.h"

namespace orvane {

class CColumn : public AutomationObject<CColumn, idl::ColumnClass> {
 public:
  Variant name() const { return Variant(); }
  Variant isDiscrete() const { return Variant(); }
};

}  // namespace orvane
