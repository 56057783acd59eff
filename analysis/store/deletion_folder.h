// Where a deletion of a model or a report puts the folder it deletes, so that the user sees the
// deletion whole or not at all on every file system, whoever holds a file of it, and however an
// administrator laid the models folder out.
//
// Once its intent record is written (store_intent.h), Delete model and Delete Report move the
// folder in one rename out of the tree, to the record's name with "deleting" for "intent": beside
// the record in the type folder. A report folder on another file system than the type folder
// (its model's folder a symbolic link to another disk, or a mount point) cannot go there in one
// rename; it goes beside itself instead, under the same name in its model's folder, where a start
// finds it through the record's model and takes it for no report. A model folder that is a mount
// point cannot be moved at all: its deletion is refused, saying so.
//
// Only then do they remove the model file or the report's descriptor, and the folder takes the
// name with "deleted": from then on a model or report of that name is a new one, which a start
// finishing the deletion leaves alone. Last the moved folder is emptied and removed. A symbolic
// link at the folder's place moves and goes as the link, and nothing behind it is touched
// (deletion_target.h). A file that a process still holds open
// (of any user, in any mount namespace, or a mapping without a descriptor) may keep that folder
// on a file system that keeps removed open files under a name of its own (FUSE, NFS): the record
// then stays, and a start after the holder let go finishes the removal. Until then the record's
// completion names what stays.
//
// Stateless; thread-safe.
#pragma once

#include <optional>
#include <string>

#include "platform/win32/folder_identity.h"

namespace orvane {

struct StoreIntent;

// The folder out of the tree of the deletion recorded at a record's path: its name while the
// model file or the report's descriptor may still be in the tree (moving), and once it is not
// (moved).
struct DeletionFolders {
  std::wstring moving;
  std::wstring moved;
};
// Beside the record, in the type folder.
DeletionFolders deletionFoldersOf(const std::wstring& recordPath);

// The places a recorded deletion may have put its folder in: beside the record and, for a
// report, beside the report folder in its model's folder.
struct DeletionPlaces {
  DeletionFolders besideRecord;
  std::optional<DeletionFolders> besideFolder;

  // The place that holds the folder, or besideRecord when none does.
  const DeletionFolders& current() const;
  // True until the deletion's folder has moved out of the tree (no name of either place is there).
  bool beforeMove() const;
  // True once the model file or the descriptor is out of the tree too: only a moved name is there.
  bool leftTheTree() const;
  // True between the two: the folder is out of the tree, the model file or descriptor not yet
  // (the moving name is there).
  bool takenApart() const;
};
DeletionPlaces deletionPlacesOf(const std::wstring& recordPath, const StoreIntent& intent);

// The intent record (in recordsFolder, the type folder) that a folder of those shapes named
// name belongs to; "" when name is no such folder's. Deletion folders lie in the type folder and,
// for reports on another file system, in a model's folder.
std::wstring intentRecordOfDeletionFolder(const std::wstring& recordsFolder, const std::wstring& name);
// The model whose deletion, or whose report's, a folder named so belongs to (by the record's
// name); "" when name is no deletion folder's.
std::wstring modelOfDeletionFolder(const std::wstring& name);
// True until the deletion's folder has moved out of the tree (neither name is there).
bool isBeforeMove(const DeletionFolders& folders);
// True once the model file or the descriptor is out of the tree too: only the moved name is there.
bool hasLeftTheTree(const DeletionFolders& folders);

// Moves folder (or whatever entry is there; nothing when nothing is) to the moving name of the
// first place that takes it in one rename, beside the record, else beside the folder, and
// flushes both folders; the place it went to. A move that cannot be made throws "The folder
// '<folder>' cannot be moved out of the models folder's tree to be deleted: <system text>;
// nothing was deleted", or, for a mount point, "The folder '<folder>' is the mount point of
// another file system, which a deletion can neither move out of the models folder's tree nor
// remove; nothing was deleted".
DeletionFolders moveOutOfTree(const std::wstring& folder, const DeletionPlaces& places);
// Gives the moving folder (when it is there) its moved name, once the model file or the
// descriptor has gone from the tree, and flushes.
void markLeftTheTree(const DeletionFolders& folders);

// The sentence for a deleted model or report (what, e.g. "The report 'R' of the model 'M'")
// whose moved folder a process keeps on disk by the file kept (its path).
std::wstring keptAfterDeletionText(const std::wstring& what, const std::wstring& kept);

}  // namespace orvane
