// The start check of the registered modules: which registrations point nowhere, and what the
// user is told about them.
#include "host/registered_modules.h"

#include <gtest/gtest.h>

#include "tests/platform/com/registry_scope.h"

namespace orvane {
namespace {

// Writes the module path as the default value of the class's InprocServer32 key under CLSID in the
// classes root, the shape a registration leaves; the path itself is not checked or created here.
void registerClass(const Registry& registry, const std::wstring& clsid, const std::wstring& module) {
  registry.root(RootKey::ClassesRoot).createKey(L"CLSID\\" + clsid + L"\\InprocServer32").setString(L"", module);
}

TEST(RegisteredModules, OnlyModulesThatAreGoneAreNamedEachOnce) {
  testing::RegistryScope scope;
  const Registry registry = scope.registry();
  EXPECT_TRUE(missingRegisteredModules(registry).empty());  // nothing registered yet

  // The present module only has to exist: an empty file is made in the scope's folder, so its
  // contents never matter to the check.
  const std::wstring present = scope.folder().wide("liborvane_gui.so");
  std::FILE* file = std::fopen(toUtf8(present).c_str(), "w");
  ASSERT_NE(file, nullptr);
  std::fclose(file);
  registerClass(registry, L"{00000000-0000-0000-0000-000000000001}", present);
  // Two classes point at the same gone path, which the result must still name only once.
  registerClass(registry, L"{00000000-0000-0000-0000-000000000002}", L"/moved/clone/liborvane_automation.so");
  registerClass(registry, L"{00000000-0000-0000-0000-000000000003}", L"/moved/clone/liborvane_automation.so");
  registerClass(registry, L"{00000000-0000-0000-0000-000000000004}", L"/moved/clone/liborvane_management.so");
  // A class key with no InprocServer32 names no module and must not be reported.
  registry.root(RootKey::ClassesRoot).createKey(L"CLSID\\{00000000-0000-0000-0000-000000000005}");

  // The vector comparison is order-sensitive, so the gone paths are expected in the order of their
  // class ids, the duplicate dropped and the existing file left out.
  EXPECT_EQ(missingRegisteredModules(registry),
            (std::vector<std::wstring>{L"/moved/clone/liborvane_automation.so", L"/moved/clone/liborvane_management.so"}));
}

TEST(RegisteredModules, TheMessageNamesThePathsAndTheWayOut) {
  // No missing modules gives an empty message.
  EXPECT_EQ(missingModulesMessage({}), L"");
  const std::wstring one = missingModulesMessage({L"/old/build-run/liborvane_management.so"});
  EXPECT_NE(one.find(L"registered but no longer exists:\n  /old/build-run/liborvane_management.so\n"), std::wstring::npos)
      << one;
  EXPECT_NE(one.find(L"Run scripts/run again"), std::wstring::npos) << one;
  // Each path goes on its own line, indented by two spaces and kept in the order given.
  const std::wstring two = missingModulesMessage({L"/a/liborvane_gui.so", L"/a/liborvane_dotfield.so"});
  EXPECT_NE(two.find(L"  /a/liborvane_gui.so\n  /a/liborvane_dotfield.so\n"), std::wstring::npos) << two;
}

}  // namespace
}  // namespace orvane
