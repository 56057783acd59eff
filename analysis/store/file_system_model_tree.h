// FileSystemSimpleModelTree: the model families of one model type, kept in one folder of the
// models folder: per family <name>.xml and the folder <name>/ (file_system_model_family.h).
// Every "*.xml" file directly in the folder is a family file.
//
// A family created from a model type's file gets a copy of it and its own copies of the port
// lists "existingLaddrIP.csv", "knownSevicePorts.csv" and "publicSevicePorts.csv" from the
// built-in model types folder, and its first analysis schema is pointed at those copies.
//
// Names are checked (store_names.h) and must be free in memory and on disk, ignoring case.
// A rename moves the folder, then the file, never over an existing target, and puts the folder
// back when the file cannot follow; only then does the family in memory change.
//
// Opening never stops at one bad item: a family whose file or folder cannot be read is kept
// aside as damaged (damagedFamilies(), untouched on disk until the user deletes it), a family
// file whose name the store cannot use and a family folder without its family file are
// skipped, and each is described in problems().
//
// Creating, renaming and deleting a family change several files and folders; each writes an
// intent record first (a creation removes it only once its initialisation is written) (store_intent.h) and flushes what it changes. Opening the tree finishes
// what a crash cut before it reads any family: a creation is undone, a rename or deletion (of a
// family or a report, of a cluster by the exact names its record lists) and a clean of training
// are completed, a report's creation is undone by the one name its record holds (a rename whose
// new name is taken
// goes back; one a folder this process may not write stops keeps its record, named in problems()
// with where its folder and file are, and its family shows what that folder holds, as it stands),
// and passwords
// of the credentials file that no document of their family names any more are removed.
// repairs() lists what was done. What another live process is doing is none of this: a save's
// temporary file or an intent record it holds (live_work_lock.h) is left alone and not listed,
// and a family it is creating, renaming or deleting is not opened (nor named in problems()).
//
// A delete removes only what the program put into the family's folder; a file of the user's
// there refuses the delete before anything changes (store_folder_removal.h). A family folder
// that is a symbolic link (a model kept on another disk) is deleted with the folder it leads to,
// and one that is a mount point refuses the delete (deletion_folder.h); no other link is
// followed. A family or report whose cut rename no start has completed refuses Delete, naming
// the rename; a family holding the unfinished deletion of one of its reports refuses Rename. A
// cut deletion that a start cannot finish keeps its family or report from showing, and
// problems() says what stays where.
//
// Failures: std::runtime_error with the system's text; the XML layer's errors. One thread at a
// time.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "analysis/store/file_system_model_family.h"
#include "analysis/store/store_intent.h"

namespace orvane {

class DeletionTarget;

class FileSystemSimpleModelTree final : public SimpleModelTree {
 public:
  // Whether opening repairs what cut operations left (see above). A process repairs once, when
  // it starts; later opens of the same folder by it need not.
  enum class Repair { AtOpen, None };

  // Opens folder (created with its parents when missing) with all its families, in name order.
  explicit FileSystemSimpleModelTree(std::wstring folder, Repair repair = Repair::AtOpen);

  using SimpleModelTree::createModel;
  using SimpleModelTree::createModelFromFile;
  // An empty family: its folder and a new model document, then initialize's writes.
  FamilyIterator createModel(const std::wstring& name, const FamilyInitializer& initialize) override;
  // A family whose file is a copy of sourceFile, with the port lists (see above), then
  // initialize's writes.
  FamilyIterator createModelFromFile(const std::wstring& name, const std::wstring& sourceFile,
                                     const FamilyInitializer& initialize) override;
  // Moves the family's folder out of the tree (deletion_folder.h), then deletes its family file,
  // its passwords and the moved folder with everything in it; a folder holding a file the
  // program did not make, a folder that is a mount point and an unfinished rename of the family
  // throw, naming it, and nothing changes. A file a process still holds open may keep the moved
  // folder on disk until a start after it let go.
  void deleteModel(FamilyIterator position) override;
  // checkRename's verdict, then the folder and the family file move (kNotMoved, naming both
  // names, when they cannot: nothing changes) and the family's port lists follow it.
  RenameResult renameModel(FamilyIterator position, const std::wstring& newName) override;
  bool isNameFree(const std::wstring& name) const override;
  // What the last deleteModel left as it was: the folder a link at the model's folder led to,
  // when the deletion did not follow it (deletion_target.h); "" otherwise.
  std::wstring lastDeletionNote() const override { return lastDeletionNote_; }

  std::vector<DamagedFamily> damagedFamilies() const override { return damaged_; }
  // Deletes the family's folder and file as deleteModel does (a file of the user's left in the
  // folder throws, and the family stays), with the passwords stored for it.
  bool deleteDamagedModel(const std::wstring& name) override;
  // What opening found, in this order: the folder's own items, then the skipped files of the
  // families that opened. Lines of damaged families stay after they are deleted.
  std::vector<std::wstring> problems() const override;
  // The folder opened again (see the constructor).
  std::shared_ptr<SimpleModelTree> reopened() const override;

  const std::wstring& folder() const noexcept { return folder_; }
  // What opening repaired after a crash, one readable line each (operations completed or
  // undone, report folders, unused passwords removed).
  std::vector<std::wstring> repairs() const override { return repairs_; }

  // The port-list file names, in the order they are copied.
  static const std::vector<std::wstring>& portListFiles();
  // The largest value list read, imported or copied: a list of every port, or of half a million
  // addresses, stays below.
  static constexpr std::uint64_t kLargestListFileBytes = std::uint64_t{8} << 20;

 private:
  void openFamily(const std::wstring& fileName);
  FamilyIterator insertFamily(const std::wstring& name);
  // The folder that holds the data of the family of that name (its own or the other name's)
  // when a cut rename of it could not be completed; nothing otherwise.
  std::optional<std::wstring> dataFolderOfUnfinishedRename(const std::wstring& name) const;
  // sourceFile: the model type's file to copy, or null for an empty family.
  FamilyIterator createFamily(const std::wstring& name, const std::wstring* sourceFile,
                              const FamilyInitializer& initialize);
  void copyPortLists(FileSystemModelFamily& family);
  void repointPortLists(FileSystemModelFamily& family, const std::wstring& oldFolder);
  void checkNewName(const std::wstring& name) const;
  // The folder that a deletion of a report, recorded and unfinished, moved out of the tree beside
  // the report, in familyFolder (its model kept on another disk); nothing when there is none.
  std::optional<std::wstring> reportDeletionFolderIn(const std::wstring& familyFolder) const;
  // Deletes a family's file and folder under an intent record (deletion_folder.h).
  void deleteFamilyFiles(const std::wstring& name);
  // The steps of a deletion after its folder moved out of the tree (deletion_folder.h), shared by
  // the operation and its completion at start: the record is cleared when all went, else the
  // path of the file a process holds open and keeps the moved folder on disk with. taken: what
  // the operation took at the folder's place (store_folder_removal.h).
  std::optional<std::wstring> finishDeletion(const StoreIntent& intent, IntentRecord& record,
                                             const DeletionTarget* taken = nullptr);
  // Clears the records of cut work inside a family's folder (its reports' renames and deletions,
  // its cleans and publications) once a deletion has taken that folder out of the tree, before
  // the family's name is free again.
  void dropCutRecordsOfWorkInside(const std::wstring& family);
  void finishRename(FileSystemModelFamily& family, const std::wstring& oldFolder);

  // Start-time repairs (file_system_model_tree_repair.cpp).
  void completeCutOperations();
  // Completes or undoes the cut operation of the held record and clears it; the line for the
  // list of repairs.
  std::wstring completeIntent(IntentRecord& record, const StoreIntent& intent);
  // Gives up a cut deletion or rename of the family whose folder, a mount point, it never moved
  // and cannot move (as the operation itself was refused): the record goes; the repair's line.
  std::wstring givenUp(IntentRecord& record, const StoreIntent& intent, const std::wstring& familyFolder);
  // Undoes a cut creation of a report from its record: the empty folder of exactly the recorded
  // name goes; anything else stays (the family's opening names it). The repair's line, "" when
  // nothing was done.
  std::wstring completeReportCreation(const StoreIntent& intent);
  // Completes a cut deletion of a cluster from its record: the files of exactly the names it
  // lists go, in a model folder this program made in the models folder; anything else stays and
  // is said. The repair's line.
  std::wstring completeClusterDeletion(const StoreIntent& intent);
  // Adds to the list of repairs what opening the family repaired, when a completion opened it.
  void keepRepairsOf(const FileSystemModelFamily& family);
  // Names in the list of repairs the side files of documents in folder (before: their names then)
  // that a completion's saves removed.
  void nameSideFilesRemoved(const std::wstring& folder, const std::vector<std::wstring>& before);
  // Removes what a creation made and its intent record; failures are logged and returned (the
  // record then stays active), never thrown; "" when it is undone.
  std::wstring undoCreation(const std::wstring& name, IntentRecord& record) noexcept;
  void dropUnusedCredentials();
  // Family names of the intent records in the folder (both names of a rename).
  std::vector<std::wstring> namesInPendingIntents() const;
  // Names of the families that operations of a live process create, rename or delete, and of
  // those whose deletion a start could not finish (every such operation's, live or cut, with
  // onlyLive false).
  std::vector<std::wstring> familiesBeingChanged(bool onlyLive) const;
  // The two above: families (and a rename's new name) of every record, or only of family
  // operations, or only of live records.
  std::vector<std::wstring> namesInIntents(bool familyOperationsOnly, bool onlyLive) const;
  // Failures are logged: the next start removes passwords of a family that is gone.
  static void forgetFamilyPasswords(const std::wstring& familyFolder) noexcept;
  static void rebindFamilyPasswords(const std::wstring& oldFolder, const std::wstring& newFolder);

  std::wstring folder_;
  Repair repair_;
  std::vector<std::wstring> problems_;
  std::vector<std::wstring> repairs_;
  std::vector<DamagedFamily> damaged_;
  std::wstring lastDeletionNote_;
  // The cut renames of families this start could not complete: old and new name.
  std::vector<std::pair<std::wstring, std::wstring>> unfinishedRenames_;
};

}  // namespace orvane
