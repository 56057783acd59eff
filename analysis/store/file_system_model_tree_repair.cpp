// What opening the tree repairs after a crash (see file_system_model_tree.h).
#include <algorithm>
#include <exception>
#include <iterator>
#include <optional>
#include <system_error>
#include <utility>

#include "analysis/base/diagnostic_log.h"
#include "analysis/base/parse_error.h"
#include "platform/win32/path_utilities.h"
#include "analysis/store/cluster_training_publication.h"
#include "analysis/store/credential_store.h"
#include "analysis/store/deletion_folder.h"
#include "analysis/store/deletion_target.h"
#include "analysis/store/file_system_model_tree.h"
#include "analysis/store/forwarding_serializers.h"
#include "analysis/store/model_tree.h"
#include "platform/win32/file_ops.h"
#include "platform/win32/folder_identity.h"
#include "platform/win32/folder_lock.h"
#include "platform/win32/live_work_lock.h"
#include "analysis/store/results_database_lock.h"
#include "analysis/store/settings_paths.h"
#include "analysis/store/store_folder_removal.h"
#include "analysis/store/store_work_files.h"
#include "analysis/store/unfinished_results.h"
#include "analysis/store/xml_family_config.h"
#include "platform/oleaut/utf8.h"
#include "platform/win32/last_error.h"
#include "platform/xml/xml_document.h"

namespace orvane {
namespace {

std::wstring renamed(const StoreIntent& intent) {
  return intent.operation == IntentOperation::RenameFamily
             ? L"the model '" + intent.family + L"' to '" + intent.to + L"'"
             : L"the report '" + intent.from + L"' of the model '" + intent.family + L"' to '" + intent.to + L"'";
}

// A cut rename whose new name something else took meanwhile: what it moved went back, or it had
// moved nothing yet.
std::wstring undoneRename(const StoreIntent& intent, const MoveCompletion& moved) {
  return L"the renaming of " + renamed(intent) +
         (moved.movedBack ? L" was cut and has been undone" : L" was cut before it moved anything; it has been given up") +
         L", since the name '" + intent.to + L"' was taken meanwhile";
}

// A cut rename that this start cannot complete (a folder it may not write): what stays where.
std::runtime_error unfinishedRename(const StoreIntent& intent, const MoveCompletion& moved, const std::wstring& where) {
  const bool model = intent.operation == IntentOperation::RenameFamily;
  std::wstring text = L"The renaming of " + renamed(intent) + L" is unfinished";
  if (moved.error != 0) text += L" (" + fromUtf8(systemErrorText(moved.error)) + L")";
  text += L": its folder and its " + std::wstring(model ? L"model file" : L"descriptor") + L" are " + where +
          L"; they stay there, with everything they hold, until a start that may write there completes the renaming";
  return std::runtime_error(toUtf8(text));
}

// The model file a completion opens; a file missing there is said in these words, not in the
// XML reader's.
const std::wstring& modelFileToComplete(const std::wstring& path) {
  if (entryKindNoFollow(path) == EntryKind::Missing)
    throw std::runtime_error("The model file '" + toUtf8(path) + "' is missing");
  return path;
}

// Where what a recorded deletion has not removed yet is: its model file or descriptor (file, what
// is the kind of file) while it is there, and its folder, in the tree (folder) or moved out of it.
std::wstring whatStays(const std::wstring& file, const wchar_t* what, const std::wstring& folder,
                       const DeletionPlaces& places) {
  const auto there = [](const std::wstring& path) { return entryKindNoFollow(path) != EntryKind::Missing; };
  const DeletionFolders& out = places.current();
  const std::wstring folderNow = isBeforeMove(out) ? folder : there(out.moving) ? out.moving : out.moved;
  const std::wstring fileText = there(file) ? L"its " + std::wstring(what) + L" '" + file + L"'" : L"";
  const std::wstring folderText = there(folderNow) ? L"its folder '" + folderNow + L"'" : L"";
  if (!fileText.empty() && !folderText.empty()) return fileText + L" and " + folderText + L" stay there";
  if (fileText.empty() && folderText.empty()) return L"nothing of it is left in the models folder";
  return fileText + folderText + L" stays there";
}

// A recorded deletion that this start could not finish (kind: "model" or "report"; what: "the
// model 'M'" or "the report 'R' of the model 'M'"): the line says what stays where and why. Once
// its folder has moved out of the tree the model or report does not show; before, nothing of it
// has gone, and it shows.
std::runtime_error unfinishedDeletion(const std::wstring& kind, const std::wstring& what, const std::exception& why,
                                      const std::wstring& stays, const DeletionPlaces& places) {
  const std::wstring shown = places.beforeMove() ? L" and has not begun, and the " + kind + L" shows as it is: "
                                                 : L", and the " + kind + L" is not shown: ";
  return std::runtime_error(toUtf8(L"The deletion of " + what + L" is unfinished" + shown + stays +
                                   L"; a start that can finish the deletion does so. " + fromUtf8(why.what())));
}

// The side files of documents in folder ("<document>.<GUID>"), sorted; none when it cannot be read.
std::vector<std::wstring> sideFilesIn(const std::wstring& folder) {
  std::vector<std::wstring> names;
  try {
    for (std::wstring& name : listFiles(folder))
      if (XmlDocument::isSideFileName(name)) names.push_back(std::move(name));
  } catch (const std::exception&) {
    // A folder that cannot be read has nothing a save there removes.
  }
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace

void FileSystemSimpleModelTree::nameSideFilesRemoved(const std::wstring& folder, const std::vector<std::wstring>& before) {
  // A save removes the side files that no version of its document names any more: those of the
  // version before the one it replaced, and those of saves a crash cut.
  const std::vector<std::wstring> after = sideFilesIn(folder);
  std::vector<std::wstring> removed;
  std::set_difference(before.begin(), before.end(), after.begin(), after.end(), std::back_inserter(removed));
  if (removed.empty()) return;
  std::wstring line = L"removed " + std::to_wstring(removed.size()) +
                      L" side file(s) of documents that no version names any more in '" + folder + L"':";
  for (std::size_t i = 0; i < removed.size(); ++i) line += (i ? L", '" : L" '") + removed[i] + L"'";
  repairs_.push_back(std::move(line));
}

void FileSystemSimpleModelTree::keepRepairsOf(const FileSystemModelFamily& family) {
  repairs_.insert(repairs_.end(), family.repairs().begin(), family.repairs().end());
}

void FileSystemSimpleModelTree::completeCutOperations() {
  // Temporaries of family-file and intent saves that a crash cut before their rename; a save
  // still going holds its temporary file (or, making it under its name, the file's owner lock),
  // and it stays. The owner lock a save that died before it held its temporary left is no
  // save's work, and goes without a word.
  addLines(removeCutSavesIn(folder_, StoreFolder::Type), repairs_, problems_);
  // A firewall family's training classifies its training data into results in the type folder,
  // which the analysis components read: what a cut one left there goes as from a report folder.
  for (std::wstring& repair : removeCutClassifications(folder_, &problems_)) repairs_.push_back(std::move(repair));
  // Whatever stops a record, it stays, and the next start tries again and says so again.
  const auto unfinished = [this](const std::wstring& record, const std::exception& e) {
    problems_.push_back(record + L": " + fromUtf8(e.what()));
  };
  for (const std::wstring& path : intentRecords(folder_)) {
    // A record still held is an operation of a live process, this one's or another's.
    std::optional<IntentRecord> record = takeCutIntent(path);
    if (!record) continue;
    try {
      const StoreIntent intent = readIntent(path);
      if (std::wstring done = completeIntent(*record, intent); !done.empty()) repairs_.push_back(std::move(done));
    } catch (const ParseError& e) {
      // A damaged record: nothing is touched, and only removing the record ends the problem.
      unfinished(path, e);
    } catch (const std::system_error& e) {
      // A failed read or write: the operation stays half done until a start can complete it.
      unfinished(path, e);
    } catch (const std::exception& e) {
      // The family's own files do not read, or its folder holds a file of the user's.
      unfinished(path, e);
    }
  }
}

std::wstring FileSystemSimpleModelTree::completeIntent(IntentRecord& record, const StoreIntent& intent) {
  const std::wstring familyFolder = concatPath(folder_, intent.family);
  std::wstring clusterName;
  switch (intent.operation) {
    case IntentOperation::CreateFamily:
      if (const std::wstring failure = undoCreation(intent.family, record); !failure.empty())
        throw std::runtime_error("The cut creation could not be undone: " + toUtf8(failure));
      return describeIntent(intent);
    case IntentOperation::DeleteFamily: {
      const DeletionPlaces places = deletionPlacesOf(record.path(), intent);
      std::optional<std::wstring> kept;
      try {
        // Cut before its folder moved out: with the model file there nothing changed yet, and
        // the checks refuse as the deletion did.
        if (places.beforeMove()) {
          if (fileExists(familyFolder + L".xml")) {
            if (isMountPoint(familyFolder)) return givenUp(record, intent, familyFolder);
            checkFolderRemovable(DeletionTarget(familyFolder, StoreFolder::Family));
          }
          moveOutOfTree(familyFolder, places);
        }
        kept = finishDeletion(intent, record);
      } catch (const std::exception& e) {
        throw unfinishedDeletion(L"model", L"the model '" + intent.family + L"'", e,
                                 whatStays(familyFolder + L".xml", L"model file", familyFolder, places), places);
      }
      if (kept) throw std::runtime_error(toUtf8(keptAfterDeletionText(L"The model '" + intent.family + L"'", *kept)));
      return describeIntent(intent);
    }
    case IntentOperation::RenameFamily: {
      const std::wstring newFolder = concatPath(folder_, intent.to);
      // The folder moves first: at its old name still, it has not moved, nor has the file.
      if (isMountPoint(familyFolder) && fileExists(familyFolder + L".xml")) return givenUp(record, intent, familyFolder);
      const MoveCompletion moved = completeFolderAndFileMove(familyFolder, newFolder, L".xml");
      if (moved.outcome == MoveCompletion::Outcome::Unfinished) {
        // The family opens from where its folder is, and nothing is made in the other's place.
        unfinishedRenames_.push_back({intent.family, intent.to});
        throw unfinishedRename(intent, moved, MoveCompletion::whereLeft(familyFolder, newFolder, L".xml"));
      }
      if (moved.outcome == MoveCompletion::Outcome::Undone) {
        clearIntent(record);
        return undoneRename(intent, moved);
      }
      FileSystemModelFamily family(modelFileToComplete(newFolder + L".xml"));
      keepRepairsOf(family);
      const std::vector<std::wstring> sideFiles = sideFilesIn(folder_);
      finishRename(family, familyFolder);
      nameSideFilesRemoved(folder_, sideFiles);
      break;
    }
    case IntentOperation::RenameReport: {
      const std::wstring oldPath = concatPath(familyFolder, intent.from), newPath = concatPath(familyFolder, intent.to);
      const MoveCompletion moved = completeFolderAndFileMove(oldPath, newPath, L".cln");
      // The record stays: it keeps every repair away from the report's folder (its results)
      // until a start that may write there completes the move.
      if (moved.outcome == MoveCompletion::Outcome::Unfinished)
        throw unfinishedRename(intent, moved, MoveCompletion::whereLeft(oldPath, newPath, L".cln"));
      if (moved.outcome == MoveCompletion::Outcome::Undone) {
        clearIntent(record);
        return undoneRename(intent, moved);
      }
      break;
    }
    case IntentOperation::CleanModel: {
      // Cleaning again what was already cleaned changes nothing, so the whole clean is redone.
      FileSystemModelFamily family(modelFileToComplete(familyFolder + L".xml"));
      keepRepairsOf(family);
      const std::vector<std::wstring> sideFiles = sideFilesIn(familyFolder);
      if (intent.cluster.empty()) {
        family.ModelFamily::resetTraining();
      } else if (const auto model = family.findClusterByName(intent.cluster); model != family.modelsEnd()) {
        (*model)->clearTraining();
        clusterName = shownClusterName(**model);
      }
      nameSideFilesRemoved(familyFolder, sideFiles);
      break;
    }
    case IntentOperation::PublishTraining: {
      // Read from the cluster's document itself: opening the family would remove the staged
      // files as those of a training cut before its publication. A cluster gone since has no
      // baseline to keep whole, and its staged files just go.
      const std::wstring document = concatPath(familyFolder, L"cluster-" + intent.cluster + L".xml");
      const std::wstring modelMark =
          fileExists(document) ? DisconnectedXmlSerializer(document, false, false).loadTrainingPublication()
                               : std::wstring();
      const TrainingSettlement settled = settleTrainingPublication(familyFolder, intent.cluster, intent.to, modelMark);
      // Whether the cluster had a baseline before the cut training: only then is one promised.
      const bool hadBaseline =
          !settled.completed && fileExists(document) && DisconnectedXmlSerializer(document, false, false).hasLearningResults();
      clearIntent(record);
      FileSystemModelFamily family(modelFileToComplete(familyFolder + L".xml"));
      keepRepairsOf(family);
      const auto model = family.findClusterByName(intent.cluster);
      const std::wstring cluster = model != family.modelsEnd() ? L"'" + shownClusterName(**model) + L"'" : intent.cluster;
      const std::wstring cut = L"the training of the cluster " + cluster + L" of the model '" + intent.family +
                               L"' was cut while it was being published";
      if (settled.completed)
        return cut + (settled.files ? L"; its analysis schemas' new trained data have been put beside its new model"
                                    : L"; its new model and its analysis schemas' new trained data stand");
      const std::wstring kept = hadBaseline ? L"it keeps its previous baseline" : L"it has no baseline yet";
      return cut + L", before its new model was saved; " +
             (settled.files ? L"its analysis schemas' new trained data have been removed and " + kept : kept);
    }
    case IntentOperation::CreateReport: {
      std::wstring done = completeReportCreation(intent);
      clearIntent(record);
      return done;
    }
    case IntentOperation::DeleteCluster: {
      std::wstring done = completeClusterDeletion(intent);
      clearIntent(record);
      return done;
    }
    case IntentOperation::DeleteReport: {
      // Its passwords go with the unused ones below, once the descriptor naming them is gone.
      const std::wstring reportFolder = concatPath(familyFolder, intent.from);
      const std::wstring report = L"report '" + intent.from + L"' of the model '" + intent.family + L"'";
      const DeletionPlaces places = deletionPlacesOf(record.path(), intent);
      std::optional<std::wstring> kept;
      try {
        // As the deletion itself: a start opening the family meanwhile makes the descriptor no
        // folder (repairReportFolderPairs).
        const FolderLock working(familyFolder, FolderLock::Mode::Shared);
        // Cut before its folder moved out: with the descriptor there nothing changed yet.
        DeletionFolders out = places.current();
        if (places.beforeMove()) {
          if (fileExists(reportFolder + L".cln"))
            checkReportFolderRemovable(DeletionTarget(reportFolder, StoreFolder::Report));
          out = moveOutOfTree(reportFolder, places);
        }
        // Once the descriptor is gone a report of the name is a new one, and stays.
        if (!hasLeftTheTree(out)) {
          deleteFile(reportFolder + L".cln");
          syncFolder(familyFolder);
          markLeftTheTree(out);
        }
        kept = removeMovedOutFolder(out.moved, StoreFolder::Report);
      } catch (const std::exception& e) {
        throw unfinishedDeletion(L"report", L"the " + report, e,
                                 whatStays(reportFolder + L".cln", L"descriptor", reportFolder, places), places);
      }
      if (kept) throw std::runtime_error(toUtf8(keptAfterDeletionText(L"The " + report, *kept)));
      break;
    }
  }
  clearIntent(record);
  return describeIntent(intent, clusterName);
}

std::wstring FileSystemSimpleModelTree::completeReportCreation(const StoreIntent& intent) {
  const std::wstring familyFolder = concatPath(folder_, intent.family);
  const std::wstring reportFolder = concatPath(familyFolder, intent.from);
  const std::wstring creation = L"the creation of the report '" + intent.from + L"' of the model '" + intent.family + L"'";
  // Its descriptor saved, the report is whole: the next opening writes its clusters' markers.
  if (fileExists(reportFolder + L".cln")) return creation + L" was cut once the report was made; it stays";
  const EntryKind kind = entryKindNoFollow(reportFolder);
  // Cut before it made its folder, or its model deleted since: nothing of it is left.
  if (kind == EntryKind::Missing) return {};
  // The creation made an empty folder of exactly the recorded name, and only that goes: removing
  // an empty folder takes nothing of anybody's, in the models folder or in a model kept behind a
  // link elsewhere. Anything else stays (the family's opening names it, as a folder without a
  // descriptor).
  if (kind != EntryKind::Folder || !listEntries(reportFolder).empty()) return {};
  removeDirectory(reportFolder);
  syncFolder(familyFolder);
  return creation + L" was cut and has been undone";
}

std::wstring FileSystemSimpleModelTree::completeClusterDeletion(const StoreIntent& intent) {
  const std::wstring familyFolder = concatPath(folder_, intent.family);
  std::wstring cluster = intent.cluster;
  // The name the cluster shows under, while its descriptor is there to say it.
  try {
    const std::wstring descriptor = concatPath(familyFolder, L"cluster-" + intent.cluster + L".clu");
    if (fileExists(modelFileToComplete(familyFolder + L".xml")) && fileExists(descriptor)) {
      const FileSystemModelFamily family(familyFolder + L".xml", familyFolder);
      if (const auto model = family.findClusterByName(intent.cluster); model != family.modelsEnd())
        cluster = shownClusterName(**model);
    }
  } catch (const std::exception&) {
    // Named by its GUID.
  }
  const std::wstring deletion = L"the deletion of the cluster '" + cluster + L"' of the model '" + intent.family + L"'";
  // Only in a model folder this program made in the models folder: one behind a link is a folder
  // elsewhere, which the user shares, and a start removes nothing there. A model deleted since
  // took the cluster's files with it.
  const EntryKind familyKind = entryKindNoFollow(familyFolder);
  if (familyKind == EntryKind::Missing) return {};
  if (familyKind != EntryKind::Folder)
    return deletion + L" was cut; the files it lists in '" + familyFolder +
           L"' are kept, as the model's folder is a link to a folder elsewhere, where a start removes nothing";
  std::vector<std::wstring> kept;
  for (const std::wstring& name : intent.names) {
    // Exactly the recorded name, never a pattern; in a report folder the store made beside it.
    const std::size_t slash = name.find(L'/');
    if (slash != std::wstring::npos &&
        entryKindNoFollow(concatPath(familyFolder, name.substr(0, slash))) != EntryKind::Folder) {
      if (entryKindNoFollow(concatPath(familyFolder, name.substr(0, slash))) != EntryKind::Missing)
        kept.push_back(concatPath(familyFolder, name));
      continue;
    }
    const std::wstring path = concatPath(familyFolder, name);
    const EntryKind kind = entryKindNoFollow(path);
    if (kind == EntryKind::Missing) continue;
    if (kind != EntryKind::File) {
      kept.push_back(path);
      continue;
    }
    if (path.size() > 4 && path.compare(path.size() - 4, 4, L".mdb") == 0)
      removeResultsDatabase(path);  // as the deletion does: nobody publishes results there meanwhile
    else
      deleteFile(path);
    if (slash != std::wstring::npos) syncFolder(parentFolder(path));
  }
  syncFolder(familyFolder);
  std::wstring line = deletion + L" was cut and has been completed";
  for (std::size_t i = 0; i < kept.size(); ++i)
    line += (i ? L", '" : L"; kept, as no file of the deletion: '") + kept[i] + L"'";
  return line;
}

std::wstring FileSystemSimpleModelTree::givenUp(IntentRecord& record, const StoreIntent& intent,
                                               const std::wstring& familyFolder) {
  clearIntent(record);
  const bool deletion = intent.operation == IntentOperation::DeleteFamily;
  return std::wstring(deletion ? L"the deletion of the model '" + intent.family + L"'"
                               : L"the renaming of " + renamed(intent)) +
         L" was cut before it changed anything, and cannot be made: the model's folder '" + familyFolder +
         L"' is the mount point of another file system, which can be neither moved nor removed; it has been given "
         L"up, and the model stays as it was";
}

std::vector<std::wstring> FileSystemSimpleModelTree::namesInPendingIntents() const {
  return namesInIntents(false, false);
}

std::vector<std::wstring> FileSystemSimpleModelTree::familiesBeingChanged(bool onlyLive) const {
  return namesInIntents(true, onlyLive);
}

std::vector<std::wstring> FileSystemSimpleModelTree::namesInIntents(bool familyOperationsOnly, bool onlyLive) const {
  std::vector<std::wstring> names;
  for (const std::wstring& record : intentRecords(folder_)) {
    try {
      const StoreIntent intent = readIntent(record);
      if (familyOperationsOnly && intent.operation != IntentOperation::CreateFamily &&
          intent.operation != IntentOperation::RenameFamily && intent.operation != IntentOperation::DeleteFamily)
        continue;
      // A record that can be locked is no live process's (or was just cleared); but a deletion
      // that a start could not finish once it moved the family's folder out has taken the family
      // apart, and the family stays hidden until it is finished (or has left the tree, when a
      // family of the name is new).
      if (onlyLive && !(intent.operation == IntentOperation::DeleteFamily &&
                        deletionPlacesOf(record, intent).takenApart()) &&
          lockIfNotLive(record))
        continue;
      names.push_back(intent.family);
      if (intent.operation == IntentOperation::RenameFamily) names.push_back(intent.to);
    } catch (const std::exception&) {
      // Gone since it was listed, damaged or unreadable: it names nothing.
    }
  }
  return names;
}

std::wstring FileSystemSimpleModelTree::undoCreation(const std::wstring& name, IntentRecord& record) noexcept {
  try {
    const std::wstring familyFolder = concatPath(folder_, name);
    forgetFamilyPasswords(familyFolder);
    deleteFile(familyFolder + L".xml");
    syncFolder(folder_);
    removeFamilyFolder(familyFolder);
    clearIntent(record);
    return {};
  } catch (const std::exception& e) {
    debugLogText(L"Model tree: a cut creation of '" + name + L"' stays until the next start: " +
                 fromUtf8(e.what()));
    return fromUtf8(e.what());
  }
}

void FileSystemSimpleModelTree::forgetFamilyPasswords(const std::wstring& familyFolder) noexcept {
  try {
    if (!fileExists(getCredentialsFilePath())) return;
    const std::wstring owner = credentialOwner(familyFolder);
    CredentialFile credentials(true);
    for (const std::wstring& key : credentials.keysOf(owner)) credentials.remove(key, owner);
    credentials.save();
  } catch (const std::exception& e) {
    debugLogText(L"Passwords of a deleted model stay in the credentials file until the next start: " +
                 fromUtf8(e.what()));
  }
}

void FileSystemSimpleModelTree::rebindFamilyPasswords(const std::wstring& oldFolder, const std::wstring& newFolder) {
  if (!fileExists(getCredentialsFilePath())) return;
  CredentialFile credentials(true);
  credentials.rebind(credentialOwner(oldFolder), credentialOwner(newFolder));
  credentials.save();
}

void FileSystemSimpleModelTree::dropUnusedCredentials() {
  if (!fileExists(getCredentialsFilePath())) return;
  std::size_t dropped = 0;
  // Families with an operation still going (or one that could not be completed): their
  // passwords are left to it.
  const std::vector<std::wstring> busy = namesInPendingIntents();
  try {
    // Entries of families of this folder that are gone (a delete cut before it could remove them).
    const std::wstring here = credentialOwnersFolder(folder_);
    CredentialFile credentials(true);
    // A family another process is renaming has no file under one of its names for a moment.
    for (const std::wstring& owner : credentials.owners()) {
      if (parentFolder(owner) != here || fileExists(owner + L".xml")) continue;
      if (std::find(busy.begin(), busy.end(), fileName(owner)) != busy.end()) continue;
      for (const std::wstring& key : credentials.keysOf(owner)) dropped += credentials.remove(key, owner) ? 1 : 0;
    }
    credentials.save();
  } catch (const std::exception& e) {
    problems_.push_back(getCredentialsFilePath() + L": " + fromUtf8(e.what()));
  }
  for (auto& [name, family] : families_) {
    if (std::find(busy.begin(), busy.end(), name) != busy.end()) continue;
    try {
      dropped += static_cast<XmlFamilyConfig&>(family->configuration()).forgetUnusedPasswords();
    } catch (const std::exception&) {
      // A document that does not read may still name some: they stay until it reads.
    }
  }
  if (dropped)
    repairs_.push_back(L"removed " + std::to_wstring(dropped) +
                       L" password(s) that no data source uses any more from the credentials file");
}

}  // namespace orvane
