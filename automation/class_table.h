// The automation module's table of creatable classes, in registration order: the one list a
// new class is added to (one line in class_table.cpp).
#pragma once

#include <vector>

#include "platform/com/com_module.h"

namespace orvane {

// The entry of class T, which implements the interface that Spec describes (idl/automation.h).
template <class T, class Spec>
ClassEntry creatableClass() {
  return {{Spec::clsid, Spec::progId, Spec::description}, creatorOf<T>()};
}

std::vector<ClassEntry> automationClassTable();

}  // namespace orvane
