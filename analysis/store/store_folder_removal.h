// Removing a family folder or a report folder with everything the program put there, and only
// that: a delete first looks at every entry, and a file a user put there is named in the
// refusal while nothing is removed.
//
// The program's own entries are those store_work_files.h names for a family folder and a report
// folder (the store's files, the work files of their saves), and report folders. A link inside
// a folder counts as a user's entry and is never followed; a link at the folder's own place (a
// model or report an administrator keeps elsewhere) goes itself, and nothing behind it
// (deletion_target.h). A removal takes the folder once, without following a link at its place,
// and looks at and removes what is in that very folder (held_folder.h): a link re-pointed or a
// folder put at its path meanwhile cannot make it remove another folder. An entry the file
// system keeps of a removed file while it is open (FUSE, NFS) is no user's: it goes with the folder, unless a process of this machine is seen to hold
// it, which refuses the removal ("A process still uses a file of the folder ...") before anything
// is removed. An entry gone between the listing and its check is nobody's.
//
// The unfinished results of a classification still going in a report folder (claimed by its
// run, unfinished_results.h) refuse the removal, and the checks below, before anything is
// removed; a removal holds the unfinished results it removes. The checks look for runs with the
// report folder's lock exclusive, so that a deletion that checks again once its record is
// written finds every run that will ever write there (unfinished_results.h).
//
// Changes are flushed to disk (the folders above the removed entries). Failures throw
// std::runtime_error naming the entry. One thread at a time.
#pragma once

#include <optional>
#include <string>

#include "analysis/store/deletion_target.h"
#include "analysis/store/store_work_files.h"

namespace orvane {

// How an entry is told to be the model's: by the names the program gives its files, or, in a
// model's folder a link leads to (another disk, where the user may keep files of any name), only
// when it is what the model's documents are as well: a cluster's file names a GUID as the program
// writes them, and a report's descriptor reads as one. A deletion of a report there checks so.
enum class Naming { ByName, ByDocument };
// The path of the first entry below familyFolder that the program does not make; nothing when
// there is none or the folder is missing.
std::optional<std::wstring> findForeignEntry(const std::wstring& familyFolder, Naming naming = Naming::ByName);
// The checks of a deletion of the family folder at target's place, before anything changes,
// looking into the folder target took; a link there has nothing behind it checked. Throws "The
// folder '<folder>' holds '<entry>', which this program did not make; nothing was deleted" when
// findForeignEntry finds one, "A process still uses a file of the folder ..." for a file the
// file system keeps open there (see above), "A classification is writing its results to
// '<path>' now; nothing was deleted" while a run goes on in one of its report folders, and what
// DeletionTarget::checkRemovable refuses (what this process cannot remove, a mount point, an
// immutable entry).
void checkFolderRemovable(const DeletionTarget& target);
// The same checks for one report folder.
void checkReportFolderRemovable(const DeletionTarget& target);
// The checks of checkFolderRemovable for a plain folder, then removes it; a link there goes
// itself; a missing folder is no error.
void removeFamilyFolder(const std::wstring& familyFolder);
// Removes a family's (kind Family) or a report's (Report) folder that its deletion moved out of
// the tree (deletion_folder.h), with every entry the program makes there, and flushes the folder
// above it: the path of an entry the file system keeps of a removed file that a process still
// holds open, when the folder stays for it; nothing when the folder went (or was not there).
// A file of a user's there throws "The folder '<folder>' holds '<entry>', which this program did
// not make; it stays" before anything is removed. A symbolic link there goes itself, and nothing
// behind it. taken: for the deletion that moved it, what it took at the folder's place; the
// entry there is removed only when it is that one, and a folder through what was taken.
std::optional<std::wstring> removeMovedOutFolder(const std::wstring& folder, StoreFolder kind,
                                                 const DeletionTarget* taken = nullptr);

}  // namespace orvane
