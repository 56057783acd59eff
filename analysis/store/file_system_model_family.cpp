#include "analysis/store/file_system_model_family.h"

#include <errno.h>

#include <algorithm>
#include <exception>
#include <optional>
#include <stdexcept>
#include <system_error>

#include "analysis/base/diagnostic_log.h"
#include "analysis/base/guid_string.h"
#include "analysis/store/cluster_training_publication.h"
#include "analysis/store/deletion_folder.h"
#include "analysis/store/deletion_target.h"
#include "analysis/store/load_failure.h"
#include "analysis/store/results_database_lock.h"
#include "analysis/store/run_outcome_record.h"
#include "analysis/store/store_folder_removal.h"
#include "analysis/store/store_intent.h"
#include "platform/win32/path_utilities.h"
#include "analysis/store/store_names.h"
#include "analysis/store/store_work_files.h"
#include "analysis/store/unfinished_results.h"
#include "analysis/store/xml_family_config.h"
#include "analysis/store/xml_serializer.h"
#include "platform/win32/folder_lock.h"
#include "platform/win32/held_folder.h"
#include "platform/win32/last_error.h"
#include "platform/oleaut/text_case.h"
#include "platform/oleaut/utf8.h"
#include "platform/win32/path_utilities.h"
#include "platform/xml/variant_element.h"
#include "platform/xml/xml_document.h"
#include "platform/xml/xml_element.h"

namespace orvane {
namespace {

const wchar_t kClusterPrefix[] = L"cluster-";

// A cluster without a definition and without a name of its own (the one cluster of a family
// that is not split) is named after the family: reports name its results and nodes by it.
std::wstring miscClusterName(const std::wstring& miscName, const std::wstring& familyName) {
  return miscName.empty() ? familyName : miscName;
}

std::wstring clusterFileName(const std::wstring& guid, const wchar_t* extension) {
  return kClusterPrefix + checkStoreName(guid, "cluster") + L"." + extension;
}

// The GUID of "cluster-<GUID>.clu": between the first '-' and the next '.'.
std::wstring guidOfDescriptor(const std::wstring& fileName) {
  const std::size_t dash = fileName.find(L'-');
  const std::size_t dot = fileName.find(L'.', dash + 1);
  return fileName.substr(dash + 1, dot - dash - 1);
}

std::vector<std::wstring> sortedMatches(const std::wstring& folder, const wchar_t* pattern) {
  std::vector<std::wstring> names;
  for (std::wstring& name : listFiles(folder))
    if (matchesWildcard(name, pattern)) names.push_back(std::move(name));
  std::sort(names.begin(), names.end());
  return names;
}

void deleteIfPresent(const std::wstring& path) { deleteFile(path); }

// Why a report folder without its descriptor (or a descriptor without its folder) is left as
// it is: the rest of the sentence after "; ", or "" when nothing keeps it.
std::wstring whyReportPairStays(const FamilyIntents& recorded, const std::wstring& report, bool folderStays) {
  const std::wstring what = folderStays ? L"it is kept" : L"it is not made";
  for (const auto& [name, record] : recorded.reports)
    if (equalNoCase(name, report))
      return what + L" until the operation of the intent record '" + record + L"', which names it, is completed.";
  if (!recorded.unreadable.empty())
    return what + L" while what '" + recorded.unreadable.front() + L"' records cannot be read: it may name it.";
  return {};
}

// The first results database in a folder, by name: only a report's results are kept there.
std::optional<std::wstring> firstResultsFile(const std::wstring& folder) {
  for (const std::wstring& name : sortedMatches(folder, L"cluster-*.mdb"))
    if (!isUnfinishedResultsName(name)) return name;
  return std::nullopt;
}

}  // namespace

MoveFailure moveFolderAndFileSaying(const std::wstring& oldPath, const std::wstring& newPath, const wchar_t* extension) {
  MoveFailure failed{renamePath(oldPath, newPath), oldPath};
  if (failed.error == 0) {
    failed = {renamePath(oldPath + extension, newPath + extension), oldPath + extension};
    if (failed.error != 0) renamePath(newPath, oldPath);
  }
  syncFolder(orvane::parentFolder(newPath));
  return failed;
}

bool moveFolderAndFile(const std::wstring& oldPath, const std::wstring& newPath, const wchar_t* extension) {
  return moveFolderAndFileSaying(oldPath, newPath, extension).error == 0;
}

MoveCompletion completeFolderAndFileMove(const std::wstring& oldPath, const std::wstring& newPath,
                                         const wchar_t* extension) {
  MoveCompletion result;
  const auto there = [](const std::wstring& path) { return entryKindNoFollow(path) != EntryKind::Missing; };
  // True when from moved to to. A rename that fails for another reason than a taken name (a
  // folder this process may not write, a mount point) leaves the pair where it is: the next start
  // tries again.
  auto moveIfLeft = [&result, &there](const std::wstring& from, const std::wstring& to) {
    if (!there(from) || there(to)) return false;
    const int error = renamePath(from, to);
    if (error != 0 && error != EEXIST && error != ENOENT && result.error == 0) result.error = error;
    return error == 0;
  };
  const std::wstring oldFile = oldPath + extension, newFile = newPath + extension;
  moveIfLeft(oldPath, newPath);
  // The file follows its folder, as in moveFolderAndFile: a folder that cannot move keeps it.
  const bool fileMoved = result.error == 0 && moveIfLeft(oldFile, newFile);
  if (!there(oldPath) && !there(oldFile)) {
    result.outcome = MoveCompletion::Outcome::Completed;
  } else if (result.error == 0) {
    // Something already took a new name: what the rename moved goes back instead. A folder at the
    // new name while the old one is gone is the rename's (it moves first); a file there is only
    // when it has just moved, as anything else there is another's.
    const bool folderBack = moveIfLeft(newPath, oldPath);
    const bool fileBack = fileMoved && moveIfLeft(newFile, oldFile);
    if (result.error == 0 && there(oldPath) && there(oldFile)) {
      result.outcome = MoveCompletion::Outcome::Undone;
      result.movedBack = folderBack || fileBack;
    }
  }
  syncFolder(orvane::parentFolder(newPath));
  return result;
}

std::wstring MoveCompletion::whereLeft(const std::wstring& oldPath, const std::wstring& newPath,
                                       const wchar_t* extension) {
  const auto at = [](const std::wstring& oldOne, const std::wstring& newOne) {
    return entryKindNoFollow(newOne) != EntryKind::Missing || entryKindNoFollow(oldOne) == EntryKind::Missing
               ? newOne
               : oldOne;
  };
  return L"'" + at(oldPath, newPath) + L"' and '" + at(oldPath + extension, newPath + extension) + L"'";
}

bool folderHasEntryNoCase(const std::wstring& folder, const std::wstring& name) {
  if (!directoryExists(folder)) return false;
  for (const std::wstring& entry : listEntries(folder))
    if (equalNoCase(entry, name)) return true;
  return false;
}

// ---- FileSystemClassification ----

FileSystemClassification::FileSystemClassification(std::wstring name, FileSystemModelFamily* family,
                                                   std::wstring dataFolder)
    : Classification(std::move(name), family), owner_(family), dataFolder_(std::move(dataFolder)) {
  // The own folder is kept by name, not by path: it follows a rename of the report or the model.
  if (dataFolder_ == ownFolder()) dataFolder_.clear();
}

std::wstring FileSystemClassification::ownFolder() const {
  return concatPath(owner_->folderPath(), checkStoreName(name(), "report"));
}

std::wstring FileSystemClassification::folderPath() const { return dataFolder_.empty() ? ownFolder() : dataFolder_; }

std::wstring FileSystemClassification::descriptorPath() const { return ownFolder() + L".cln"; }

std::wstring FileSystemClassification::markerPath(const ConcreteModel& model) const {
  return concatPath(folderPath(), clusterFileName(model.clusterGUID(), L"clu"));
}

void FileSystemClassification::addCluster(const ConcreteModel& model) {
  const std::wstring marker = markerPath(model);
  if (fileExists(marker)) return;
  XmlDocument(marker, true, true, L"ClusterDescriptor").save();
}

void FileSystemClassification::deleteClusterResults(const ConcreteModel& model, bool alsoMarker) {
  const std::wstring folder = folderPath();
  // What the last Analyze said of the results goes before them: a cut in between leaves results
  // without a record, never a record beside no results.
  removeRunOutcome(folder, model);
  // The results' journal goes with them, or the next results at their name would get it.
  removeResultsDatabase(concatPath(folder, clusterFileName(model.clusterGUID(), L"mdb")));
  deleteIfPresent(concatPath(folder, clusterFileName(model.clusterGUID(), L"ldb")));
  if (alsoMarker) deleteIfPresent(markerPath(model));
}

void FileSystemClassification::deleteAllClusterResults() {
  for (auto it = owner_->modelsBegin(); it != owner_->modelsEnd(); ++it) deleteClusterResults(**it, false);
}

// ---- FileSystemModelFamily ----

FileSystemModelFamily::FileSystemModelFamily(const std::wstring& familyFile, bool repairCutWork)
    : FileSystemModelFamily(familyFile,
                            concatPath(orvane::parentFolder(familyFile), fileNameWithoutExtension(familyFile)),
                            repairCutWork ? Opening::Repair : Opening::Read) {}

FileSystemModelFamily::FileSystemModelFamily(const std::wstring& familyFile, const std::wstring& dataFolder)
    : FileSystemModelFamily(familyFile, dataFolder, Opening::AsItStands) {}

FileSystemModelFamily::FileSystemModelFamily(const std::wstring& familyFile, const std::wstring& folder, Opening opening)
    : ModelFamily(fileNameWithoutExtension(familyFile)),
      familyFile_(familyFile),
      folder_(folder),
      serializer_(std::make_shared<DisconnectedXmlSerializer>(familyFile, false, false)),
      config_(std::make_unique<XmlFamilyConfig>(serializer_, folder_)) {
  checkStoreName(name(), "model");
  // The family file is read before anything is written, so a family whose file is damaged
  // (or not readable at all) is left on disk exactly as it was found.
  hasTypeName_ = readTypeName();
  if (opening == Opening::AsItStands) {
    if (directoryExists(folder_)) openFolder(opening);
  } else if (makeFolderIfMissing()) {
    openFolder(opening);
  }
  for (const std::wstring& problem : problems_) debugLogText(L"Model family " + name() + L": skipped " + problem);
  for (const std::wstring& repair : repairs_) debugLogText(L"Model family " + name() + L": " + repair);
}

bool FileSystemModelFamily::makeFolderIfMissing() {
  if (!directoryExists(folder_)) {
    // A record that does not read may be of a rename of the family that a start could not
    // complete: a new empty folder in the place of the one it moved would make the move go back.
    if (const std::vector<std::wstring> unreadable = intentsOfFamily(parentFolder(), name()).unreadable;
        !unreadable.empty()) {
      problems_.push_back(folder_ + L": The model folder is missing; it is not made while what '" +
                          unreadable.front() + L"' records cannot be read: it may name it.");
      return false;
    }
    // Listed just before another process began to delete or rename the model, whose folder has
    // moved since: the records say so, or the model file has gone too. Nothing is made.
    if (isBeingMovedAway()) throw FamilyChangedMeanwhile(familyFile_);
    try {
      createDirectory(folder_);
      // A deletion or rename that began meanwhile finds no folder to move: what was made goes.
      if (isBeingMovedAway()) {
        removeDirectory(folder_);
        throw FamilyChangedMeanwhile(familyFile_);
      }
      problems_.push_back(folder_ + L": The model folder was missing; an empty one was made.");
    } catch (const std::system_error& e) {
      // A folder this process may not write: the family shows what its file holds. Anything
      // else (a file in the folder's place) makes it a damaged family.
      if (!isRefusedWrite(e)) throw;
      problems_.push_back(folder_ + L": The model folder is missing and cannot be made: " + fromUtf8(e.what()));
      return false;
    }
  }
  return true;
}

bool FileSystemModelFamily::isBeingMovedAway() const {
  for (const std::wstring& path : intentRecords(parentFolder())) {
    try {
      const StoreIntent intent = readIntent(path);
      if (intent.family != name()) continue;
      if (intent.operation == IntentOperation::RenameFamily) return true;
      // Once a deletion has left the tree, a model of the name is a new one.
      if (intent.operation == IntentOperation::DeleteFamily && !hasLeftTheTree(deletionFoldersOf(path))) return true;
    } catch (const std::exception&) {
      // Gone since it was listed: its operation has ended, and the model file says how.
    }
  }
  // Records are written before and cleared after the model file moves or goes.
  return !fileExists(familyFile_);
}

FamilyChangedMeanwhile::FamilyChangedMeanwhile(const std::wstring& familyFile)
    : std::runtime_error("The model of '" + toUtf8(familyFile) +
                         "' is being deleted or renamed by another process; it is not opened") {}

void FileSystemModelFamily::openFolder(Opening opening) {
  const bool repairCutWork = opening == Opening::Repair;
  if (repairCutWork) addLines(removeCutSavesIn(folder_, StoreFolder::Family), repairs_, problems_);

  for (const std::wstring& file : sortedMatches(folder_, L"cluster-*.clu")) {
    try {
      loadCluster(concatPath(folder_, file));
    } catch (const std::exception& e) {
      problems_.push_back(concatPath(folder_, file) + L": " + loadFailureText(e));
    }
  }
  if (repairCutWork) removeCutTrainings();
  bool anyReport = false;
  {
    // Besides reading, opening writes what a cut left: report folders removed or restored,
    // clusters' missing markers. A live operation of the family (a report being created,
    // renamed or deleted, a training; this process's or another's) holds the family folder all
    // along and may be midway through exactly those files: they are written only while the
    // folder can be held alone at once, and otherwise left to it (and to a later opening).
    const FolderLock alone(folder_, FolderLock::Mode::ExclusiveIfFree);
    const FamilyIntents recorded = intentsOfFamily(parentFolder(), name());
    if (repairCutWork && alone.held()) repairReportFolderPairs(recorded);
    for (const std::wstring& file : sortedMatches(folder_, L"*.cln")) {
      anyReport = true;
      const std::wstring reportName = fileNameWithoutExtension(file);
      // A report being deleted (by a live process, or by a deletion that a start could not
      // finish, whose record says what stays where) shows no more.
      if (recorded.isDeleted(reportName)) continue;
      const std::wstring dataFolder = dataFolderOfUnfinishedRename(recorded, reportName);
      if (repairCutWork) repairReportFolder(dataFolder);
      try {
        checkStoreName(reportName, "report");
        addReport(reportName, alone.held() && opening != Opening::AsItStands, dataFolder);
      } catch (const std::exception& e) {
        problems_.push_back(concatPath(folder_, file) + L": " + loadFailureText(e));
      }
    }
  }
  if (!anyReport && opening != Opening::AsItStands && !isClassificationNameFree(L"Report1")) {
    // A folder of the name that no record names is kept (see repairReportFolderPairs): the
    // family opens without a report rather than not at all.
    problems_.push_back(concatPath(folder_, L"Report1") +
                        L": The model has no report, and none can be made: the name is taken in its folder.");
  } else if (!anyReport && opening != Opening::AsItStands) {
    try {
      createClassification(L"Report1");
    } catch (const std::system_error& e) {
      // A folder this process may not write: the family opens without a report.
      if (!isRefusedWrite(e)) throw;
      problems_.push_back(concatPath(folder_, L"Report1") + L": The model has no report, and none can be made: " +
                          fromUtf8(e.what()));
    }
  }
}

std::wstring FileSystemModelFamily::dataFolderOfUnfinishedRename(const FamilyIntents& recorded,
                                                                  const std::wstring& report) const {
  const std::wstring own = concatPath(folder_, report);
  for (const RecordedReportRename& rename : recorded.renames) {
    if (rename.from != report && rename.to != report) continue;
    const std::wstring other = concatPath(folder_, rename.from == report ? rename.to : rename.from);
    if (entryKindNoFollow(own) == EntryKind::Missing && directoryExists(other) && !fileExists(other + L".cln"))
      return other;
  }
  return own;
}

void FileSystemModelFamily::repairReportFolderPairs(const FamilyIntents& recorded) {
  // A report exists by its descriptor. A folder without one is what a crash leaves of a report
  // being created, renamed or deleted: each of those keeps an intent record naming the folder,
  // and the tree completes or undoes a cut one from its record before any family is read (a live
  // one, this process's or another's, holds the record; the caller holds the family folder
  // alone meanwhile). A folder that no record names is nobody's operation: whatever it looks
  // like, it may be a folder of the user's (a model kept on another disk behind a link shares
  // its folder with what the user keeps there), and it is kept and said. A descriptor without
  // its folder gets the folder back, or the report could hold no cluster. A deleted report's
  // folder that its deletion moved out of the tree beside it (its model kept on another disk)
  // is the record's to remove.
  const auto isDataFolderOfRename = [&](const std::wstring& entry) {
    for (const RecordedReportRename& rename : recorded.renames)
      for (const std::wstring& report : {rename.from, rename.to})
        if (report != entry && dataFolderOfUnfinishedRename(recorded, report) == concatPath(folder_, entry)) return true;
    return false;
  };
  for (const std::wstring& entry : listEntries(folder_)) {
    const std::wstring path = concatPath(folder_, entry);
    if (entryKindNoFollow(path) != EntryKind::Folder || fileExists(path + L".cln")) continue;
    if (const std::wstring record = intentRecordOfDeletionFolder(parentFolder(), entry); !record.empty()) {
      if (!fileExists(record))
        problems_.push_back(path + L": What stays of a deletion of a report of the model '" + name() +
                            L"', whose intent record is gone; it is kept, and is not shown.");
      continue;
    }
    // Said with its report's descriptor below.
    if (isDataFolderOfRename(entry)) continue;
    if (const std::wstring kept = whyReportPairStays(recorded, entry, true); !kept.empty()) {
      problems_.push_back(path + L": A report folder without its descriptor '" + entry + L".cln'; " + kept);
      continue;
    }
    if (const std::optional<std::wstring> results = firstResultsFile(path)) {
      problems_.push_back(path + L": A report folder without its descriptor '" + entry + L".cln' holds the results '" +
                          *results + L"'; it is kept, and is not shown.");
      continue;
    }
    std::vector<std::wstring> inside;
    try {
      inside = listEntries(path);
    } catch (const std::exception&) {
      // Said as a folder that holds something: what it holds is not known.
      inside.emplace_back();
    }
    problems_.push_back(path + (inside.empty() ? L": An empty folder" : L": A folder") +
                        L" without a report descriptor '" + entry +
                        L".cln' in the model's folder, which no record of an operation of this program names; it is "
                        L"kept, as it may be a folder of the user's, and is not shown.");
  }
  for (const std::wstring& file : sortedMatches(folder_, L"*.cln")) {
    const std::wstring report = fileNameWithoutExtension(file);
    const std::wstring reportFolder = concatPath(folder_, report);
    if (entryKindNoFollow(reportFolder) != EntryKind::Missing) continue;
    // A report being deleted: its deletion's record says where its folder is.
    if (recorded.isDeleted(report)) continue;
    if (const std::wstring dataFolder = dataFolderOfUnfinishedRename(recorded, report); dataFolder != reportFolder) {
      problems_.push_back(concatPath(folder_, file) + L": The report '" + report + L"' shows its results from '" +
                          dataFolder + L"', where the unfinished renaming of its intent record left its folder; " +
                          L"its folder is not made while that record names it.");
      continue;
    }
    if (const std::wstring kept = whyReportPairStays(recorded, fileNameWithoutExtension(file), false); !kept.empty()) {
      problems_.push_back(reportFolder + L": The folder of the report is missing; " + kept);
      continue;
    }
    try {
      createDirectory(reportFolder);
      syncFolder(folder_);
      repairs_.push_back(L"restored the missing folder '" + reportFolder + L"' of a report");
    } catch (const std::exception& e) {
      problems_.push_back(reportFolder + L": " + fromUtf8(e.what()));
    }
  }
}

void FileSystemModelFamily::repairReportFolder(const std::wstring& reportFolder) {
  // A report whose folder is missing (and could not be made again) has nothing to repair.
  if (!directoryExists(reportFolder)) return;
  addLines(removeCutSavesIn(reportFolder, StoreFolder::Report), repairs_, problems_);
  for (std::wstring& repair : repairCutResults(reportFolder, &problems_)) repairs_.push_back(std::move(repair));
}

std::wstring FileSystemModelFamily::whatStaysOfCutTraining(const std::wstring& stagedPath) const {
  // "<schema>-<GUID>.xmldata.training": the cluster it was staged for, told by its exact GUID.
  const std::wstring name = fileName(stagedPath);
  for (const ConcreteModelPtr& model : models_) {
    const std::wstring end = L"-" + model->clusterGUID() + L".xmldata" + kStagedTrainedDataSuffix;
    if (name.size() <= end.size() || name.compare(name.size() - end.size(), end.size(), end) != 0) continue;
    // A first training cut leaves the cluster as it was: without a baseline, and none is promised.
    try {
      if (model->isTrained()) return L"; the cluster '" + shownClusterName(*model) + L"' keeps the baseline before it";
    } catch (const std::exception&) {
      // A model document that does not read promises nothing; the family says why elsewhere.
    }
    return L"; the cluster '" + shownClusterName(*model) + L"' has no baseline yet";
  }
  return {};
}

void FileSystemModelFamily::removeCutTrainings() {
  // The tree has settled every publication that wrote its record: staged data left now is that
  // of a training cut before it was published, which leaves the baseline as it was.
  try {
    for (const std::wstring& path : removeCutTrainingData(folder_))
      repairs_.push_back(L"removed '" + path + L"', left by a training that was cut" + whatStaysOfCutTraining(path));
  } catch (const std::exception& e) {
    problems_.push_back(folder_ + L": " + fromUtf8(e.what()));
  }
}

FileSystemModelFamily::~FileSystemModelFamily() = default;

ModelFamily::config& FileSystemModelFamily::configuration() { return *config_; }

std::wstring FileSystemModelFamily::parentFolder() const { return orvane::parentFolder(familyFile_); }

std::wstring FileSystemModelFamily::clusterFilePath(const ConcreteModel& model, const wchar_t* extension) const {
  return concatPath(folder_, clusterFileName(model.clusterGUID(), extension));
}

ConcreteModelPtr FileSystemModelFamily::makeModel(std::wstring displayName, std::wstring guid,
                                                  SingleClusterPtr definition) {
  const std::wstring document = concatPath(folder_, clusterFileName(guid, L"xml"));
  return std::make_shared<ConcreteModel>(std::move(displayName), std::move(guid), this, std::move(definition),
                                         std::make_shared<CompoundXMLSerializer>(serializer_, document));
}

void FileSystemModelFamily::loadCluster(const std::wstring& descriptorPath) {
  XmlDocument descriptor(descriptorPath, false, false, L"");
  const XmlElement root(descriptor.documentElement());
  std::wstring displayName;
  SingleClusterPtr definition;
  if (root.attribute(L"miscModel").getBool()) {
    miscName_ = root.attribute(L"miscName").getString();
    displayName = miscClusterName(miscName_, name());
  } else {
    definition = std::make_shared<SingleCluster>();
    for (const XmlNode& pair : descendantElements(root.node(), L"ColumnValue")) {
      std::wstring column = XmlElement(pair).attribute(L"columnName").getString();
      Variant value;
      readVariantElement(pair, L"VariantValue", value);
      definition->values.emplace(std::move(column), std::move(value));
    }
    if (definition->values.empty()) definition = nullptr;  // an empty definition selects what no cluster does
    displayName = clusterName(definition);
  }
  const std::wstring guid = guidOfDescriptor(fileName(descriptorPath));
  checkStoreName(guid, "cluster");
  if (!models_.insert(makeModel(std::move(displayName), guid, std::move(definition))).second)
    throw std::runtime_error("The family already has a cluster with the same definition");
}

void FileSystemModelFamily::addReport(const std::wstring& reportName, bool writeMissingMarkers,
                                      const std::wstring& dataFolder) {
  auto report = std::make_shared<FileSystemClassification>(reportName, this, dataFolder);
  classifications_.emplace(reportName, report);
  if (!writeMissingMarkers) return;
  for (const ConcreteModelPtr& model : models_) {
    try {
      report->addCluster(*model);
    } catch (const std::exception& e) {
      // A folder this process may not write: the report shows, without the cluster's results.
      problems_.push_back(report->markerPath(*model) + L": The report's marker of the cluster '" +
                          model->displayName() + L"' is missing and cannot be written: " + fromUtf8(e.what()));
    }
  }
}

ModelFamily::ModelIterator FileSystemModelFamily::createCluster(const SingleClusterPtr& definition,
                                                                const std::wstring& miscName) {
  SingleClusterPtr stored = isEmptyDefinition(definition) ? nullptr : std::make_shared<SingleCluster>(*definition);
  std::wstring displayName = stored ? clusterName(stored) : miscClusterName(miscName, name());

  // An equivalent cluster is returned as it is, before anything is written.
  const auto probe = std::make_shared<ConcreteModel>(displayName, L"", this, stored, nullptr);
  if (auto existing = models_.find(probe); existing != models_.end()) return existing;

  const std::wstring guid = createGuidString(kGuidWithoutBraces);
  const auto model = makeModel(std::move(displayName), guid, stored);
  const std::wstring document = clusterFilePath(*model, L"xml");
  const std::wstring descriptorPath = clusterFilePath(*model, L"clu");

  // The model document first: the descriptor is what makes the cluster exist on disk. A start
  // meanwhile would take the document alone for one a cut deletion left: the folder is held.
  const FolderLock creating(folder_, FolderLock::Mode::Shared);
  XmlSerializer(document, true, true).commit();
  try {
    XmlDocument descriptor(descriptorPath, true, true, L"ClusterDescriptor");
    XmlElement root(descriptor.documentElement());
    root.ensureAttribute(L"miscModel").setBool(!stored);
    if (!stored) {
      root.ensureAttribute(L"miscName").setString(miscName);
    } else {
      for (const auto& [column, value] : stored->values) {
        XmlElement pair(appendChildElement(root.node(), L"ColumnValue"));
        pair.ensureAttribute(L"columnName").setString(column);
        writeVariantElement(pair.node(), L"VariantValue", value, false);
      }
    }
    descriptor.save();
  } catch (...) {
    deleteFile(document);
    throw;
  }
  writeMarkersOfNewCluster(*model);
  const auto position = models_.insert(model).first;
  if (!stored) miscName_ = miscName;
  return position;
}

void FileSystemModelFamily::writeMarkersOfNewCluster(const ConcreteModel& model) {
  std::vector<std::wstring> written;
  for (auto& [reportName, report] : classifications_) {
    auto& onDisk = static_cast<FileSystemClassification&>(*report);
    try {
      if (fileExists(onDisk.markerPath(model))) continue;
      onDisk.addCluster(model);
      written.push_back(onDisk.markerPath(model));
    } catch (const std::exception&) {
      // Deleted since this family was opened (by another process, or being deleted now: its
      // folder is out of the tree): it holds no clusters any more. A report whose descriptor stays
      // gets its folder and its markers again at the next opening.
      if (entryKindNoFollow(onDisk.folderPath()) == EntryKind::Missing) continue;
      // Any other failure leaves no cluster half made: the answer is that none was.
      for (const std::wstring& marker : written) deleteFile(marker);
      deleteFile(clusterFilePath(model, L"clu"));
      deleteFile(clusterFilePath(model, L"xml"));
      syncFolder(folder_);
      throw;
    }
  }
}

std::vector<std::wstring> FileSystemModelFamily::filesOfCluster(const ConcreteModel& model) const {
  const std::wstring& guid = model.clusterGUID();
  const std::wstring document = clusterFileName(guid, L"xml"), trained = L"-" + guid + L".xmldata";
  // Exactly the names the store writes for the cluster, in the letter case it writes them: a
  // file of the user's named like one of them in another case, or holding a '*', is no file of
  // the cluster.
  const auto startsWith = [](const std::wstring& name, const std::wstring& start) {
    return name.size() > start.size() && name.compare(0, start.size(), start) == 0;
  };
  const auto isSideFileOf = [&startsWith](const std::wstring& name, const std::wstring& file) {
    return startsWith(name, file + L".") && XmlDocument::isSideFileName(name);
  };
  // "<schema>-<GUID>.xmldata", its staged copy and its side files.
  const auto isTrainedData = [&](const std::wstring& name) {
    const std::size_t at = name.find(trained);
    if (at == std::wstring::npos || at == 0) return false;
    const std::wstring file = name.substr(0, at + trained.size());
    return name == file || name == file + kStagedTrainedDataSuffix || isSideFileOf(name, file);
  };
  std::vector<std::wstring> names;
  // "<file>" or "<report folder>/<file>", each part a name the store can have (the record
  // refuses any other).
  const auto add = [&names](const std::wstring& name) {
    const std::size_t slash = name.find(L'/');
    if (isValidStoreName(name.substr(0, slash)) &&
        (slash == std::wstring::npos || isValidStoreName(name.substr(slash + 1))))
      names.push_back(name);
  };
  // In the order the deletion removes them: the record of the last training first, so a cut
  // leaves the cluster without it, never it without the cluster; the descriptor, which makes
  // the cluster exist, before its document.
  add(clusterFileName(guid, L"outcome"));
  for (const auto& [reportName, report] : classifications_) {
    const std::wstring reportFolder = static_cast<const FileSystemClassification&>(*report).folderPath();
    if (orvane::parentFolder(reportFolder) != folder_) continue;
    const std::wstring in = fileName(reportFolder) + L"/";
    const std::wstring database = clusterFileName(guid, L"mdb");
    for (const std::wstring& file : {clusterFileName(guid, L"outcome"), database, fileName(resultsJournalPath(database)),
                                     clusterFileName(guid, L"ldb"), clusterFileName(guid, L"clu")})
      add(in + file);
  }
  add(clusterFileName(guid, L"clu"));
  add(document);
  for (const std::wstring& name : listFiles(folder_))
    if (isSideFileOf(name, document) || isTrainedData(name)) add(name);
  return names;
}

void FileSystemModelFamily::deleteCluster(ModelIterator position) {
  const ConcreteModelPtr model = *position;
  // Held until the last file went: a rename of the model (which takes the folder alone) comes
  // before or after it.
  const FolderLock deleting(folder_, FolderLock::Mode::Shared);
  // The record lists every name the deletion removes before the first goes: a start after a cut
  // removes exactly those (FileSystemSimpleModelTree), and nothing else that looks like them.
  StoreIntent intent{IntentOperation::DeleteCluster, name(), L"", L"", model->clusterGUID(), {}, {}};
  intent.names = filesOfCluster(*model);
  IntentRecord record = writeIntent(parentFolder(), intent);
  const std::wstring descriptor = clusterFileName(model->clusterGUID(), L"clu");
  bool erased = false;
  for (const std::wstring& name : intent.names) {
    const std::wstring path = concatPath(folder_, name);
    if (name.size() > 4 && name.compare(name.size() - 4, 4, L".mdb") == 0) {
      // Nobody publishes results there meanwhile; their journal is listed after them.
      removeResultsDatabase(path);
    } else {
      deleteIfPresent(path);
    }
    if (name == descriptor && !erased) {
      models_.erase(position);
      erased = true;
    }
  }
  // A report whose folder lies elsewhere (none the store makes) has its results removed as ever.
  for (auto& [reportName, report] : classifications_)
    if (orvane::parentFolder(static_cast<FileSystemClassification&>(*report).folderPath()) != folder_)
      report->deleteClusterResults(*model, true);
  if (!erased) models_.erase(position);
  syncFolder(folder_);
  clearIntent(record);
}

void FileSystemModelFamily::resetTraining() {
  IntentRecord record = writeIntent(parentFolder(), {IntentOperation::CleanModel, name(), L"", L"", L"", {}});
  ModelFamily::resetTraining();
  clearIntent(record);
}

void FileSystemModelFamily::resetClusterTraining(ConcreteModel& model) {
  IntentRecord record =
      writeIntent(parentFolder(), {IntentOperation::CleanModel, name(), L"", L"", model.clusterGUID(), {}});
  model.clearTraining();
  clearIntent(record);
}

bool FileSystemModelFamily::isClassificationNameFree(const std::wstring& candidate) const {
  return ModelFamily::isClassificationNameFree(candidate) && !folderHasEntryNoCase(folder_, candidate) &&
         !folderHasEntryNoCase(folder_, candidate + L".cln");
}

ModelFamily::ClassificationIterator FileSystemModelFamily::createClassification(const std::wstring& reportName) {
  checkNewStoreName(reportName, "report");
  if (!isClassificationNameFree(reportName))
    throw std::runtime_error("A report named '" + toUtf8(reportName) + "' already exists");
  const std::wstring reportFolder = concatPath(folder_, reportName);
  const std::wstring descriptorPath = reportFolder + L".cln";
  // Until the descriptor is written the new folder looks like a cut creation's (see
  // repairReportFolderPairs).
  const FolderLock working(folder_, FolderLock::Mode::Shared);
  // The record names the folder before it is made: a start after a cut removes that folder, and
  // never one that only looks like a report's.
  IntentRecord record = writeIntent(parentFolder(), {IntentOperation::CreateReport, name(), reportName, L"", L"", {}, {}});
  try {
    if (!createDirectory(reportFolder))
      throw std::runtime_error("A report named '" + toUtf8(reportName) + "' already exists");
  } catch (...) {
    clearIntent(record);
    throw;
  }
  syncFolder(folder_);
  try {
    XmlDocument(descriptorPath, true, true, L"Classification").save();
  } catch (...) {
    removeDirectory(reportFolder);
    clearIntent(record);
    throw;
  }
  clearIntent(record);
  addReport(reportName, true, reportFolder);
  return classifications_.find(reportName);
}

void FileSystemModelFamily::deleteClassification(ClassificationIterator position) {
  const auto report = std::static_pointer_cast<FileSystemClassification>(position->second);
  const std::wstring reportName = position->first, reportFolder = concatPath(folder_, reportName);
  // Its folder and descriptor may be apart, under two names: only the rename's completion puts
  // them together again, and a deletion would take one and leave the other.
  refuseDeletionDuringRename(parentFolder(), name(), reportName);
  // From the folder's move on, the descriptor looks like one whose folder is missing (see
  // repairReportFolderPairs); the record says the deletion is this process's. Held from before
  // the checks: a rename of the model (which takes the folder alone) comes before or after it.
  const FolderLock working(folder_, FolderLock::Mode::Shared);
  refuseIfMovedAway("deleted");
  lastDeletionNote_.clear();
  // The model's folder (a link to it followed) is taken once: the descriptor goes from that very
  // folder, whatever a link at the model's place leads to meanwhile.
  const std::wstring descriptor = report->descriptorPath();
  const std::optional<HeldFolder> descriptorFolder =
      HeldFolder::take(orvane::parentFolder(descriptor), HeldFolder::AtItsEnd::LinkFollowed);
  if (!descriptorFolder)
    throw std::runtime_error("The folder '" + toUtf8(orvane::parentFolder(descriptor)) +
                             "' of the model cannot be opened; nothing was deleted");
  // What is at the folder's place is taken first: the checks look into that folder, and a link
  // there is never followed.
  const DeletionTarget target(reportFolder, StoreFolder::Report);
  // Refused before anything changes when the folder holds a file of the user's, or holds what
  // this process cannot remove.
  checkReportFolderRemovable(target);
  const StoreIntent intent{IntentOperation::DeleteReport, name(), reportName, L"", L"", {}};
  IntentRecord record = writeIntent(parentFolder(), intent);
  DeletionFolders out;
  try {
    // With the record in place no run starts into the report any more (unfinished_results.h):
    // one that started since the check above refuses the deletion here, before anything changed.
    checkReportFolderRemovable(target);
    // Out of the tree in one step, whatever process holds a file of it: the report is then
    // deleted whole or, when the move cannot be made, not at all (deletion_folder.h).
    out = moveOutOfTree(reportFolder, deletionPlacesOf(record.path(), intent));
    target.checkMovedIsTaken(out.moving);
  } catch (...) {
    clearIntent(record);  // nothing changed: there is no deletion to finish later
    throw;
  }
  // From here on a failure leaves the record, and a start finishes the deletion.
  descriptorFolder->removeEntry(fileName(descriptor));
  classifications_.erase(position);
  descriptorFolder->sync();
  markLeftTheTree(out);
  // Before the record goes: while it is held, a start leaves the family's passwords to this.
  try {
    config_->forgetUnusedPasswords();
  } catch (const std::exception& e) {
    debugLogText(L"Passwords of a deleted report stay in the credentials file until the next start: " +
                 fromUtf8(e.what()));
  }
  // The report is gone; what a holder keeps of its folder goes at a start after it let go.
  lastDeletionNote_ = target.notFollowed();
  if (const auto kept = removeMovedOutFolder(out.moved, StoreFolder::Report, &target)) {
    debugLogText(L"Model tree: " +
                 keptAfterDeletionText(L"The report '" + reportName + L"' of the model '" + name() + L"'", *kept));
    return;
  }
  clearIntent(record);
}

void FileSystemModelFamily::refuseIfMovedAway(const char* what) const {
  // Another process renamed or deleted the model since this one opened it: its paths lead
  // nowhere, and an operation through them would answer for what it did not do.
  if (directoryExists(folder_) && fileExists(familyFile_)) return;
  throw std::runtime_error("The model '" + toUtf8(name()) +
                           "' was renamed or deleted by another process since it was opened; nothing was " + what);
}

bool FileSystemModelFamily::renameClassification(ClassificationIterator position, const std::wstring& newName) {
  if (newName.empty()) return false;
  checkNewStoreName(newName, "report");
  const std::wstring oldName = position->first;
  if (oldName == newName) return true;
  if (!equalNoCase(oldName, newName) && !isClassificationNameFree(newName)) return false;
  // Between the moves of folder and descriptor, neither name has both (see
  // repairReportFolderPairs). Held from before anything is looked at: a rename of the model
  // (which takes the folder alone) comes before or after it.
  const FolderLock working(folder_, FolderLock::Mode::Shared);
  refuseIfMovedAway("renamed");
  IntentRecord record = writeIntent(parentFolder(), {IntentOperation::RenameReport, name(), oldName, newName, L"", {}});
  const std::wstring oldPath = concatPath(folder_, oldName), newPath = concatPath(folder_, newName);
  const MoveFailure failed = moveFolderAndFileSaying(oldPath, newPath, L".cln");
  clearIntent(record);
  if (failed.error != 0)
    throw std::runtime_error("The report '" + toUtf8(oldName) + "' of the model '" + toUtf8(name()) +
                             "' cannot be renamed to '" + toUtf8(newName) + "': '" + toUtf8(failed.path) +
                             "' cannot be moved (" + systemErrorText(failed.error) + "); nothing was renamed");
  moveClassification(position, newName);
  return true;
}

void FileSystemModelFamily::rename(const std::wstring& newName) {
  checkStoreName(newName, "model");
  ModelFamily::rename(newName);
  folder_ = concatPath(orvane::parentFolder(folder_), newName);
  familyFile_ = folder_ + L".xml";
  serializer_ = std::make_shared<DisconnectedXmlSerializer>(familyFile_, false, false);
  config_->setFamily(serializer_, folder_);
  // The order of the set does not change: it rests on the definitions, and the miscellaneous
  // cluster stays last. Every cluster takes the name the next start gives it, so its results
  // tables are named alike before and after a restart (clusterMainTableName).
  for (const ConcreteModelPtr& model : models_) {
    model->setSerializer(std::make_shared<CompoundXMLSerializer>(serializer_, clusterFilePath(*model, L"xml")));
    model->setDisplayName(model->isMiscCluster() ? miscClusterName(miscName_, newName)
                                                 : clusterName(model->singleCluster()));
  }
}

bool FileSystemModelFamily::hasTypeName() { return hasTypeName_; }

bool FileSystemModelFamily::readTypeName() const {
  const auto document = serializer_->openDocument(false, false);
  return !XmlElement(document->documentElement()).isAttributeMissing(L"typeName");
}

}  // namespace orvane
