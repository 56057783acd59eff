#include "analysis/store/file_system_model_tree.h"

#include <algorithm>
#include <exception>
#include <stdexcept>

#include "analysis/base/diagnostic_log.h"
#include "analysis/store/settings_paths.h"
#include "analysis/store/store_names.h"
#include "analysis/store/xml_family_config.h"
#include "analysis/store/xml_serializer.h"
#include "platform/oleaut/conversion.h"
#include "platform/oleaut/text_case.h"
#include "platform/oleaut/utf8.h"
#include "platform/win32/path_utilities.h"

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
  std::vector<std::wstring> files;
  for (std::wstring& name : listFiles(folder_))
    if (matchesWildcard(name, L"*.xml")) files.push_back(std::move(name));
  std::sort(files.begin(), files.end());
  for (const std::wstring& file : files) {
    try {
      insertFamily(fileNameWithoutExtension(file));
    } catch (const std::exception& e) {
      problems_.push_back(concatPath(folder_, file) + L": " + fromUtf8(e.what()));
      debugLogText(L"Model tree: skipped " + problems_.back());
    }
  }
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

SimpleModelTree::FamilyIterator FileSystemSimpleModelTree::createModel(const std::wstring& name) {
  checkNewName(name);
  const std::wstring familyFolder = concatPath(folder_, name);
  if (!createDirectory(familyFolder))
    throw std::runtime_error("A model named '" + toUtf8(name) + "' already exists");
  try {
    XmlSerializer(familyFolder + L".xml", true, true).commit();
  } catch (...) {
    removeDirectory(familyFolder);
    throw;
  }
  return insertFamily(name);
}

SimpleModelTree::FamilyIterator FileSystemSimpleModelTree::createModelFromFile(const std::wstring& name,
                                                                               const std::wstring& sourceFile) {
  checkNewName(name);
  const std::wstring familyFolder = concatPath(folder_, name);
  if (!createDirectory(familyFolder))
    throw std::runtime_error("A model named '" + toUtf8(name) + "' already exists");
  try {
    copyFileNoReplace(sourceFile, familyFolder + L".xml");
  } catch (...) {
    removeDirectory(familyFolder);
    throw;
  }
  const FamilyIterator position = insertFamily(name);
  copyPortLists(static_cast<FileSystemModelFamily&>(*position->second));
  return position;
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
  const auto family = std::static_pointer_cast<FileSystemModelFamily>(position->second);
  while (!family->hasNoClassifications()) family->deleteClassification(family->classificationsBegin());
  while (!family->isEmpty()) family->deleteCluster(family->modelsBegin());
  // The family stays in the tree until its folder is gone, so a folder that cannot be removed
  // (a file of the user's in it) leaves an empty family in memory and on disk.
  deleteMatchingFiles(family->folderPath(), L"*.csv");
  removeDirectory(family->folderPath());
  static_cast<XmlFamilyConfig&>(family->configuration()).forgetPasswords(nullptr);
  deleteFile(family->familyFile());
  families_.erase(position);
}

RenameResult FileSystemSimpleModelTree::renameModel(FamilyIterator position, const std::wstring& newName) {
  RenameResult verdict = checkRename(position, newName);
  if (!verdict.renamed()) return verdict;
  const std::wstring oldName = position->first;
  const std::wstring oldFolder = concatPath(folder_, oldName);
  if (!moveFolderAndFile(oldFolder, concatPath(folder_, newName), L".xml")) {
    return {RenameResult::Outcome::kNotMoved,
            L"The model '" + oldName + L"' could not be renamed to '" + newName + L"' in the models folder."};
  }
  const FamilyIterator moved = moveFamily(position, newName);
  repointPortLists(static_cast<FileSystemModelFamily&>(*moved->second), oldFolder);
  return verdict;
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
