// What the store makes in each of its folders, told by name: what a start's repair may take for
// the leftover of a crash, and what a deletion removes as the store's own.
//
//   type folder     family files "<model>.xml" and intent records (store_intent.h)
//   family folder   cluster files "cluster-*", trained data "*.xmldata" and "*.xmldata.*", report
//                   descriptors "*.cln" and the port lists
//   report folder   "cluster-*": markers, results databases, their journals, unfinished results
//
// Their work files are the temporaries of their saves (".<file>.XXXXXX", atomic_save.h) and the
// owner locks of those (live_work_lock.h). A temporary is told by the six letters and digits a
// save draws: every name of the store that a user's name becomes ("<model>.xml", "<report>.cln",
// folders) ends in an extension, so no model, report or list of a user is ever taken for work,
// whatever it is called. File systems keep entries of their own beside the store's: FUSE a file
// removed while it is open (".fuse_hidden<hex>"), NFS the same (".nfs<hex>"), until it is closed.
//
// Stateless; thread-safe.
#pragma once

#include <string>
#include <vector>

namespace orvane {

enum class StoreFolder { Type, Family, Report };

// True for a file the store makes in a folder of that kind (not a work file).
bool isStoreFile(StoreFolder folder, const std::wstring& name);
// True for a temporary of a save of a store file there, or for the owner lock of one.
bool isCutSaveWork(StoreFolder folder, const std::wstring& name);
// True for an entry a FUSE or NFS file system keeps of a removed file while it is open.
bool isFileSystemsOwnEntry(const std::wstring& name);

// What a repair did in one folder: lines for the list of repairs, and "<path>: <why>" lines for
// the Problems panel, of what it could not do.
struct FolderRepair {
  std::vector<std::wstring> repairs;
  std::vector<std::wstring> problems;
};

// Appends what repair says to the lines of repairs and problems of its caller.
void addLines(FolderRepair repair, std::vector<std::wstring>& repairs, std::vector<std::wstring>& problems);

// Removes what saves of store files cut by a crash left in folder, under the rule of
// live_work_lock.h (a save still going, of any process, stays, and is not mentioned). A folder
// that cannot be read, or a leftover that cannot be removed, is a problem (a folder gone
// meanwhile is none); the rest still goes.
FolderRepair removeCutSavesIn(const std::wstring& folder, StoreFolder kind);

}  // namespace orvane
