// What the automation objects need of one model family of the model store, and the two lookups
// that Model and ClassificationTarget share.
//
// The objects keep nothing open between calls: each call that needs a family opens it afresh
// through the module's family opener (the model tree of the model folder, looked up by name
// ignoring case) and lets it go when the call ends. The opener is installed once by whoever
// wires the module to another model store (tests do).
//
// Errors: the lookups throw std::runtime_error with the texts below, so that automation callers
// get E_FAIL without a message; what an opener or a family throws reaches the caller as it is.
// Thread rule: an opened family belongs to the calling thread; installing the opener is done
// before any object is used. Without an installed opener the families are those of the model
// tree on disk (FileSystemSimpleModelTree of the model folder, model_tree_family_access.h).
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "analysis/base/model_columns.h"
#include "analysis/datasource/data_source.h"
#include "analysis/engine/sequence_settings.h"
#include "analysis/store/concrete_model.h"
#include "analysis/store/serializer.h"

namespace orvane {

// A cluster model of a family as far as the automation objects use it.
struct ClusterModelInfo {
  std::shared_ptr<const ConcreteModel> model;  // names the cluster's results database and main table
  ModelColumns columns;
  SequenceSettings sequence;
};

class ModelFamilyAccess {
 public:
  virtual ~ModelFamilyAccess() = default;

  virtual std::wstring name() const = 0;
  // The family's own folder (where its cluster files lie).
  virtual std::wstring folderPath() const = 0;
  // The family-level sections.
  virtual void loadModelColumns(ModelColumns& columns) = 0;
  virtual void loadTrainingSettings(TrainingSettings& settings) = 0;
  // The cluster whose GUID equals the text ignoring case, or nothing.
  virtual std::optional<ClusterModelInfo> findCluster(const std::wstring& clusterGuid) = 0;
  // The family's training source over its training period and traffic type, restricted to the
  // cluster when one is named (its definition's filter; for the miscellaneous cluster the rows
  // no other cluster takes) and then ordered by the cluster's grouping and time columns when
  // its sequence settings sort the data. Null when the family has no training source; a
  // cluster that cannot be found throws the error of findClusterModel.
  virtual std::shared_ptr<DataSource> openTrainingSource(const std::optional<std::wstring>& clusterGuid) = 0;
};

using ModelFamilyOpener =
    std::function<std::unique_ptr<ModelFamilyAccess>(const std::wstring& modelFolder, const std::wstring& name)>;

// Installs the opener (an opener returns null for a name that no family has); returns the
// previous one.
ModelFamilyOpener setModelFamilyOpener(ModelFamilyOpener opener);

// The family named name in modelFolder; std::runtime_error "Model [<name>] could not be found".
std::unique_ptr<ModelFamilyAccess> findModelFamily(const std::wstring& name, const std::wstring& modelFolder);
// The cluster of family whose GUID equals the text ignoring case; std::runtime_error
// "Cluster {<guid>} could not be found in the model [<family>]".
ClusterModelInfo findClusterModel(ModelFamilyAccess& family, const std::wstring& clusterGuid);

// The reserved cluster key that stands for the model as a whole.
inline constexpr wchar_t kWholeModelKey[] = L"Quest-Model";

}  // namespace orvane
