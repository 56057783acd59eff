/*
 * Builds the module's class table and writes or removes its registry entries. managementModule
 * holds one static ComModule that pairs each ClassRegistration with a creator: the snap-in, the
 * four observer classes taken by index from observerRegistrations, and the About object.
 * registerManagementModule and unregisterManagementModule run their steps in order inside
 * registrationResult and return its HRESULT. Both registration paths and the class table read the
 * same observer list, so the list's order decides which creator serves which class id.
 */
#include "console/module/management_module.h"

#include "console/shell/management_objects.h"
#include "console/shell/observer_objects.h"
#include "console/shell/snapin.h"
#include "console/nodes/static_node.h"
#include "analysis/store/settings_paths.h"
#include "platform/com/class_registration.h"
#include "platform/com/com_hresult.h"
#include "platform/com/module_exports.h"

namespace orvane {
namespace {

// Apartment-threaded and tied to the management type library. The same entry is used by the class
// table, registerClass and unregisterClass, so all three agree on the snap-in's keys.
const ClassRegistration kSnapInRegistration{CLSID_MMCSnapIn, kSnapInProgId, kSnapInDescription, 1, L"Apartment",
                                            kManagementTypeLibrary};

// The class id comes from Spec::clsid, and the ProgID and description are built from name. For
// example, L"PropListObserver" gives "OrvaneManagement.PropListObserver" and "PropListObserver
// Class".
template <class Spec>
ClassRegistration observerRegistration(const wchar_t* name) {
  return {Spec::clsid, std::wstring(L"OrvaneManagement.") + name, std::wstring(name) + L" Class", 1, L"Apartment",
          kManagementTypeLibrary};
}

// The classes with a type library entry, in registration order after the snap-in.
const std::vector<ClassRegistration>& observerRegistrations() {
  // This function-local static is built on the first call and shared afterwards. managementModule
  // reads entries 0 to 3 by position, so reordering this list changes which creator each class id
  // gets.
  static const std::vector<ClassRegistration> registrations = {
      observerRegistration<PropListObserverSpec>(L"PropListObserver"),
      observerRegistration<TabularDataSourceSpec>(L"TabularDataSource"),
      observerRegistration<SplitDecoratorObserverSpec>(L"SplitDecoratorObserver"),
      observerRegistration<DataFilterPopupCallbackSpec>(L"DataFilterPopupCallback"),
  };
  return registrations;
}

// What a data source made by class id serves until a controller gives it rows: none.
class NoRows : public TabularRowSource {
 public:
  // An empty table: fetchRow leaves the Variant as it was given, and cacheHint does nothing.
  std::int32_t rowCount() override { return 0; }
  void fetchRow(std::int32_t, Variant&) override {}
  void cacheHint(std::int32_t, std::int32_t) override {}
};
// Used as the name of the ProgID key and also as its CurVer value and the class key's ProgID
// values, so the About ProgID names itself as its current version.
constexpr const wchar_t* kAboutProgId = L"MMCSnapInAbout.1";

// Built the same way for registering and unregistering, so both touch the same key under
// kSnapInsKey.
std::wstring snapInKeyName() { return std::wstring(kSnapInsKey) + L"\\" + guidText(CLSID_MMCSnapIn); }

void registerAbout(const Registry& registry, const std::wstring& modulePath) {
  const RegistryKey classes = registry.root(RootKey::ClassesRoot);
  const RegistryKey progId = classes.createKey(kAboutProgId);
  progId.setString(L"", kSnapInAboutDescription);
  progId.createKey(L"CLSID").setString(L"", kSnapInAboutClassText);
  progId.createKey(L"CurVer").setString(L"", kAboutProgId);
  // The class key is deleted before it is created so that it is replaced whole rather than merged
  // with what was there. The ProgID key above is only created or opened.
  const std::wstring clsidKey = L"CLSID\\" + guidText(CLSID_MMCSnapInAbout);
  classes.deleteKey(clsidKey);
  const RegistryKey key = classes.createKey(clsidKey);
  key.setString(L"", kSnapInAboutDescription);
  key.createKey(L"ProgID").setString(L"", kAboutProgId);
  key.createKey(L"VersionIndependentProgID").setString(L"", kAboutProgId);
  key.createKey(L"Programmable");
  // The About object is an in-process server at modulePath with threading model Both, unlike the
  // Apartment model of the other classes.
  const RegistryKey server = key.createKey(L"InprocServer32");
  server.setString(L"", modulePath);
  server.setString(L"ThreadingModel", L"Both");
}

void unregisterAbout(const Registry& registry) {
  const RegistryKey classes = registry.root(RootKey::ClassesRoot);
  classes.deleteKey(L"CLSID\\" + guidText(CLSID_MMCSnapInAbout));
  classes.deleteKey(kAboutProgId);
}

// The snap-in key is deleted and then written again, so values or subkeys from an earlier
// registration do not survive. StandAlone is created as an empty subkey.
void registerSnapInKey(const Registry& registry) {
  const RegistryKey machine = registry.root(RootKey::LocalMachine);
  machine.deleteKey(snapInKeyName());
  const RegistryKey key = machine.createKey(snapInKeyName());
  key.setString(L"", L"MMCSnapIn");
  key.setString(L"NameString", kProductName);
  key.setString(L"About", kSnapInAboutClassText);
  key.createKey(L"StandAlone");
}

}  // namespace

ComModule& managementModule() {
  // Built on the first call. The About entry carries no type library argument, while every other
  // entry names kManagementTypeLibrary.
  static ComModule module(
      {
          // The snap-in's root: the model types of the catalogue over the models folder. A type
          // folder or family that cannot be opened does not stop it (GetProblems lists them).
          {kSnapInRegistration,
           [] {
             return ComPtr<Dispatch>(
                 new MMCSnapIn(std::make_shared<StaticNode>(CatalogueModelShelf(), getModelsFolder())));
           }},
          {observerRegistrations()[0], creatorOf<PropListObserver>()},
          {observerRegistrations()[1],
           [] { return ComPtr<Dispatch>(new TabularDataSource(std::make_shared<NoRows>())); }},
          {observerRegistrations()[2], creatorOf<SplitDecoratorObserver>()},
          {observerRegistrations()[3], creatorOf<DataFilterPopupCallback>()},
          {{CLSID_MMCSnapInAbout, kSnapInAboutProgId, kSnapInAboutDescription, 1, L"Both"},
           creatorOf<MMCSnapInAbout>()},
      },
      managementObjects().lockCount(), kManagementTypeLibrary);
  return module;
}

HRESULT registerManagementModule(const std::wstring& modulePath, const Registry& registry) noexcept {
  return registrationResult([&] {
    // Registration runs in this order: type library, snap-in key, snap-in class, each observer in
    // list order, then the About keys.
    registerTypeLibrary(registry, kManagementTypeLibrary, L"1.0", kManagementTypeLibraryName, modulePath);
    registerSnapInKey(registry);
    registerClass(registry, kSnapInRegistration, modulePath);
    for (const ClassRegistration& observer : observerRegistrations()) registerClass(registry, observer, modulePath);
    registerAbout(registry, modulePath);
  });
}

HRESULT unregisterManagementModule(const Registry& registry) noexcept {
  return registrationResult([&] {
    unregisterTypeLibrary(registry, kManagementTypeLibrary, L"1.0");
    // The snap-in key is removed here directly, after the type library and before the classes.
    registry.root(RootKey::LocalMachine).deleteKey(snapInKeyName());
    unregisterClass(registry, kSnapInRegistration);
    for (const ClassRegistration& observer : observerRegistrations()) unregisterClass(registry, observer);
    unregisterAbout(registry);
  });
}

}  // namespace orvane

ORVANE_MODULE_ENTRY_POINTS_REGISTERED_BY(orvane::managementModule(), orvane::registerManagementModule, orvane::unregisterManagementModule)
