#include "analysis/store/file_system_model_tree.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <optional>
#include <set>
#include <stdexcept>
#include <thread>

#include "analysis/base/diagnostic_log.h"
#include "analysis/store/deletion_folder.h"
#include "analysis/store/deletion_target.h"
#include "analysis/store/load_failure.h"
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
#include "platform/win32/file_ops.h"
#include "platform/win32/folder_identity.h"
#include "platform/win32/folder_lock.h"
#include "platform/win32/interruption.h"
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

// Takes the folder's lock alone into alone, waiting only for a step of another operation that
// holds it shared for a moment (a report's rename, a read of a document); false while one still
// does. Its caller is the window's own thread: an operation that holds the folder all along (a
// training) is answered at once, not waited for. A folder that is not there is nobody else's.
bool holdFolderAlone(const std::wstring& folder, std::optional<FolderLock>& alone) {
  constexpr int kTries = 4;
  for (int attempt = 1;; ++attempt) {
    alone.emplace(folder, FolderLock::Mode::ExclusiveIfFree);
    if (alone->held() || !directoryExists(folder)) return true;
    alone.reset();
    if (attempt == kTries) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  }
}

}  // namespace

const std::vector<std::wstring>& FileSystemSimpleModelTree::portListFiles() {
  static const std::vector<std::wstring> files{L"existingLaddrIP.csv", L"knownSevicePorts.csv",
                                               L"publicSevicePorts.csv"};
  return files;
}

FileSystemSimpleModelTree::FileSystemSimpleModelTree(std::wstring folder, Repair repair)
    : folder_(std::move(folder)), repair_(repair) {
  createDirectoryTree(folder_);
  if (repair_ == Repair::AtOpen) completeCutOperations();
  const std::vector<std::wstring> entries = listEntries(folder_);
  // Opening a family writes (its first report, repairs): never into one that another process
  // is making or taking apart, nor, without the repairs, into one a cut left half made. Read
  // after the entries: an operation writes its record before it changes any of them.
  const std::vector<std::wstring> changing = familiesBeingChanged(repair_ == Repair::AtOpen);
  const auto isChanging = [&changing](const std::wstring& name) {
    return std::find(changing.begin(), changing.end(), name) != changing.end();
  };
  std::set<std::wstring> familyFiles;
  for (const std::wstring& entry : entries)
    if (matchesWildcard(entry, L"*.xml") && !directoryExists(concatPath(folder_, entry))) familyFiles.insert(entry);
  for (const std::wstring& file : familyFiles)
    if (!isChanging(fileNameWithoutExtension(file))) openFamily(file);
  for (const std::wstring& entry : entries) {
    const std::wstring path = concatPath(folder_, entry);
    // The folder of a deleted model or report: its record's completion says what stays of it. A
    // record goes only after its folder did.
    if (const std::wstring record = intentRecordOfDeletionFolder(folder_, entry); !record.empty()) {
      if (!fileExists(record) && entryKindNoFollow(path) != EntryKind::Missing)
        problems_.push_back(path + L": What stays of a deletion of the model '" + modelOfDeletionFolder(entry) +
                            L"' or of one of its reports, whose intent record is gone; it is not shown.");
      continue;
    }
    // A model file there now came with an operation that ended between the listing and the
    // reading of the records: a new family, not a damaged one.
    if (!familyFiles.contains(entry + L".xml") && directoryExists(path) && !isChanging(entry) &&
        !dataFolderOfUnfinishedRename(entry) && !fileExists(concatPath(folder_, entry + L".xml")))
      problems_.push_back(path + L": A model folder without its model file '" + entry + L".xml'; it is not shown.");
  }
  if (repair_ == Repair::AtOpen) dropUnusedCredentials();
  for (const std::wstring& problem : problems_) debugLogText(L"Model tree: " + problem);
  for (const std::wstring& repair : repairs_) debugLogText(L"Model tree: " + repair);
}

void FileSystemSimpleModelTree::openFamily(const std::wstring& fileName) {
  const std::wstring path = concatPath(folder_, fileName);
  const std::wstring name = fileNameWithoutExtension(fileName);
  if (!isValidStoreName(name)) {
    problems_.push_back(path + L": The name cannot be a model's name; the file is not shown.");
    return;
  }
  try {
    const auto position = insertFamily(name);
    const auto& family = static_cast<const FileSystemModelFamily&>(*position->second);
    repairs_.insert(repairs_.end(), family.repairs().begin(), family.repairs().end());
  } catch (const FamilyChangedMeanwhile&) {
    // Another process's live deletion or rename: none of this start's business.
    return;
  } catch (const std::exception& e) {
    // A stop of the work that opens the folder says nothing of the file.
    if (isInterruption(std::current_exception())) throw;
    // Deleted or renamed by another process since the folder was listed: nothing to show.
    if (entryKindNoFollow(path) == EntryKind::Missing) return;
    damaged_.push_back({name, path, loadFailureText(e)});
    problems_.push_back(path + L": " + damaged_.back().reason);
  }
}

std::vector<std::wstring> FileSystemSimpleModelTree::problems() const {
  std::vector<std::wstring> lines = problems_;
  for (const auto& [name, family] : families_)
    for (const std::wstring& line : static_cast<const FileSystemModelFamily&>(*family).problems()) lines.push_back(line);
  return lines;
}

std::shared_ptr<SimpleModelTree> FileSystemSimpleModelTree::reopened() const {
  return std::make_shared<FileSystemSimpleModelTree>(folder_);
}

bool FileSystemSimpleModelTree::deleteDamagedModel(const std::wstring& name) {
  const auto damaged = std::find_if(damaged_.begin(), damaged_.end(), [&](const DamagedFamily& f) { return f.name == name; });
  if (damaged == damaged_.end()) return false;
  try {
    deleteFamilyFiles(name);
  } catch (...) {
    if (!fileExists(damaged->familyFile)) damaged_.erase(damaged);
    throw;
  }
  damaged_.erase(damaged);
  return true;
}

FileSystemSimpleModelTree::FamilyIterator FileSystemSimpleModelTree::insertFamily(const std::wstring& name) {
  const std::wstring familyFile = concatPath(folder_, name + L".xml");
  // A family whose cut rename this start could not complete shows what its folder holds, where
  // the rename left it; opening it writes nothing that would stand in the rename's way.
  auto family = dataFolderOfUnfinishedRename(name)
                    ? std::make_shared<FileSystemModelFamily>(familyFile, *dataFolderOfUnfinishedRename(name))
                    : std::make_shared<FileSystemModelFamily>(familyFile, repair_ == Repair::AtOpen);
  return families_.insert_or_assign(name, std::move(family)).first;
}

std::optional<std::wstring> FileSystemSimpleModelTree::dataFolderOfUnfinishedRename(const std::wstring& name) const {
  for (const auto& [oldName, newName] : unfinishedRenames_) {
    if (name != oldName && name != newName) continue;
    const std::wstring own = concatPath(folder_, name), other = concatPath(folder_, name == oldName ? newName : oldName);
    return directoryExists(own) || !directoryExists(other) ? own : other;
  }
  return std::nullopt;
}

std::optional<std::wstring> FileSystemSimpleModelTree::reportDeletionFolderIn(const std::wstring& familyFolder) const {
  if (!directoryExists(familyFolder)) return std::nullopt;
  for (const std::wstring& entry : listEntries(familyFolder))
    if (const std::wstring record = intentRecordOfDeletionFolder(folder_, entry);
        !record.empty() && fileExists(record) && !fileExists(concatPath(familyFolder, entry + L".cln")))
      return concatPath(familyFolder, entry);
  return std::nullopt;
}

bool FileSystemSimpleModelTree::isNameFree(const std::wstring& name) const {
  return SimpleModelTree::isNameFree(name) && !folderHasEntryNoCase(folder_, name) &&
         !folderHasEntryNoCase(folder_, name + L".xml");
}

void FileSystemSimpleModelTree::checkNewName(const std::wstring& name) const {
  checkNewStoreName(name, "model");
  if (!isNameFree(name)) throw std::runtime_error("A model named '" + toUtf8(name) + "' already exists");
}

SimpleModelTree::FamilyIterator FileSystemSimpleModelTree::createFamily(const std::wstring& name,
                                                                        const std::wstring* sourceFile,
                                                                        const FamilyInitializer& initialize) {
  checkNewName(name);
  // Until the intent record goes, a crash undoes the creation at the next start.
  IntentRecord record = writeIntent(folder_, {IntentOperation::CreateFamily, name, L"", L"", L"", {}});
  const std::wstring familyFolder = concatPath(folder_, name);
  bool created = false;
  try {
    created = createDirectory(familyFolder);
    if (!created) throw std::runtime_error("A model named '" + toUtf8(name) + "' already exists");
    syncFolder(folder_);
    const std::wstring familyFile = familyFolder + L".xml";
    // Written whole under a temporary name and renamed last, as every save: never a torn copy.
    if (sourceFile) {
      const std::optional<std::string> bytes = readWholeDataFile(*sourceFile, kLargestXmlDocumentBytes);
      if (!bytes) throw std::runtime_error("Cannot read '" + toUtf8(*sourceFile) + "': No such file or directory");
      saveFileAtomically(familyFile, *bytes);
    } else {
      XmlSerializer(familyFile, true, true).commit();
    }
    const FamilyIterator position = insertFamily(name);
    if (sourceFile) copyPortLists(static_cast<FileSystemModelFamily&>(*position->second));
    // A family without its first settings gives the pages nothing to show: until they are
    // written, the creation is undone at the next start.
    if (initialize) initialize(*position->second);
    syncFolder(familyFolder);
    clearIntent(record);
    return position;
  } catch (...) {
    families_.erase(name);
    if (created)
      undoCreation(name, record);
    else
      clearIntent(record);
    throw;
  }
}

SimpleModelTree::FamilyIterator FileSystemSimpleModelTree::createModel(const std::wstring& name,
                                                                       const FamilyInitializer& initialize) {
  return createFamily(name, nullptr, initialize);
}

SimpleModelTree::FamilyIterator FileSystemSimpleModelTree::createModelFromFile(const std::wstring& name,
                                                                               const std::wstring& sourceFile,
                                                                               const FamilyInitializer& initialize) {
  return createFamily(name, &sourceFile, initialize);
}

void FileSystemSimpleModelTree::copyPortLists(FileSystemModelFamily& family) {
  const std::wstring builtin = getBuiltinModelTypesFolder();
  for (const std::wstring& file : portListFiles())
    copyFileNoReplace(concatPath(builtin, file), concatPath(family.folderPath(), file), kLargestListFileBytes);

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
  lastDeletionNote_.clear();
  const std::wstring familyFile = concatPath(folder_, position->first + L".xml");
  try {
    deleteFamilyFiles(position->first);
  } catch (...) {
    if (!fileExists(familyFile)) families_.erase(position);
    throw;
  }
  families_.erase(position);
}

void FileSystemSimpleModelTree::deleteFamilyFiles(const std::wstring& name) {
  const std::wstring familyFolder = concatPath(folder_, name);
  // Its folder and model file may be apart, under two names: only the rename's completion puts
  // them together again, and a deletion would take one and leave the other.
  refuseDeletionDuringRename(folder_, name, L"");
  // What is at the folder's place is taken first: the checks look into that folder, and a link
  // there is never followed.
  const DeletionTarget target(familyFolder, StoreFolder::Family);
  // Refused before anything changes when the folder holds a file of the user's, or holds what
  // this process cannot remove.
  checkFolderRemovable(target);
  const StoreIntent intent{IntentOperation::DeleteFamily, name, L"", L"", L"", {}};
  IntentRecord record = writeIntent(folder_, intent);
  try {
    // With the record in place no run starts into the family's reports any more
    // (unfinished_results.h): one that started since the check above refuses the deletion here,
    // before anything changed.
    checkFolderRemovable(target);
    // Out of the tree in one step, whatever process holds a file of it: the model is then
    // deleted whole or, when the move cannot be made, not at all (deletion_folder.h).
    const DeletionFolders moved = moveOutOfTree(familyFolder, deletionPlacesOf(record.path(), intent));
    target.checkMovedIsTaken(moved.moving);
  } catch (...) {
    clearIntent(record);  // nothing changed: there is no deletion to finish later
    throw;
  }
  // From here on a failure leaves the record, and a start finishes the deletion. The model is
  // gone; what a holder keeps of its folder goes at a start after it let go.
  if (const auto kept = finishDeletion(intent, record, &target))
    debugLogText(L"Model tree: " + keptAfterDeletionText(L"The model '" + name + L"'", *kept));
  lastDeletionNote_ = target.notFollowed();
}

std::optional<std::wstring> FileSystemSimpleModelTree::finishDeletion(const StoreIntent& intent, IntentRecord& record,
                                                                       const DeletionTarget* taken) {
  const std::wstring familyFolder = concatPath(folder_, intent.family);
  const DeletionFolders out = deletionFoldersOf(record.path());
  // The family's folder is out of the tree already: without its file the family no longer
  // exists, and passwords of a family that does not exist are removed at the next start if they
  // cannot be now. Once that is done a family of the name is a new one.
  if (!hasLeftTheTree(out)) {
    dropCutRecordsOfWorkInside(intent.family);
    deleteFile(familyFolder + L".xml");
    syncFolder(folder_);
    forgetFamilyPasswords(familyFolder);
    markLeftTheTree(out);
  }
  std::optional<std::wstring> kept = removeMovedOutFolder(out.moved, StoreFolder::Family, taken);
  if (!kept) clearIntent(record);
  return kept;
}

void FileSystemSimpleModelTree::dropCutRecordsOfWorkInside(const std::wstring& family) {
  for (const std::wstring& path : intentRecords(folder_)) {
    try {
      const StoreIntent intent = readIntent(path);
      if (intent.family != family) continue;
      // What these left lies in the family's folder, which the deletion takes whole; a later
      // family of the name must not have its reports renamed, deleted or cleaned by them. A
      // deletion of a report whose folder went beside the record, out of the family's folder,
      // still has that folder to remove. A live operation is its process's.
      switch (intent.operation) {
        case IntentOperation::RenameReport:
        case IntentOperation::CreateReport:
        case IntentOperation::DeleteCluster:
        case IntentOperation::CleanModel:
        case IntentOperation::PublishTraining:
          break;
        case IntentOperation::DeleteReport:
          if (isBeforeMove(deletionPlacesOf(path, intent).besideRecord)) break;
          continue;
        default:
          continue;
      }
      if (std::optional<IntentRecord> cut = takeCutIntent(path)) clearIntent(*cut);
    } catch (const std::exception& e) {
      // Gone since it was listed, or damaged: a record that does not read names nothing a start
      // would touch.
      debugLogText(L"Model tree: the intent record '" + path + L"' of a report of the deleted model '" + family +
                   L"' stays: " + fromUtf8(e.what()));
    }
  }
}

RenameResult FileSystemSimpleModelTree::renameModel(FamilyIterator position, const std::wstring& newName) {
  RenameResult verdict = checkRename(position, newName);
  if (!verdict.renamed()) return verdict;
  const std::wstring oldName = position->first;
  const std::wstring oldFolder = concatPath(folder_, oldName);
  // A report's deletion finds its folder by the model's name (deletion_folder.h): until it is
  // finished, the model keeps it.
  if (const std::optional<std::wstring> pending = reportDeletionFolderIn(oldFolder))
    return {RenameResult::Outcome::NotMoved, L"The model '" + oldName + L"' cannot be renamed while the deletion of "
                                             L"one of its reports is unfinished (its folder is '" + *pending +
                                             L"'); nothing was renamed."};
  // No rename can move a mount point: refused before its record, which no start could complete.
  if (isMountPoint(oldFolder))
    return {RenameResult::Outcome::NotMoved, L"The folder '" + oldFolder + L"' of the model '" + oldName +
                                             L"' is the mount point of another file system, which cannot be "
                                             L"renamed; nothing was renamed."};
  // An operation on one of its reports (or a training) holds the model's folder shared all
  // along: the rename takes it alone, so that the two end as one after the other would.
  std::optional<FolderLock> alone;
  if (!holdFolderAlone(oldFolder, alone))
    return {RenameResult::Outcome::NotMoved,
            L"The model '" + oldName + L"' cannot be renamed while another operation uses it (a report being "
            L"renamed or deleted, or a training, in this or another console); nothing was renamed. Try again once "
            L"it has ended."};
  IntentRecord record = writeIntent(folder_, {IntentOperation::RenameFamily, oldName, L"", newName, L"", {}});
  if (!moveFolderAndFile(oldFolder, concatPath(folder_, newName), L".xml")) {
    clearIntent(record);
    return {RenameResult::Outcome::NotMoved,
            L"The model '" + oldName + L"' could not be renamed to '" + newName + L"' in the models folder."};
  }
  const FamilyIterator moved = moveFamily(position, newName);
  finishRename(static_cast<FileSystemModelFamily&>(*moved->second), oldFolder);
  clearIntent(record);
  return verdict;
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
