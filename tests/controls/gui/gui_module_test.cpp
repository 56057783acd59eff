/*
 * Checks that registering the GUI module writes exactly the expected classes-root keys for every
 * class and for the type library, that unregistering removes them, and that registering again is
 * repeatable. It also checks that a registry which cannot be written fails at the type library.
 * When a built module path is configured, it checks that controls are created from that module by
 * ProgID or class id text. classKeys builds the expected set for one class and expectedKeys merges
 * the sets of all classes. Entries of the form key|=value and key|name=value stand for a key's
 * default value and its named values.
 */
#include "controls/gui/gui_module.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include "platform/com/activation.h"
#include "platform/com/com_hresult.h"
#include "platform/oleaut/utf8.h"
#include "platform/ui/control.h"
#include "tests/platform/com/registry_scope.h"

namespace orvane {
namespace {

// This path is written into InprocServer32, ToolboxBitmap32 and the type library's linux entry,
// and the tests only compare it as text inside the expected keys.
const wchar_t* const kModule = L"/opt/orvane/liborvane_gui.so";

// The keys of one class: those of every class, and those containers read for controls.
std::set<std::wstring> classKeys(const GuiClassName& name, int toolboxBitmap) {
  const std::wstring id = guidText(name.clsid);
  const std::wstring progId = name.progId;
  const std::wstring c = L"CLSID\\" + id;
  // Each class gets a versioned ProgID (progId.1) and a version-independent ProgID whose CurVer
  // names the versioned one. Its CLSID key points back at both, at the module with apartment
  // threading, and at the type library.
  std::set<std::wstring> keys = {
      progId + L".1", progId + L".1|=" + name.typeName, progId + L".1\\CLSID", progId + L".1\\CLSID|=" + id,
      progId, progId + L"|=" + name.typeName, progId + L"\\CLSID", progId + L"\\CLSID|=" + id,
      progId + L"\\CurVer", progId + L"\\CurVer|=" + progId + L".1",
      c, c + L"|=" + name.typeName, c + L"\\ProgID", c + L"\\ProgID|=" + progId + L".1",
      c + L"\\VersionIndependentProgID", c + L"\\VersionIndependentProgID|=" + progId,
      c + L"\\Programmable", c + L"\\InprocServer32", c + L"\\InprocServer32|=" + kModule,
      c + L"\\InprocServer32|ThreadingModel=Apartment", c + L"\\TypeLib",
      c + L"\\TypeLib|=" + guidText(kGuiTypeLibrary)};
  // A nonzero bitmap marks a control, and only controls get the Control, MiscStatus,
  // ToolboxBitmap32 and Version keys; pages pass 0 and get none. For bitmap 3 the ToolboxBitmap32
  // value is the module path followed by ", 3".
  if (toolboxBitmap) {
    keys.insert({c + L"\\Control", c + L"\\MiscStatus", c + L"\\MiscStatus|=0", c + L"\\MiscStatus\\1",
                 c + L"\\MiscStatus\\1|=131473", c + L"\\ToolboxBitmap32",
                 c + L"\\ToolboxBitmap32|=" + kModule + L", " + std::to_wstring(toolboxBitmap),
                 c + L"\\Version", c + L"\\Version|=1.0"});
  }
  return keys;
}

std::set<std::wstring> expectedKeys() {
  const std::wstring lib = L"TypeLib\\" + guidText(kGuiTypeLibrary);
  // The type library is registered once, as version 1.0 with locale 0 and a linux entry naming the
  // module. CLSID and TypeLib are the two roots that remain after unregistering.
  std::set<std::wstring> keys = {L"CLSID", L"TypeLib", lib, lib + L"\\1.0",
                                 lib + L"\\1.0|=OrvaneGUI ActiveX Control module", lib + L"\\1.0\\0",
                                 lib + L"\\1.0\\0\\linux", lib + L"\\1.0\\0\\linux|=" + kModule,
                                 lib + L"\\1.0\\FLAGS", lib + L"\\1.0\\FLAGS|=0"};
  // Each control is paired with its toolbox bitmap index, 1 to 5, and each property page with 0.
  const std::pair<GuiClassName, int> classes[] = {
      {kRichSplitterClass, 1}, {kRichSplitterPageClass, 0}, {kPropertyListClass, 2},
      {kPropertyListPageClass, 0}, {kTabularViewerClass, 3},
      {kTabularViewerPageClass, 0}, {kXTabberClass, 4}, {kXTabberPageClass, 0},
      {kProgressTrackerClass, 5}, {kProgressTrackerPageClass, 0}};
  // std::set::merge moves each class's keys into one flat set, so a single equality check covers
  // every class.
  for (const auto& [name, bitmap] : classes) keys.merge(classKeys(name, bitmap));
  return keys;
}

TEST(GuiModuleRegistration, RegistersExactlyItsClassesAndTypeLibraryAgainAndAgain) {
  testing::RegistryScope scope;
  const Registry registry = scope.registry();
  // The whole classes root is listed after each step, so any key that is left over or added fails
  // the comparison.
  const auto classesRoot = [&] { return testing::listKeys(registry.root(RootKey::ClassesRoot)); };
  ASSERT_EQ(registerGuiModule(kModule, registry), S_OK);
  EXPECT_EQ(classesRoot(), expectedKeys());
  ASSERT_EQ(unregisterGuiModule(registry), S_OK);
  // Only the two roots survive unregistering, so nothing of any class or of the type library may
  // remain.
  EXPECT_EQ(classesRoot(), (std::set<std::wstring>{L"CLSID", L"TypeLib"}));
  ASSERT_EQ(registerGuiModule(kModule, registry), S_OK);
  // Registering twice in a row must give the same set as registering once, so a second
  // registration neither fails nor adds keys.
  ASSERT_EQ(registerGuiModule(kModule, registry), S_OK);
  EXPECT_EQ(classesRoot(), expectedKeys());
}

TEST(GuiModuleRegistration, AnUnwritableRegistryFailsAtTheTypeLibrary) {
  testing::RegistryScope scope;
  // A directory is created where the registry is expected, so writing it as a file fails;
  // registerGuiModule reports that failure as SELFREG_E_TYPELIB.
  std::filesystem::create_directories(scope.folder().path() / "blocked");
  const Registry blocked(scope.folder().wide("blocked"));  // a folder, not a file
  EXPECT_EQ(registerGuiModule(kModule, blocked), SELFREG_E_TYPELIB);
}

#ifdef ORVANE_GUI_MODULE_PATH
// The console's way: classes registered for the built module, created by ProgID or class id
// text, the module loaded on first use.
TEST(GuiModuleActivation, ControlsAreCreatedFromTheBuiltModule) {
  testing::RegistryScope scope;
  // The build supplies the module path as UTF-8, and it is converted to the wide text that
  // registration takes.
  const std::wstring path = fromUtf8(ORVANE_GUI_MODULE_PATH);
  ASSERT_EQ(registerGuiModule(path, scope.registry()), S_OK);
  QWidget parent;
  // The names cover a versioned ProgID, a version-independent ProgID and a class id in braces, so
  // every lookup form is exercised.
  for (const wchar_t* name : {L"OrvaneGUI.TabularViewerCtrl.1", L"OrvaneGUI.RichSplitterCtrl",
                              L"{B7A3E01A-9C27-4570-847A-8B739C74E49E}", L"OrvaneGUI.ProgressTrackerCtrl.1"}) {
    const ComPtr<Dispatch> control = createControl(name, &parent);
    ASSERT_TRUE(control) << name;
    ASSERT_NE(controlOf(*control), nullptr) << name;
    // The control's widget must be parented to the widget passed to createControl.
    EXPECT_EQ(controlOf(*control)->widget()->parentWidget(), &parent) << name;
  }
  // A property page is created as a plain instance, with no parent widget.
  const ComPtr<Dispatch> page = createInstance(L"OrvaneGUI.TabularViewerPropPage.1");
  EXPECT_TRUE(page);

  // MenuDefinition and SplitterPaneDecorator have no class object.
  for (const Guid& clsid : {MenuDefinitionSpec::clsid, guid("5C14C247-6EEE-4E76-82CC-AF096588A849")}) {
    // These ids have no class object, so creation must throw REGDB_E_CLASSNOTREG; returning
    // normally records a failure.
    try {
      createInstance(clsid);
      ADD_FAILURE() << toUtf8(guidText(clsid)) << " was created";
    } catch (const ComError& e) {
      EXPECT_EQ(e.hr(), REGDB_E_CLASSNOTREG);
    }
  }
}
#endif

}  // namespace
}  // namespace orvane
