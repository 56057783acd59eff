// The module's classes registered in this process, so that scripts create them by ProgID as a
// loaded module would create them; registered while the returned registrations live.
#pragma once

#include <memory>
#include <vector>

#include "automation/class_table.h"
#include "platform/com/activation.h"

namespace orvane::testing {

inline std::vector<std::unique_ptr<ClassObjectRegistration>> registerAutomationClassesInProcess() {
  std::vector<std::unique_ptr<ClassObjectRegistration>> registrations;
  for (const auto& entry : automationClassTable()) {
    registrations.push_back(std::make_unique<ClassObjectRegistration>(
        entry.registration.clsid, ComPtr<ClassFactory>(new FunctionClassFactory(entry.create)),
        entry.registration.progId));
  }
  return registrations;
}

}  // namespace orvane::testing
