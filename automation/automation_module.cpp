// The module's one ComModule and its exported entry points.
//
// The module installs no process-wide handler (crash filter, out-of-memory handler): the host
// program owns those, so that loading a module never changes how the process fails.
#include "automation/class_table.h"
#include "idl/automation.h"
#include "platform/com/module_exports.h"

namespace orvane {

ComModule& automationModule() {
  static ComModule module(automationClassTable(), idl::kAutomationTypeLibrary);
  return module;
}

}  // namespace orvane

ORVANE_MODULE_ENTRY_POINTS(orvane::automationModule())
