#include "console/shell/management_objects.h"

namespace orvane {

// Built on first call; every object spec's module() returns this instance.
ManagementObjects& managementObjects() {
  static ManagementObjects objects;
  return objects;
}

}  // namespace orvane
