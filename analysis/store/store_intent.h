// Intent records: how an operation of the model tree that changes several files and folders
// (creating, renaming or deleting a family; renaming or deleting a report; cleaning a family's
// or one cluster's training; publishing a cluster's training with its schemas' data) survives a
// crash.
//
// Before its first change the operation writes a record beside the family, in the folder that
// holds the family files: ".<family>.intent", saved atomically and flushed with its folder.
// After its last change it removes the record. A record found when the tree opens means the
// operation was cut; the tree completes it or rolls it back (file_system_model_tree.h) before
// it reads any family. One record per family at a time (the store has one user at a time).
//
// The record is a small INI text (section "Intent": operation, family, from, to, cluster). Read back it
// is outside input: names that checkStoreName refuses and unknown operations are refused.
//
// Failures: a failed write throws std::system_error "Cannot save '<path>': ..."; a damaged
// record throws ParseError (parse_error.h) saying what is wrong with it, a record that cannot
// be read std::system_error. One thread at a time.
#pragma once

#include <string>
#include <vector>

namespace orvane {

enum class IntentOperation {
  CreateFamily,
  RenameFamily,
  DeleteFamily,
  RenameReport,
  DeleteReport,
  CleanModel,
  PublishTraining,  // a cluster's training and its schemas' data (cluster_training_publication.h)
};

struct StoreIntent {
  IntentOperation operation = IntentOperation::CreateFamily;
  std::wstring family;  // the family's name when the operation started
  std::wstring from;    // the report's name, for report operations
  std::wstring to;      // the new name, for renames; the publication's mark, for a publication
  std::wstring cluster;  // the cluster's GUID when a clean is of one cluster, or of a publication
};

// <folder>/.<family>.intent
std::wstring intentPath(const std::wstring& folder, const std::wstring& family);
// Writes the record durably (the file and its folder flushed).
void writeIntent(const std::wstring& folder, const StoreIntent& intent);
// Removes the family's record, if any, and flushes the folder.
void clearIntent(const std::wstring& folder, const std::wstring& family);
// Paths of every intent record in folder, sorted.
std::vector<std::wstring> intentRecords(const std::wstring& folder);
// The record at path; a damaged or hostile record throws ParseError.
StoreIntent readIntent(const std::wstring& path);
// One line for the list of repairs: what the operation was. clusterName names the cluster of a
// clean of one cluster when it was found; its GUID does otherwise.
std::wstring describeIntent(const StoreIntent& intent, const std::wstring& clusterName = L"");

}  // namespace orvane
