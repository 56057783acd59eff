/*
 * Builds the module's class table once and serves it both to the COM module and to registration.
 * Each control is paired with a property page whose factory makes a GeneralPropertyPage captioned
 * with that control's type name. Registration runs in a fixed order (type library, then every
 * class through the module, then the container keys of each control) and returns at the first
 * failure. Unregistration removes the type library and then the classes, also stopping at the
 * first failure.
 */
#include "controls/gui/gui_module.h"

#include "controls/gui/control_registration.h"
#include "controls/gui/placeholder_controls.h"
#include "controls/gui/property_list_control.h"
#include "controls/gui/rich_splitter.h"
#include "controls/gui/tabular_viewer.h"
#include "platform/com/com_hresult.h"

namespace orvane {
namespace {

struct GuiClass {
  ClassEntry entry;
  // Zero marks a property page: registerGuiModule writes container keys only for entries with a
  // nonzero bitmap.
  int toolboxBitmap = 0;  // controls only
};

ClassRegistration registrationOf(const GuiClassName& name) {
  return ClassRegistration{name.clsid, name.progId, name.typeName};
}

template <class T>
GuiClass control(const GuiClassName& name, int toolboxBitmap) {
  return {{registrationOf(name), creatorOf<T>()}, toolboxBitmap};
}

GuiClass page(const GuiClassName& name, const GuiClassName& of) {
  // Copied into the lambda so each page the factory makes gets the control's type name as its
  // text.
  const std::wstring text = of.typeName;
  return {{registrationOf(name), [text] { return ComPtr<Dispatch>(new GeneralPropertyPage(text)); }}};
}

// The module's classes, one line each (a class added here also gets a row in the table of
// tests/controls/gui/gui_module_test.cpp, which checks the registry keys exactly).
const std::vector<GuiClass>& guiClasses() {
  static const std::vector<GuiClass> classes = {
      control<RichSplitter>(kRichSplitterClass, 1),
      page(kRichSplitterPageClass, kRichSplitterClass),
      control<PropertyListControl>(kPropertyListClass, 2),
      page(kPropertyListPageClass, kPropertyListClass),
      control<TabularViewer>(kTabularViewerClass, 3),
      page(kTabularViewerPageClass, kTabularViewerClass),
      control<XTabber>(kXTabberClass, 4),
      page(kXTabberPageClass, kXTabberClass),
      control<ProgressTracker>(kProgressTrackerClass, 5),
      page(kProgressTrackerPageClass, kProgressTrackerClass),
  };
  return classes;
}

std::vector<ClassEntry> classEntries() {
  std::vector<ClassEntry> entries;
  for (const GuiClass& c : guiClasses()) entries.push_back(c.entry);
  return entries;
}

}  // namespace

ComModule& guiModule() {
  // Built on the first call from the table's entries, then shared by every later caller.
  static ComModule module(classEntries(), kGuiTypeLibrary);
  return module;
}

HRESULT registerGuiModule(const std::wstring& modulePath, const Registry& registry) noexcept {
  HRESULT hr = registrationResult(
      [&] { registerTypeLibrary(registry, kGuiTypeLibrary, kGuiTypeLibraryVersion, kGuiTypeLibraryName, modulePath); },
      SELFREG_E_TYPELIB);
  if (FAILED(hr)) return hr;
  hr = guiModule().registerServer(modulePath, registry);
  if (FAILED(hr)) return hr;
  return registrationResult([&] {
    // Only the five controls, with bitmaps 1 to 5, get these keys; the pages are skipped.
    for (const GuiClass& c : guiClasses())
      if (c.toolboxBitmap != 0) registerControlKeys(registry, c.entry.registration.clsid, modulePath, c.toolboxBitmap);
  });
}

HRESULT unregisterGuiModule(const Registry& registry) noexcept {
  const HRESULT hr = registrationResult(
      [&] { unregisterTypeLibrary(registry, kGuiTypeLibrary, kGuiTypeLibraryVersion); }, SELFREG_E_TYPELIB);
  if (FAILED(hr)) return hr;
  return guiModule().unregisterServer(registry);
}

}  // namespace orvane
