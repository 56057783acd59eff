// A page's property list as controllers see it: a PropertyList control reached by name only.
#pragma once

#include <gtest/gtest.h>

#include "controls/gui/property_list_control.h"
#include "platform/com/call_by_name.h"

namespace orvane::testing {

class PageTest : public ::testing::Test {
 protected:
  ComPtr<PropertyListControl> control = makeCom<PropertyListControl>();
  ComPtr<Dispatch> categories = dispatchOf(getProperty(*control, L"categories"));
};

}  // namespace orvane::testing
