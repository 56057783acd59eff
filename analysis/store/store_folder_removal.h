// Removing a family folder or a report folder with everything the program put there, and only
// that: a delete first looks at every entry, and a file a user put there is named in the
// refusal while nothing is removed.
//
// The program's own entries are, in a family folder: cluster files ("cluster-*": descriptors,
// model documents and their side files), trained data ("*.xmldata" and their side files),
// report descriptors ("*.cln"), the port lists, the temporary files of interrupted atomic saves
// (".<name>.XXXXXX") and report folders; in a report folder: "cluster-*" (markers, results
// databases and their journals) and temporary files. Symbolic links are never followed: a
// link at the folder's own place is removed itself, a link inside counts as a user's entry.
//
// The unfinished results of a classification still going in a report folder (claimed by its
// run, unfinished_results.h) refuse the removal, and the checks below, before anything is
// removed; a removal holds the unfinished results it removes. The checks look for runs with the
// report folder's lock exclusive, so that a deletion that checks again once its record is
// written finds every run that will ever write there (unfinished_results.h). The owner locks
// of temporary files (platform/win32/live_work_lock.h) are the program's own entries too.
//
// Changes are flushed to disk (the folders above the removed entries). Failures throw
// std::runtime_error naming the entry. One thread at a time.
#pragma once

#include <optional>
#include <string>

namespace orvane {

// True for the name of an atomic save's temporary file: "." + the target's name + "." + six
// characters (platform/win32/atomic_save.h).
bool isTemporaryOfSave(const std::wstring& name);

// The path of the first entry below familyFolder that the program does not make; nothing when
// there is none or the folder is missing.
std::optional<std::wstring> findForeignEntry(const std::wstring& familyFolder);
// Throws "The folder '<folder>' holds '<entry>', which this program did not make; nothing was
// deleted" when findForeignEntry finds one, and "A classification is writing its results to
// '<path>' now; nothing was deleted" while a run goes on in one of its report folders.
void checkFolderRemovable(const std::wstring& familyFolder);
// The same check for one report folder.
void checkReportFolderRemovable(const std::wstring& reportFolder);
// checkFolderRemovable, then removes the folder; a missing folder is no error.
void removeFamilyFolder(const std::wstring& familyFolder);
// The same for one report folder (its entries are checked as a report folder's).
void removeReportFolder(const std::wstring& reportFolder);

}  // namespace orvane
