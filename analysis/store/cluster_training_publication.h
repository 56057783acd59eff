// A training of one cluster whose analysis schemas learn beside its model: the cluster's new
// model and the schemas' new trained data are published together, so that a training stopped,
// failed or cut by a crash leaves the cluster's whole baseline as it was.
//
// While the publication lives, the trained data the schemas write for the cluster goes to a
// staged file beside its own ("<variety>-<GUID>.xmldata.training"; trainedDataWritePath), and
// what they read back is the staged file once there is one (trainedDataReadPath). publish()
// then, when anything was staged:
//   1. writes an intent record of its own beside the family (store_intent.h: publish-training,
//      the cluster and a new mark), held until step 4;
//   2. saves the model through the caller's save, which keeps the mark with the learning
//      results (Serializer::saveTraining): this save is the moment the new baseline exists;
//   3. renames every staged file over its own and flushes the folder;
//   4. removes the record.
// A start that finds the record completes step 3 when the model holds the record's mark and
// removes the staged files otherwise (file_system_model_tree.h); a family that opens with
// staged files and no record removes them (what a training cut before step 1 left), unless a
// publication holds the family folder's lock (folder_lock.h), shared from its making to step 1:
// the staged files of a training still going, in this process or another, stay. From step 1 to
// its end its held record is what makes a start leave it alone, and the model's save may tidy
// the family folder (xml_document.h). Two trainings of different clusters of one family have
// a record each, and each is settled on its own. Nothing staged: publish() only saves the
// model (without a mark). A publication destroyed unpublished removes what it staged.
//
// Failures: what the save throws propagates before anything was renamed (the start then undoes
// the record); a failed rename throws std::system_error and leaves the record for the next
// start to complete. One training of a cluster at a time, in one process. The staging table is process-wide and locked; a publication
// belongs to the thread that made it.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "platform/win32/folder_lock.h"

namespace orvane {

class ConcreteModel;
class ModelFamily;

// The suffix of a staged file of trained data.
inline constexpr wchar_t kStagedTrainedDataSuffix[] = L".training";

class ClusterTrainingPublication {
 public:
  // Removes what an earlier cut training of the cluster staged, and stages from now on.
  ClusterTrainingPublication(ModelFamily& family, const ConcreteModel& model);
  ~ClusterTrainingPublication();
  ClusterTrainingPublication(const ClusterTrainingPublication&) = delete;
  ClusterTrainingPublication& operator=(const ClusterTrainingPublication&) = delete;

  // Steps 1 to 4 above; saveModel gets the mark to keep (empty when nothing was staged).
  void publish(const std::function<void(const std::wstring& mark)>& saveModel);

 private:
  const ConcreteModel& model_;
  std::wstring folder_;        // the family's
  std::wstring intentFolder_;  // where its intent records lie
  std::wstring family_;
  std::wstring cluster_;
  FolderLock training_;  // the family folder's, shared until the record is written
  bool published_ = false;
};

// The staged files of the cluster in a family folder (full paths).
std::vector<std::wstring> stagedTrainedData(const std::wstring& familyFolder, const std::wstring& clusterGUID);
// Renames each staged file of the cluster over its own and flushes the folder; how many. The
// first rename that fails throws std::system_error.
std::size_t putStagedTrainedDataInPlace(const std::wstring& familyFolder, const std::wstring& clusterGUID);
// Deletes the staged files of the cluster (every cluster's for an empty GUID); their paths.
std::vector<std::wstring> removeStagedTrainedData(const std::wstring& familyFolder, const std::wstring& clusterGUID);
// Deletes the staged files of every cluster, what trainings cut before their publication left,
// unless a publication (of any process) holds the folder or the family has an intent record;
// their paths.
std::vector<std::wstring> removeCutTrainingData(const std::wstring& familyFolder);
// How a cut publication was settled: completed (the new baseline stands) or not (the previous
// one stays), and how many staged files were put in place or removed.
struct TrainingSettlement {
  bool completed = false;
  std::size_t files = 0;
};
// Finishes a publication cut after its intent record was written, as its record says (the mark)
// and the model's learning results hold (modelMark): the staged files are put in place when the
// two agree, deleted otherwise. The caller then removes the record.
TrainingSettlement settleTrainingPublication(const std::wstring& familyFolder, const std::wstring& clusterGUID,
                                             const std::wstring& mark, const std::wstring& modelMark);

// Where the trained data file at path, of the cluster, is written now: its staged file while
// the cluster's training is being published in this process, else path.
std::wstring trainedDataWritePath(const std::wstring& path, const std::wstring& clusterGUID);
// Where it is read: the staged file when that training has written one, else path.
std::wstring trainedDataReadPath(const std::wstring& path, const std::wstring& clusterGUID);

}  // namespace orvane
