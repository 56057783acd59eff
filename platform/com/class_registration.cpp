/*
 * Writes and removes the registry keys that let a class be created by class id or ProgID, and
 * those of a type library, all under the classes root. registerClass writes the versioned ProgID,
 * then the version-independent one that points to it, then rebuilds the class id key. The
 * unregister functions delete only keys that still name the given class or version.
 */
#include "platform/com/class_registration.h"

namespace orvane {

namespace {

// An empty currentVersion leaves out CurVer. That is how the versioned ProgID is written, since it
// names no other version.
void writeProgId(const RegistryKey& classes, const std::wstring& progId, const ClassRegistration& info,
                 const std::wstring& currentVersion) {
  const RegistryKey key = classes.createKey(progId);
  key.setString(L"", info.description);
  key.createKey(L"CLSID").setString(L"", guidText(info.clsid));
  if (!currentVersion.empty()) key.createKey(L"CurVer").setString(L"", currentVersion);
}

void removeProgIdOf(const RegistryKey& classes, const std::wstring& progId, const Guid& clsid) {
  // A ProgID whose CLSID value is missing or does not parse is kept, because an empty optional
  // never equals clsid; only a key naming this class is deleted.
  const auto named = classes.openKey(progId + L"\\CLSID");
  if (named && parseGuid(named->getString(L"")) == clsid) classes.deleteKey(progId);
}

}  // namespace

void registerClass(const Registry& registry, const ClassRegistration& info, const std::wstring& modulePath) {
  const RegistryKey classes = registry.root(RootKey::ClassesRoot);
  const std::wstring versioned = info.versionedProgId();
  writeProgId(classes, versioned, info, {});
  writeProgId(classes, info.progId, info, versioned);

  const std::wstring clsidPath = L"CLSID\\" + guidText(info.clsid);
  // Deleting first replaces the key whole, so subkeys of an earlier registration, such as a
  // TypeLib the class no longer names, do not survive.
  classes.deleteKey(clsidPath);
  const RegistryKey key = classes.createKey(clsidPath);
  key.setString(L"", info.description);
  key.createKey(L"ProgID").setString(L"", versioned);
  key.createKey(L"VersionIndependentProgID").setString(L"", info.progId);
  key.createKey(L"Programmable");
  const RegistryKey server = key.createKey(L"InprocServer32");
  server.setString(L"", modulePath);
  server.setString(L"ThreadingModel", info.threadingModel);
  if (info.typeLibrary) key.createKey(L"TypeLib").setString(L"", guidText(*info.typeLibrary));
}

void unregisterClass(const Registry& registry, const ClassRegistration& info) {
  const RegistryKey classes = registry.root(RootKey::ClassesRoot);
  classes.deleteKey(L"CLSID\\" + guidText(info.clsid));
  removeProgIdOf(classes, info.versionedProgId(), info.clsid);
  removeProgIdOf(classes, info.progId, info.clsid);
}

void registerTypeLibrary(const Registry& registry, const Guid& libid, std::wstring_view version,
                         std::wstring_view name, const std::wstring& modulePath) {
  // The createKey calls are chained: TypeLib\{libid} is made when absent, then the version under
  // it, e.g. TypeLib\{libid}\1.0.
  const RegistryKey key =
      registry.root(RootKey::ClassesRoot).createKey(L"TypeLib\\" + guidText(libid)).createKey(version);
  key.setString(L"", name);
  key.createKey(L"0\\linux").setString(L"", modulePath);
  key.createKey(L"FLAGS").setString(L"", L"0");
}

void unregisterTypeLibrary(const Registry& registry, const Guid& libid, std::wstring_view version) {
  const RegistryKey classes = registry.root(RootKey::ClassesRoot);
  const std::optional<RegistryKey> library = classes.openKey(L"TypeLib\\" + guidText(libid));
  if (!library) return;
  library->deleteKey(version);
  // The library key is removed only when the deleted version was its last subkey; another version,
  // e.g. 2.0 beside 1.0, keeps it.
  if (library->subkeyNames().empty()) classes.deleteKey(L"TypeLib\\" + guidText(libid));
}

}  // namespace orvane
