#include "analysis/store/cluster_training_publication.h"

#include <errno.h>
#include <stdio.h>

#include <mutex>
#include <set>

#include "analysis/base/diagnostic_log.h"
#include "analysis/base/guid_string.h"
#include "analysis/store/model_tree.h"
#include "analysis/store/store_intent.h"
#include "platform/oleaut/text_case.h"
#include "platform/oleaut/utf8.h"
#include "platform/win32/file_ops.h"
#include "platform/win32/last_error.h"
#include "platform/win32/path.h"
#include "platform/win32/path_utilities.h"

namespace orvane {
namespace {

// The clusters whose training is being published in this process, by their GUIDs folded.
struct Staging {
  std::mutex mutex;
  std::set<std::wstring> clusters;
};

Staging& staging() {
  static Staging table;
  return table;
}

bool isStaging(const std::wstring& clusterGUID) {
  Staging& table = staging();
  const std::lock_guard lock(table.mutex);
  return table.clusters.count(foldCase(clusterGUID)) > 0;
}

std::wstring stagedPattern(const std::wstring& clusterGUID) {
  return (clusterGUID.empty() ? std::wstring(L"*") : L"*-" + clusterGUID) + L".xmldata" + kStagedTrainedDataSuffix;
}

}  // namespace

std::vector<std::wstring> stagedTrainedData(const std::wstring& familyFolder, const std::wstring& clusterGUID) {
  std::vector<std::wstring> paths;
  if (!directoryExists(familyFolder)) return paths;
  for (const std::wstring& name : listFiles(familyFolder))
    if (matchesWildcard(name, stagedPattern(clusterGUID))) paths.push_back(concatPath(familyFolder, name));
  return paths;
}

std::size_t putStagedTrainedDataInPlace(const std::wstring& familyFolder, const std::wstring& clusterGUID) {
  constexpr std::size_t kSuffixLength = std::char_traits<wchar_t>::length(kStagedTrainedDataSuffix);
  const std::vector<std::wstring> staged = stagedTrainedData(familyFolder, clusterGUID);
  for (const std::wstring& file : staged) {
    const std::wstring own = file.substr(0, file.size() - kSuffixLength);
    // Over the data of the previous training in one step, as every save replaces a file.
    if (::rename(toUtf8(file).c_str(), toUtf8(own).c_str()) != 0)
      throwSystemError(errno, "Cannot put the trained data '" + toUtf8(own) + "' in place");
  }
  syncFolder(familyFolder);
  return staged.size();
}

std::vector<std::wstring> removeStagedTrainedData(const std::wstring& familyFolder, const std::wstring& clusterGUID) {
  std::vector<std::wstring> removed;
  for (const std::wstring& staged : stagedTrainedData(familyFolder, clusterGUID))
    if (deleteFile(staged)) removed.push_back(staged);
  if (!removed.empty()) syncFolder(familyFolder);
  return removed;
}

std::vector<std::wstring> removeCutTrainingData(const std::wstring& familyFolder) {
  std::vector<std::wstring> removed;
  // The family is opened afresh during a training, by the automation objects here or by another
  // process: while a publication holds the folder, or its record is written, its staged files
  // stay (a record a cut left is settled by the next start).
  const FolderLock noTraining(familyFolder, FolderLock::Mode::ExclusiveIfFree);
  if (!noTraining.held()) return removed;
  if (hasIntentRecord(parentFolder(familyFolder), fileName(familyFolder))) return removed;
  for (const std::wstring& staged : stagedTrainedData(familyFolder, L""))
    if (deleteFile(staged)) removed.push_back(staged);
  if (!removed.empty()) syncFolder(familyFolder);
  return removed;
}

TrainingSettlement settleTrainingPublication(const std::wstring& familyFolder, const std::wstring& clusterGUID,
                                             const std::wstring& mark, const std::wstring& modelMark) {
  if (!mark.empty() && modelMark == mark) return {true, putStagedTrainedDataInPlace(familyFolder, clusterGUID)};
  return {false, removeStagedTrainedData(familyFolder, clusterGUID).size()};
}

std::wstring trainedDataWritePath(const std::wstring& path, const std::wstring& clusterGUID) {
  return isStaging(clusterGUID) ? path + kStagedTrainedDataSuffix : path;
}

std::wstring trainedDataReadPath(const std::wstring& path, const std::wstring& clusterGUID) {
  if (!isStaging(clusterGUID)) return path;
  const std::wstring staged = path + kStagedTrainedDataSuffix;
  return fileExists(staged) ? staged : path;
}

ClusterTrainingPublication::ClusterTrainingPublication(ModelFamily& family, const ConcreteModel& model)
    : model_(model),
      folder_(family.folderPath()),
      intentFolder_(family.parentFolder()),
      family_(family.name()),
      cluster_(model.clusterGUID()),
      training_(folder_, FolderLock::Mode::Shared) {
  removeStagedTrainedData(folder_, cluster_);
  Staging& table = staging();
  const std::lock_guard lock(table.mutex);
  table.clusters.insert(foldCase(cluster_));
}

ClusterTrainingPublication::~ClusterTrainingPublication() {
  {
    Staging& table = staging();
    const std::lock_guard lock(table.mutex);
    table.clusters.erase(foldCase(cluster_));
  }
  if (published_) return;
  try {
    removeStagedTrainedData(folder_, cluster_);
  } catch (const std::exception& e) {
    // What stays is removed when the family next opens.
    debugLogText(L"Staged trained data of a training that ended unpublished stay until the next start: " +
                 fromUtf8(e.what()));
  }
}

void ClusterTrainingPublication::publish(const std::function<void(const std::wstring& mark)>& saveModel) {
  // The model's save removes the side files of its document that no version names, which it
  // may not while anyone holds the family folder: from here on the record keeps the staged
  // files, and its lock says that the record is not one a cut left.
  if (stagedTrainedData(folder_, cluster_).empty()) {
    training_.release();
    saveModel(L"");
    published_ = true;
    return;
  }
  const std::wstring mark = createGuidString(kGuidWithoutBraces);
  IntentRecord record = writeIntent(intentFolder_, {IntentOperation::PublishTraining, family_, L"", mark, cluster_, {}});
  training_.release();
  try {
    saveModel(mark);
  } catch (...) {
    // The save may have reached the file before it failed: the model says which training the
    // cluster holds, and the staged files follow it.
    published_ = true;  // settled here or by the next start, never just removed
    try {
      settleTrainingPublication(folder_, cluster_, mark, model_.serializer().loadTrainingPublication());
      clearIntent(record);
    } catch (const std::exception& e) {
      debugLogText(L"A training's publication stays for the next start to settle: " + fromUtf8(e.what()));
    }
    throw;
  }
  published_ = true;
  putStagedTrainedDataInPlace(folder_, cluster_);
  clearIntent(record);
}

}  // namespace orvane
