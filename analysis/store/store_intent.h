// Intent records: how an operation of the model tree that changes several files and folders
// (creating, renaming or deleting a family; creating, renaming or deleting a report; deleting a
// cluster; cleaning a family's or one cluster's training; publishing a cluster's training with
// its schemas' data) survives a crash.
//
// Before its first change the operation writes a record beside the family, in the folder that
// holds the family files: ".<family>.<GUID>.intent", one per operation (two trainings of one
// family, in two processes, each have their own), saved atomically and flushed with its folder.
// The process doing the operation holds the record locked (live_work_lock.h) from before it
// has its name until it is removed, after the last change. A record found when the tree opens
// is a cut operation's only when it can be locked at once: the tree completes it or rolls it
// back (file_system_model_tree.h) before it reads any family, and leaves every record that is
// still held to the live process holding it. Records named ".<family>.intent" (one per
// family) are read too.
//
// The record is a small INI text (section "Intent": operation, family, from, to, cluster, and for
// a deletion of a folder that is a symbolic link, linked-folder: the "<device>:<inode>" of the
// folder it led to, never a path; for a deletion of a cluster, name.1, name.2, ...: the exact
// names of the files it removes, each in the family's folder or "<report folder>/<file>").
// Read back it is outside input: names that checkStoreName refuses, unknown operations and a
// linked folder of another form are refused. A repair takes the names it lists as they stand:
// never as a pattern, never in another letter case.
//
// Failures: a failed write throws std::system_error "Cannot save '<path>': ..."; a damaged
// record throws ParseError (parse_error.h) saying what is wrong with it, a record that cannot
// be read std::system_error. An IntentRecord belongs to one thread.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/win32/folder_identity.h"
#include "platform/win32/live_work_lock.h"

namespace orvane {

enum class IntentOperation {
  CreateFamily,
  RenameFamily,
  DeleteFamily,
  RenameReport,
  DeleteReport,
  CleanModel,
  PublishTraining,  // a cluster's training and its schemas' data (cluster_training_publication.h)
  CreateReport,     // from: the report, whose folder is made before its descriptor
  DeleteCluster,    // cluster: its GUID; names: the files it removes
};

struct StoreIntent {
  IntentOperation operation = IntentOperation::CreateFamily;
  std::wstring family;  // the family's name when the operation started
  std::wstring from;    // the report's name, for report operations
  std::wstring to;      // the new name, for renames; the publication's mark, for a publication
  std::wstring cluster;  // the cluster's GUID when a clean is of one cluster, or of a publication
  // What an earlier version recorded for a deletion whose folder was a symbolic link (the folder
  // it led to); still read so its records complete, but no deletion follows a link any more.
  std::optional<FolderIdentity> linkedFolder;
  // For a deletion of a cluster: the names of the files it removes, relative to the family's
  // folder ("<file>" or "<report folder>/<file>"), in the order it removes them.
  std::vector<std::wstring> names = {};
};

// A record on disk and the lock that says whose it is: the operation writing it, or the start
// settling what a cut operation left. Moving it moves the lock.
class IntentRecord {
 public:
  IntentRecord() = default;
  IntentRecord(std::wstring path, HeldFile lock) : path_(std::move(path)), lock_(std::move(lock)) {}

  const std::wstring& path() const noexcept { return path_; }
  // False once cleared (or for a default one).
  bool active() const noexcept { return !path_.empty(); }

 private:
  friend void clearIntent(IntentRecord& record);
  std::wstring path_;
  HeldFile lock_;
};

// Writes the record durably (the file and its folder flushed), as a new record of its own.
IntentRecord writeIntent(const std::wstring& folder, const StoreIntent& intent);
// Removes the record and flushes its folder, then lets its lock go; an inactive record is
// left as it is.
void clearIntent(IntentRecord& record);
// True for the name of an intent record: ".<family>.<GUID>.intent" or ".<family>.intent".
bool isIntentRecordName(const std::wstring& name);
// Paths of every intent record in folder, sorted.
std::vector<std::wstring> intentRecords(const std::wstring& folder);
// The record at path held for settling, when no live operation holds it; nothing otherwise
// (or when it is gone).
std::optional<IntentRecord> takeCutIntent(const std::wstring& path);
// True when folder holds a record of family, live or cut.
bool hasIntentRecord(const std::wstring& folder, const std::wstring& family);
// True when folder holds a record, live or cut, of the deletion of family or of its report of
// that name, until the deletion has left the tree (deletion_folder.h); records that do not read
// name nothing.
bool isDeletionRecorded(const std::wstring& folder, const std::wstring& family, const std::wstring& report);
// The sentence refusing an operation (what it would do, e.g. "deleted") on the model family, or
// on its report of that name when report is not empty, while a record in folder names a rename
// of it (by either name) that is still going on or that a crash cut and no start has completed:
// the folder and the file of such a rename may be apart, and only its completion puts them
// together. "" when none does; records that do not read name nothing.
std::wstring renameInTheWay(const std::wstring& folder, const std::wstring& family, const std::wstring& report,
                            const std::wstring& what);
// Refuses a deletion of the model family, or of its report of that name when report is not empty,
// while renameInTheWay names a rename of it: throws std::runtime_error with its sentence and
// "; nothing was deleted".
void refuseDeletionDuringRename(const std::wstring& folder, const std::wstring& family, const std::wstring& report);
// What the intent records of family in folder (live or cut) name of it: the reports of its
// report operations (a rename's both names), each with its record's path, and the records that
// do not read (damaged, or of an operation this version does not know), which may name any of
// its files and folders (a folder that cannot be listed counts as one such record). A record
// gone since the folder was listed names nothing.
// Also the renames among them (each with both names), and the reports whose recorded deletion
// has moved their folder out of the tree but not yet their descriptor: those show no more.
struct RecordedReportRename {
  std::wstring from, to, record;
};
struct FamilyIntents {
  std::vector<std::pair<std::wstring, std::wstring>> reports;  // report name, record path
  std::vector<std::wstring> unreadable;                         // record paths (or the folder)
  std::vector<RecordedReportRename> renames;
  std::vector<std::wstring> deletedReports;

  // True when report is among deletedReports.
  bool isDeleted(const std::wstring& report) const;
};
FamilyIntents intentsOfFamily(const std::wstring& folder, const std::wstring& family);
// The record at path; a damaged or hostile record throws ParseError.
StoreIntent readIntent(const std::wstring& path);
// One line for the list of repairs: what the operation was. clusterName names the cluster of a
// clean of one cluster when it was found; its GUID does otherwise.
std::wstring describeIntent(const StoreIntent& intent, const std::wstring& clusterName = L"");

}  // namespace orvane
