// Where a deletion of a model or a report puts the folder it deletes, so that the user sees the
// deletion whole or not at all on every file system, whoever holds a file of it.
//
// Once its intent record is written (store_intent.h), Delete model and Delete Report move the
// folder in one rename out of the tree, beside the record in the type folder (so on the same
// file system), to the record's name with "deleting" for "intent". Only then do they remove
// the model file or the report's descriptor, and the folder takes the name with "deleted": from
// then on a model or report of that name is a new one, which a start finishing the deletion
// leaves alone. Last the moved folder is emptied and removed. A file that a process still holds
// open (of any user, in any mount namespace, or a mapping without a descriptor) may keep that
// folder on a file system that keeps removed open files under a name of its own (FUSE, NFS):
// the record then stays, and a start after the holder let go finishes the removal. Until then
// the record's completion names what stays.
//
// Stateless; thread-safe.
#pragma once

#include <string>

namespace orvane {

// The folder out of the tree of the deletion recorded at a record's path: its name while the
// model file or the report's descriptor may still be in the tree (moving), and once it is not
// (moved).
struct DeletionFolders {
  std::wstring moving;
  std::wstring moved;
};
DeletionFolders deletionFoldersOf(const std::wstring& recordPath);
// The intent record a folder of those shapes belongs to ("" when name is no such folder's).
std::wstring intentRecordOfDeletionFolder(const std::wstring& folder, const std::wstring& name);
// True until the deletion's folder has moved out of the tree (neither name is there).
bool isBeforeMove(const DeletionFolders& folders);
// True once the model file or the descriptor is out of the tree too: only the moved name is there.
bool hasLeftTheTree(const DeletionFolders& folders);

// Moves folder (or whatever entry is there; nothing when nothing is) to folders.moving in one
// rename and flushes both folders. A move that cannot be made throws "The folder '<folder>'
// cannot be moved out of the models folder's tree to be deleted: <system text>; nothing was
// deleted".
void moveOutOfTree(const std::wstring& folder, const DeletionFolders& folders);
// Gives the moving folder (when it is there) its moved name, once the model file or the
// descriptor has gone from the tree, and flushes.
void markLeftTheTree(const DeletionFolders& folders);

// The sentence for a deleted model or report (what, e.g. "The report 'R' of the model 'M'")
// whose moved folder a process keeps on disk by the file kept (its path).
std::wstring keptAfterDeletionText(const std::wstring& what, const std::wstring& kept);

}  // namespace orvane
