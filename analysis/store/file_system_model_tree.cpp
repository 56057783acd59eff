#include "analysis/store/file_system_model_tree.h"

#include <algorithm>
#include <exception>
#include <optional>
#include <stdexcept>

#include "analysis/base/diagnostic_log.h"
#include "analysis/datasource/path_utilities.h"
#include "analysis/store/settings_paths.h"
#include "analysis/store/store_folder_removal.h"
#include "analysis/store/store_intent.h"
#include "analysis/store/store_names.h"
#include "analysis/store/xml_family_config.h"
#include "analysis/store/xml_serializer.h"
#include "platform/oleaut/conversion.h"
#include "platform/oleaut/text_case.h"
#include "platform/oleaut/utf8.h"
#include "platform/win32/atomic_save.h"

namespace orvane {
namespace {

// The schema property that names each port-list file.
struct PortListProperty {
  const wchar_t* property;
  const wchar_t* file;
};
constexpr PortListProperty kPortListProperties[] = {
    {L"knownServicePorts", L"knownSevicePorts.csv"},
    {L"existingLaddrIP", L"existingLaddrIP.csv"},
    {L"publicSevicePorts", L"publicSevicePorts.csv"},
};

Variant* findProperty(SchemaProperties& properties, const std::wstring& name) {
  for (auto& [key, value] : properties)
    if (equalNoCase(key, name)) return &value;
  return nullptr;
}

void setProperty(SchemaProperties& properties, const std::wstring& name, const Variant& value) {
  if (Variant* existing = findProperty(properties, name))
    *existing = value;
  else
    properties.emplace_back(name, value);
}

// The second schema follows the first one's known service ports and use flag.
void syncSchemaPorts(CustomSchemaMap& schemas) {
  if (schemas.size() < 2) return;
  auto first = schemas.begin();
  auto second = std::next(first);
  Variant* ports = findProperty(first->second, L"knownServicePorts");
  Variant* used = findProperty(first->second, L"impl__isUsed");
  setProperty(second->second, L"knownServicePorts", ports ? *ports : Variant());
  setProperty(second->second, L"impl__isUsed", used ? changeType(*used, VT_I2) : Variant(std::int16_t{0}));
}

}  // namespace

const std::vector<std::wstring>& FileSystemSimpleModelTree::portListFiles() {
  static const std::vector<std::wstring> files{L"existingLaddrIP.csv", L"knownSevicePorts.csv",
                                               L"publicSevicePorts.csv"};
  return files;
}

FileSystemSimpleModelTree::FileSystemSimpleModelTree(std::wstring folder) : folder_(std::move(folder)) {
  createDirectoryTree(folder_);
  completeCutOperations();
  std::vector<std::wstring> files;
  for (std::wstring& name : listFiles(folder_))
    if (matchesWildcard(name, L"*.xml")) files.push_back(std::move(name));
  std::sort(files.begin(), files.end());
  for (const std::wstring& file : files) {
    try {
      const auto position = insertFamily(fileNameWithoutExtension(file));
      const auto& family = static_cast<const FileSystemModelFamily&>(*position->second);
      repairs_.insert(repairs_.end(), family.repairs().begin(), family.repairs().end());
    } catch (const std::exception& e) {
      problems_.push_back(concatPath(folder_, file) + L": " + fromUtf8(e.what()));
      debugLogText(L"Model tree: skipped " + problems_.back());
    }
  }
  dropUnusedCredentials();
  for (const std::wstring& repair : repairs_) debugLogText(L"Model tree: " + repair);
}

FileSystemSimpleModelTree::FamilyIterator FileSystemSimpleModelTree::insertFamily(const std::wstring& name) {
  auto family = std::make_shared<FileSystemModelFamily>(concatPath(folder_, name + L".xml"));
  return families_.insert_or_assign(name, std::move(family)).first;
}

bool FileSystemSimpleModelTree::isNameFree(const std::wstring& name) const {
  return SimpleModelTree::isNameFree(name) && !folderHasEntryNoCase(folder_, name) &&
         !folderHasEntryNoCase(folder_, name + L".xml");
}

void FileSystemSimpleModelTree::checkNewName(const std::wstring& name) const {
  checkStoreName(name, "model");
  if (!isNameFree(name)) throw std::runtime_error("A model named '" + toUtf8(name) + "' already exists");
}

SimpleModelTree::FamilyIterator FileSystemSimpleModelTree::createFamily(const std::wstring& name,
                                                                        const std::wstring* sourceFile) {
  checkNewName(name);
  // Until the intent record goes, a crash undoes the creation at the next start.
  writeIntent(folder_, {IntentOperation::CreateFamily, name, L"", L""});
  const std::wstring familyFolder = concatPath(folder_, name);
  bool created = false;
  try {
    created = createDirectory(familyFolder);
    if (!created) throw std::runtime_error("A model named '" + toUtf8(name) + "' already exists");
    syncFolder(folder_);
    const std::wstring familyFile = familyFolder + L".xml";
    // Written whole under a temporary name and renamed last, as every save: never a torn copy.
    if (sourceFile) {
      const std::optional<std::string> bytes = readFileBytes(*sourceFile);
      if (!bytes) throw std::runtime_error("Cannot read '" + toUtf8(*sourceFile) + "': No such file or directory");
      saveFileAtomically(familyFile, *bytes);
    } else {
      XmlSerializer(familyFile, true, true).commit();
    }
    const FamilyIterator position = insertFamily(name);
    if (sourceFile) copyPortLists(static_cast<FileSystemModelFamily&>(*position->second));
    syncFolder(familyFolder);
    clearIntent(folder_, name);
    return position;
  } catch (...) {
    families_.erase(name);
    if (created)
      undoCreation(name);
    else
      clearIntent(folder_, name);
    throw;
  }
}

SimpleModelTree::FamilyIterator FileSystemSimpleModelTree::createModel(const std::wstring& name) {
  return createFamily(name, nullptr);
}

SimpleModelTree::FamilyIterator FileSystemSimpleModelTree::createModelFromFile(const std::wstring& name,
                                                                               const std::wstring& sourceFile) {
  return createFamily(name, &sourceFile);
}

void FileSystemSimpleModelTree::copyPortLists(FileSystemModelFamily& family) {
  const std::wstring builtin = getBuiltinModelTypesFolder();
  for (const std::wstring& file : portListFiles())
    copyFileNoReplace(concatPath(builtin, file), concatPath(family.folderPath(), file));

  const SerializerPtr document = family.configuration().document();
  CustomSchemaMap schemas;
  document->loadCustomSchemas(getModelsFolder(), schemas);
  if (schemas.empty()) return;
  SchemaProperties& first = schemas.begin()->second;
  for (const PortListProperty& p : kPortListProperties)
    setProperty(first, p.property, Variant(concatPath(family.folderPath(), p.file)));
  syncSchemaPorts(schemas);
  document->saveCustomSchemas(getModelsFolder(), schemas);
}

void FileSystemSimpleModelTree::deleteModel(FamilyIterator position) {
  const std::wstring name = position->first;
  const auto family = std::static_pointer_cast<FileSystemModelFamily>(position->second);
  // Refused before anything changes when the folder holds a file of the user's.
  checkFolderRemovable(family->folderPath());
  writeIntent(folder_, {IntentOperation::DeleteFamily, name, L"", L""});
  try {
    finishDeletion(name);
  } catch (...) {
    if (fileExists(family->familyFile()))
      clearIntent(folder_, name);  // nothing changed: there is no deletion to finish later
    else
      families_.erase(position);
    throw;
  }
  families_.erase(position);
  clearIntent(folder_, name);
}

void FileSystemSimpleModelTree::finishDeletion(const std::wstring& name) {
  const std::wstring familyFolder = concatPath(folder_, name);
  // The family file goes first: without it the family no longer exists, whatever stays of its
  // folder until the intent record has it removed, and passwords of a family that does not
  // exist are removed at the next start if they cannot be now.
  deleteFile(familyFolder + L".xml");
  syncFolder(folder_);
  forgetFamilyPasswords(familyFolder);
  removeFamilyFolder(familyFolder);
}

bool FileSystemSimpleModelTree::renameModel(FamilyIterator position, const std::wstring& newName) {
  if (newName.empty()) return true;
  checkStoreName(newName, "model");
  const std::wstring oldName = position->first;
  if (oldName == newName) return true;
  if (!equalNoCase(oldName, newName) && !isNameFree(newName)) return false;
  const std::wstring oldFolder = concatPath(folder_, oldName);
  writeIntent(folder_, {IntentOperation::RenameFamily, oldName, L"", newName});
  if (!moveFolderAndFile(oldFolder, concatPath(folder_, newName), L".xml")) {
    clearIntent(folder_, oldName);
    return false;
  }
  const FamilyIterator moved = moveFamily(position, newName);
  finishRename(static_cast<FileSystemModelFamily&>(*moved->second), oldFolder);
  clearIntent(folder_, oldName);
  return true;
}

void FileSystemSimpleModelTree::finishRename(FileSystemModelFamily& family, const std::wstring& oldFolder) {
  repointPortLists(family, oldFolder);
  rebindFamilyPasswords(oldFolder, family.folderPath());
}

void FileSystemSimpleModelTree::repointPortLists(FileSystemModelFamily& family, const std::wstring& oldFolder) {
  const SerializerPtr document = family.configuration().document();
  CustomSchemaMap schemas;
  document->loadCustomSchemas(getModelsFolder(), schemas);
  if (schemas.empty()) return;
  SchemaProperties& first = schemas.begin()->second;
  for (const PortListProperty& p : kPortListProperties) {
    const Variant* value = findProperty(first, p.property);
    const std::wstring text = value && value->vt() == VT_BSTR ? value->bstr() : std::wstring();
    const std::wstring file = fileName(text);
    if (!text.empty() && text == concatPath(oldFolder, file))
      setProperty(first, p.property, Variant(concatPath(family.folderPath(), file)));
  }
  syncSchemaPorts(schemas);
  document->saveCustomSchemas(getModelsFolder(), schemas);
}

}  // namespace orvane
