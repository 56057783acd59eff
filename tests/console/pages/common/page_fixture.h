// A page's property list as controllers see it: a PropertyList control created by ProgID from
// the built control module (registered once per test binary into a temporary registry, with the
// chart module that splitter pages put in their lower pane) and reached by name only.
#pragma once

#include <sys/wait.h>

#include <gtest/gtest.h>

#include <QWidget>
#include <cstdlib>
#include <string>

#include "platform/com/call_by_name.h"
#include "platform/ui/control.h"
#include "tests/platform/com/registry_scope.h"

namespace orvane::testing {

// Registers the built module with the built registrar in the registry of the process.
inline void registerModule(const char* module) {
  const std::string command = std::string(ORVANE_REGSVR_PROGRAM) + " " + module + " >/dev/null 2>&1";
  const int status = std::system(command.c_str());
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << command;
}

class PageTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    static RegistryScope* registry = [] {
      auto* scope = new RegistryScope;  // for the whole binary: the module stays registered
      for (const char* module : {ORVANE_GUI_MODULE, ORVANE_DOTFIELD_MODULE}) registerModule(module);
      return scope;
    }();
    (void)registry;
  }

  // Replaces the page by a new, empty one.
  void newPage() {
    control = createControl(L"OrvaneUI.PropertyListCtrl.1", &host);
    ASSERT_TRUE(control);
    categories = dispatchOf(getProperty(*control, L"categories"));
  }
  void SetUp() override { newPage(); }

  QWidget* grid() const { return controlOf(*control)->widget(); }

  QWidget host;
  ComPtr<Dispatch> control;
  ComPtr<Dispatch> categories;
};

}  // namespace orvane::testing
