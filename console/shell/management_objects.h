// The lock count of the management module's objects. Every object of the module holds it while
// it lives (the module() of their specs) and the module's ComModule (console/module) answers
// canUnloadNow from it. It is kept here, below every console folder that makes objects, because
// the class table can only be made at the top, where the snap-in's root is. Thread-safe.
#pragma once

#include "platform/com/module_lock.h"

namespace orvane {

class ManagementObjects {
 public:
  ModuleCount& lockCount() noexcept { return count_; }

 private:
  ModuleCount count_;
};

ManagementObjects& managementObjects();

}  // namespace orvane
