/*
 * Writes, lists, reads and clears intent records, which are small profile documents under one
 * "Intent" section naming a store operation that may be cut. Each is saved atomically as a hidden
 * ".<family>.<GUID>.intent" file and held for as long as its operation runs. Recovery lists
 * records with intentRecords, takes cut ones with takeCutIntent only when no live holder keeps
 * them, and parses them with readIntent. clearIntent deletes a record while it is still held. The
 * query helpers scan a family's records to tell whether a deletion is recorded, whether a rename
 * blocks an action, and which reports the records name.
 */
#include "analysis/store/store_intent.h"

#include <algorithm>
#include <iterator>
#include <stdexcept>

#include "analysis/base/guid_string.h"
#include "analysis/base/parse_error.h"
#include "analysis/store/deletion_folder.h"
#include "platform/win32/path_utilities.h"
#include "analysis/store/store_names.h"
#include "platform/oleaut/utf8.h"
#include "platform/profile/profile_document.h"
#include "platform/win32/atomic_save.h"

namespace orvane {
namespace {

// Every key of a record lies in this one section.
constexpr wchar_t kSection[] = L"Intent";

struct OperationName {
  IntentOperation operation;
  const wchar_t* name;
};
// The same table maps in both directions: nameOf writes the text and readIntent maps it back. A
// record whose text matches no entry is refused with a ParseError.
constexpr OperationName kOperations[] = {
    {IntentOperation::CreateFamily, L"create-family"}, {IntentOperation::RenameFamily, L"rename-family"},
    {IntentOperation::DeleteFamily, L"delete-family"}, {IntentOperation::RenameReport, L"rename-report"},
    {IntentOperation::DeleteReport, L"delete-report"}, {IntentOperation::CleanModel, L"clean-model"},
    {IntentOperation::PublishTraining, L"publish-training"}, {IntentOperation::CreateReport, L"create-report"},
    {IntentOperation::DeleteCluster, L"delete-cluster"},
};

// The throw is reached only for an enumerator missing from kOperations.
const wchar_t* nameOf(IntentOperation operation) {
  for (const OperationName& o : kOperations)
    if (o.operation == operation) return o.name;
  throw std::logic_error("An intent without a name");
}

bool isRename(IntentOperation operation) {
  return operation == IntentOperation::RenameFamily || operation == IntentOperation::RenameReport;
}
bool isDeletion(IntentOperation operation) {
  return operation == IntentOperation::DeleteFamily || operation == IntentOperation::DeleteReport;
}
// Exactly these operations store a "from" report name.
bool isReportOperation(IntentOperation operation) {
  return operation == IntentOperation::RenameReport || operation == IntentOperation::DeleteReport ||
         operation == IntentOperation::CreateReport;
}

// The key of the index'th (from 1) name a deletion of a cluster lists.
std::wstring nameKey(std::size_t index) { return L"name." + std::to_wstring(index); }

// "<file>" or "<folder>/<file>", each part a name checkStoreName takes; the refusal otherwise.
std::wstring listedNameRefusal(const std::wstring& name) {
  // Only the first slash splits the name. For "r1/cluster-x", "r1" is checked as a folder and
  // "cluster-x" as a file; any further slash ends up in the file part's check.
  const std::size_t slash = name.find(L'/');
  if (slash == std::wstring::npos) return storeNameRefusal(name, "file");
  if (std::wstring refusal = storeNameRefusal(name.substr(0, slash), "folder"); !refusal.empty()) return refusal;
  return storeNameRefusal(name.substr(slash + 1), "file");
}

// A name the record holds, refused as checkStoreName refuses it, but as a damaged record.
std::wstring recordedName(const ProfileDocument& document, const wchar_t* key, const char* what) {
  // A missing key reads as an empty string and is then judged like any other value. A refusal
  // becomes a ParseError, so a bad record is told apart from a caller's invalid_argument.
  std::wstring name = document.getString(kSection, key, L"");
  const std::wstring refusal = storeNameRefusal(name, what);
  if (!refusal.empty()) throw ParseError(toUtf8(refusal));
  return name;
}

// ".<family>.intent" (a record of the time of one record per family) or
// ".<family>.<GUID>.intent".
bool isRecordOf(const std::wstring& recordName, const std::wstring& family) {
  // For family "Alpha" the prefix is ".Alpha." and the suffix is "intent". ".Alpha.intent" leaves
  // an empty middle, which is true. ".Alpha.<GUID>.intent" leaves "<GUID>.", which is checked as a
  // GUID. ".Alpha.Beta.<GUID>.intent" leaves "Beta.<GUID>.", which is no GUID, so family "Alpha"
  // never claims the records of "Alpha.Beta".
  const std::wstring prefix = L"." + family + L".";
  const std::wstring suffix = L"intent";
  if (recordName.size() < prefix.size() + suffix.size() || recordName.compare(0, prefix.size(), prefix) != 0 ||
      recordName.compare(recordName.size() - suffix.size(), suffix.size(), suffix) != 0)
    return false;
  const std::wstring middle = recordName.substr(prefix.size(), recordName.size() - prefix.size() - suffix.size());
  if (middle.empty()) return true;
  return middle.back() == L'.' && isGuidString(std::wstring_view(middle).substr(0, middle.size() - 1));
}

}  // namespace

// The listed names are validated before anything reaches the disk, and the family name before the
// path is built. The returned IntentRecord owns the held file, which marks the operation as live.
IntentRecord writeIntent(const std::wstring& folder, const StoreIntent& intent) {
  ProfileDocument document;
  document.setString(kSection, L"operation", nameOf(intent.operation));
  document.setString(kSection, L"family", intent.family);
  if (isReportOperation(intent.operation)) document.setString(kSection, L"from", intent.from);
  // "to" is written only for renames and PublishTraining, the same cases in which readIntent reads
  // it.
  if (isRename(intent.operation) || intent.operation == IntentOperation::PublishTraining)
    document.setString(kSection, L"to", intent.to);
  if (!intent.cluster.empty()) document.setString(kSection, L"cluster", intent.cluster);
  // A linked folder is recorded only for deletions; readIntent ignores it for any other operation.
  if (isDeletion(intent.operation) && intent.linkedFolder)
    document.setString(kSection, L"linked-folder", identityText(*intent.linkedFolder));
  if (intent.operation == IntentOperation::DeleteCluster)
    for (std::size_t i = 0; i < intent.names.size(); ++i) {
      if (const std::wstring refusal = listedNameRefusal(intent.names[i]); !refusal.empty())
        throw std::invalid_argument(toUtf8(refusal));
      // Keys run from name.1 without gaps, because readIntent stops at the first missing one.
      document.setString(kSection, nameKey(i + 1), intent.names[i]);
    }
  // A fresh GUID per record lets several records of one family exist side by side.
  const std::wstring path = concatPath(
      folder, L"." + checkStoreName(intent.family, "model") + L"." + createGuidString(kGuidWithoutBraces) + L".intent");
  HeldFile lock = saveFileAtomicallyAndHold(path, document.serialize());
  return IntentRecord(path, std::move(lock));
}

// The file is deleted and its folder synced, so the removal lasts across a crash, before the hold
// is released. An inactive record is left alone.
void clearIntent(IntentRecord& record) {
  if (!record.active()) return;
  // Removed while still held: a start never finds it unlocked before it is gone.
  deleteFile(record.path_);
  syncFolder(parentFolder(record.path_));
  record.lock_.release();
  record.path_.clear();
}

bool isIntentRecordName(const std::wstring& name) {
  // The size test rejects "..intent" (8 characters); the shortest accepted name is one like
  // ".x.intent" (9).
  return name.size() > 8 && name.front() == L'.' && matchesWildcard(name, L".*.intent");
}

std::vector<std::wstring> intentRecords(const std::wstring& folder) {
  std::vector<std::wstring> records;
  for (const std::wstring& name : listFiles(folder))
    if (isIntentRecordName(name)) records.push_back(concatPath(folder, name));
  // Sorting the full paths gives a fixed order whatever order the file system lists them in.
  std::sort(records.begin(), records.end());
  return records;
}

std::optional<IntentRecord> takeCutIntent(const std::wstring& path) {
  std::optional<HeldFile> lock = lockIfNotLive(path);
  // Nothing when the file cannot be locked, as while the operation that wrote it still holds it.
  if (!lock) return std::nullopt;
  return IntentRecord(path, std::move(*lock));
}

// Only file names are compared here; no record is read.
bool hasIntentRecord(const std::wstring& folder, const std::wstring& family) {
  for (const std::wstring& record : intentRecords(folder))
    if (isRecordOf(fileName(record), family)) return true;
  return false;
}

bool isDeletionRecorded(const std::wstring& folder, const std::wstring& family, const std::wstring& report) {
  for (const std::wstring& record : intentRecords(folder)) {
    if (!isRecordOf(fileName(record), family)) continue;
    try {
      const StoreIntent intent = readIntent(record);
      // A DeleteFamily record matches any report of the family; a DeleteReport record matches only
      // when its "from" equals report.
      if (intent.operation != IntentOperation::DeleteFamily &&
          (intent.operation != IntentOperation::DeleteReport || intent.from != report))
        continue;
      // A deletion whose model file or descriptor has left the tree waits only for its folder out
      // of it to go: a model or report of the name is a new one.
      if (!deletionPlacesOf(record, intent).leftTheTree()) return true;
    } catch (const std::exception&) {
      // Gone since it was listed, damaged or unreadable: it names nothing.
    }
  }
  return false;
}

// Every record is read, not only those filed under family, because a rename filed under its old
// name is still caught through intent.to. An empty report asks about model renames, a non-empty
// one about renames of that report of family. The first matching record decides, and an empty
// string means none blocks.
std::wstring renameInTheWay(const std::wstring& folder, const std::wstring& family, const std::wstring& report,
                            const std::wstring& what) {
  for (const std::wstring& record : intentRecords(folder)) {
    StoreIntent intent;
    try {
      intent = readIntent(record);
    } catch (const std::exception&) {
      continue;  // gone since it was listed, damaged or unreadable: it names nothing
    }
    std::wstring renamed;
    if (report.empty() && intent.operation == IntentOperation::RenameFamily &&
        (intent.family == family || intent.to == family))
      renamed = L"the model '" + intent.family + L"' to '" + intent.to + L"'";
    else if (!report.empty() && intent.operation == IntentOperation::RenameReport && intent.family == family &&
             (intent.from == report || intent.to == report))
      renamed = L"the report '" + intent.from + L"' of the model '" + family + L"' to '" + intent.to + L"'";
    if (renamed.empty()) continue;
    const std::wstring subject = report.empty() ? L"the model" : L"the report";
    // The optional returned by lockIfNotLive dies at the end of this expression, so the probe
    // releases its hold at once. A record that cannot be locked belongs to a running operation;
    // one that can be locked was cut.
    if (!lockIfNotLive(record))
      return L"The renaming of " + renamed + L" is going on in another process; " + subject + L" cannot be " + what +
             L" until it ends";
    return L"The renaming of " + renamed + L" was cut and is unfinished (intent record '" + record + L"'); " +
           subject + L" cannot be " + what + L" until a start that may write there completes the renaming";
  }
  return {};
}

void refuseDeletionDuringRename(const std::wstring& folder, const std::wstring& family, const std::wstring& report) {
  // Appends "; nothing was deleted" and throws std::runtime_error.
  if (const std::wstring refusal = renameInTheWay(folder, family, report, L"deleted"); !refusal.empty())
    throw std::runtime_error(toUtf8(refusal) + "; nothing was deleted");
}

bool FamilyIntents::isDeleted(const std::wstring& report) const {
  return std::find(deletedReports.begin(), deletedReports.end(), report) != deletedReports.end();
}

// When the folder cannot be listed, the folder itself goes into unreadable and nothing else is
// returned. A record that fails to read but still exists goes into unreadable too, while one gone
// since the listing is skipped.
FamilyIntents intentsOfFamily(const std::wstring& folder, const std::wstring& family) {
  FamilyIntents named;
  std::vector<std::wstring> records;
  try {
    records = intentRecords(folder);
  } catch (const std::exception&) {
    // A folder whose records cannot be listed may hold any.
    named.unreadable.push_back(folder);
    return named;
  }
  for (const std::wstring& record : records) {
    if (!isRecordOf(fileName(record), family)) continue;
    try {
      const StoreIntent intent = readIntent(record);
      if (!isReportOperation(intent.operation)) continue;
      named.reports.emplace_back(intent.from, record);
      // Only renames carry "to", so a create or delete adds a single entry to reports.
      if (!intent.to.empty()) named.reports.emplace_back(intent.to, record);
      if (intent.operation == IntentOperation::RenameReport) named.renames.push_back({intent.from, intent.to, record});
      // A report counts as deleted only once deletionPlacesOf says the deletion has taken it
      // apart; a merely recorded deletion still lists its name in reports.
      if (intent.operation == IntentOperation::DeleteReport && deletionPlacesOf(record, intent).takenApart())
        named.deletedReports.push_back(intent.from);
    } catch (const std::exception&) {
      if (entryKindNoFollow(record) != EntryKind::Missing) named.unreadable.push_back(record);
    }
  }
  return named;
}

// The operation must match a table name exactly, and the family must match the record's own file
// name, so a record copied under another family's name is refused. Each operation then reads only
// its own fields through recordedName.
StoreIntent readIntent(const std::wstring& path) {
  const ProfileDocument document = ProfileDocument::load(path);
  const std::wstring operation = document.getString(kSection, L"operation", L"");
  auto known = std::find_if(std::begin(kOperations), std::end(kOperations),
                            [&](const OperationName& o) { return operation == o.name; });
  if (known == std::end(kOperations))
    throw ParseError("The intent record '" + toUtf8(path) + "' names no known operation");
  StoreIntent intent;
  intent.operation = known->operation;
  intent.family = recordedName(document, L"family", "model");
  if (!isRecordOf(fileName(path), intent.family))
    throw ParseError("The intent record '" + toUtf8(path) + "' names another family");
  const bool report = isReportOperation(intent.operation);
  if (report) intent.from = recordedName(document, L"from", "report");
  if (isRename(intent.operation)) intent.to = recordedName(document, L"to", report ? "report" : "model");
  // The cluster of a clean is optional and is checked only when present.
  if (intent.operation == IntentOperation::CleanModel && !document.getString(kSection, L"cluster", L"").empty())
    intent.cluster = recordedName(document, L"cluster", "cluster");
  if (intent.operation == IntentOperation::PublishTraining) {
    intent.cluster = recordedName(document, L"cluster", "cluster");
    intent.to = recordedName(document, L"to", "cluster");
  }
  if (intent.operation == IntentOperation::DeleteCluster) {
    intent.cluster = recordedName(document, L"cluster", "cluster");
    // Names are read from name.1 up to the first missing key; keys after a gap are never read.
    for (std::size_t i = 1;; ++i) {
      const std::optional<std::wstring> name = document.find(kSection, nameKey(i));
      if (!name) break;
      if (const std::wstring refusal = listedNameRefusal(*name); !refusal.empty())
        throw ParseError("The intent record '" + toUtf8(path) + "' lists a name that is no file of the store: " +
                         toUtf8(refusal));
      intent.names.push_back(*name);
    }
  }
  // An unparsable linked-folder value fails the whole record instead of being dropped.
  if (const std::wstring linked = document.getString(kSection, L"linked-folder", L""); isDeletion(intent.operation) &&
                                                                                       !linked.empty()) {
    intent.linkedFolder = parseIdentityText(linked);
    if (!intent.linkedFolder)
      throw ParseError("The intent record '" + toUtf8(path) + "' names its linked folder in another form");
  }
  return intent;
}

std::wstring describeIntent(const StoreIntent& intent, const std::wstring& clusterName) {
  // A cluster by the name the user knows, else by the identity the record holds.
  const std::wstring cluster = clusterName.empty() ? intent.cluster : L"'" + clusterName + L"'";
  switch (intent.operation) {
    case IntentOperation::CreateFamily:
      return L"the creation of the model '" + intent.family + L"' was cut and has been undone";
    case IntentOperation::RenameFamily:
      return L"the renaming of the model '" + intent.family + L"' to '" + intent.to + L"' has been completed";
    case IntentOperation::DeleteFamily:
      return L"the deletion of the model '" + intent.family + L"' has been completed";
    case IntentOperation::RenameReport:
      return L"the renaming of the report '" + intent.from + L"' of the model '" + intent.family + L"' to '" +
             intent.to + L"' has been completed";
    case IntentOperation::DeleteReport:
      return L"the deletion of the report '" + intent.from + L"' of the model '" + intent.family +
             L"' has been completed";
    case IntentOperation::PublishTraining:
      return L"the training of the cluster " + cluster +
             L" of the model '" + intent.family + L"' was cut while it was saved and has been settled";
    case IntentOperation::CreateReport:
      return L"the creation of the report '" + intent.from + L"' of the model '" + intent.family +
             L"' was cut and has been undone";
    case IntentOperation::DeleteCluster:
      return L"the deletion of the cluster " + cluster +
             L" of the model '" + intent.family + L"' was cut and has been completed";
    case IntentOperation::CleanModel:
      return intent.cluster.empty()
                 ? L"the cleaning of the model '" + intent.family + L"' has been completed"
                 : L"the cleaning of the cluster " + cluster +
                       L" of the model '" + intent.family + L"' has been completed";
  }
  // Reached only for a value outside the enumerators the switch handles.
  return {};
}

}  // namespace orvane
