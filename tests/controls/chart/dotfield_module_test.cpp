/*
 * Checks the dotfield control's class registration and, when the module path is compiled in,
 * activation from the built module. Registration writes into a scoped test registry, and the key
 * listing is compared with the expected set. In that listing a bare path is a key, `key|=value` is
 * a key's default value and `key|name=value` a named value.
 */
#include "controls/chart/dotfield_module.h"

#include <gtest/gtest.h>

#include <QWidget>

#include "platform/com/activation.h"
#include "platform/com/call_by_name.h"
#include "platform/com/com_hresult.h"
#include "platform/oleaut/utf8.h"
#include "platform/ui/control.h"
#include "tests/platform/com/registry_scope.h"

namespace orvane {
namespace {

// The module path appears in several registered values, so the expected set is built from the same
// constant passed to `registerDotfieldModule`.
const wchar_t* const kModule = L"/opt/orvane/liborvane_dotfield.so";

// Every key and value the registration should leave under the classes root, including the three
// top-level roots that exist before registering.
std::set<std::wstring> expectedKeys() {
  const std::wstring id = guidText(kDotfieldViewClass.clsid);
  const std::wstring progId = kDotfieldViewClass.progId;
  const std::wstring name = kDotfieldViewClass.typeName;
  const std::wstring c = L"CLSID\\" + id;
  const std::wstring lib = L"TypeLib\\" + guidText(kDotfieldTypeLibrary);
  const std::wstring app = L"AppID\\" + guidText(kDotfieldAppId);
  return {L"CLSID", L"TypeLib", L"AppID", app, app + L"|=Dotfield",
          lib, lib + L"\\1.0", lib + L"\\1.0|=Dotfield 1.0 Type Library", lib + L"\\1.0\\0",
          lib + L"\\1.0\\0\\linux", lib + L"\\1.0\\0\\linux|=" + kModule, lib + L"\\1.0\\FLAGS",
          lib + L"\\1.0\\FLAGS|=0",
          progId + L".1", progId + L".1|=" + name, progId + L".1\\CLSID", progId + L".1\\CLSID|=" + id,
          progId, progId + L"|=" + name, progId + L"\\CLSID", progId + L"\\CLSID|=" + id,
          progId + L"\\CurVer", progId + L"\\CurVer|=" + progId + L".1",
          c, c + L"|=" + name, c + L"\\ProgID", c + L"\\ProgID|=" + progId + L".1",
          c + L"\\VersionIndependentProgID", c + L"\\VersionIndependentProgID|=" + progId,
          c + L"\\Programmable", c + L"\\InprocServer32", c + L"\\InprocServer32|=" + kModule,
          c + L"\\InprocServer32|ThreadingModel=Apartment", c + L"\\TypeLib",
          c + L"\\TypeLib|=" + guidText(kDotfieldTypeLibrary),
          c + L"\\Control", c + L"\\MiscStatus", c + L"\\MiscStatus|=0", c + L"\\MiscStatus\\1",
          c + L"\\MiscStatus\\1|=131473", c + L"\\ToolboxBitmap32",
          c + L"\\ToolboxBitmap32|=" + kModule + L", 103", c + L"\\Version", c + L"\\Version|=1.0"};
}

// The scope gives a registry just for this test.
TEST(DotfieldModuleRegistration, RegistersExactlyItsClassAppIdAndTypeLibrary) {
  testing::RegistryScope scope;
  const Registry registry = scope.registry();
  const auto classesRoot = [&] { return testing::listKeys(registry.root(RootKey::ClassesRoot)); };
  ASSERT_EQ(registerDotfieldModule(kModule, registry), S_OK);
  // Registering a second time must leave the same keys, not duplicates or an error.
  ASSERT_EQ(registerDotfieldModule(kModule, registry), S_OK);
  EXPECT_EQ(classesRoot(), expectedKeys());
  // Unregistering removes every key it wrote and leaves only the three roots.
  ASSERT_EQ(unregisterDotfieldModule(registry), S_OK);
  EXPECT_EQ(classesRoot(), (std::set<std::wstring>{L"CLSID", L"TypeLib", L"AppID"}));
}

#ifdef ORVANE_DOTFIELD_MODULE_PATH
// The console's way: the class registered for the built module and created by ProgID.
TEST(DotfieldModuleActivation, TheControlIsCreatedFromTheBuiltModule) {
  testing::RegistryScope scope;
  // Registers the real built module so that `createControl` can resolve the class through the
  // registry.
  ASSERT_EQ(registerDotfieldModule(fromUtf8(ORVANE_DOTFIELD_MODULE_PATH), scope.registry()), S_OK);
  QWidget parent;
  // The control must be created from the versioned ProgID, the version-independent ProgID and the
  // CLSID text alike.
  for (const wchar_t* name : {L"Dotfield.DotfieldView.1", L"Dotfield.DotfieldView",
                              L"{11C31BFD-0621-4754-A7B7-45FA64BC033E}"}) {
    // `createControl` creates the control as a child of `parent`, which the next check confirms.
    const ComPtr<Dispatch> control = createControl(name, &parent);
    ASSERT_NE(controlOf(*control), nullptr) << name;
    EXPECT_EQ(controlOf(*control)->widget()->parentWidget(), &parent);
    // A graph must be current before `SetPointsSize`; the size read back shows the call reached
    // the control.
    callMethod(*control, L"SetCurrentGraph", {Variant(std::int32_t{0})});
    callMethod(*control, L"SetPointsSize", {Variant(std::int32_t{4})});
    EXPECT_EQ(toInt32(callMethod(*control, L"GetPointsSize")), 4);
  }
}
#endif

}  // namespace
}  // namespace orvane
