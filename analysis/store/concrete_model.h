// The model tree that the console and the runs work on (model_tree.h has the family and the
// tree): ConcreteModel is one cluster model of a family and Classification one report of it.
//
// ConcreteModel: display name, the cluster's GUID (36 upper-case characters without braces, the
// key of every file of the cluster), the owning family (not owned; null for a model made on
// its own), its definition (null for the miscellaneous cluster) and its serializer.
//
// Objects are held through shared pointers and used by one thread at a time (no locks; the
// reference counts need not be atomic).
#pragma once

#include <memory>
#include <string>
#include <utility>

#include "analysis/store/cluster_definition.h"
#include "analysis/store/serializer.h"

namespace orvane {

class ModelFamily;

class ConcreteModel {
 public:
  // A cluster model with nothing behind it but its names (the results stores need no more).
  ConcreteModel(std::wstring displayName, std::wstring clusterGUID)
      : displayName_(std::move(displayName)), clusterGUID_(std::move(clusterGUID)) {}
  ConcreteModel(std::wstring displayName, std::wstring clusterGUID, ModelFamily* family, SingleClusterPtr definition,
                SerializerPtr serializer);
  ConcreteModel(const ConcreteModel&) = delete;
  ConcreteModel& operator=(const ConcreteModel&) = delete;
  virtual ~ConcreteModel() = default;

  const std::wstring& displayName() const noexcept { return displayName_; }
  void setDisplayName(std::wstring name);
  // As read from the cluster's files: check it before it becomes part of a path.
  const std::wstring& clusterGUID() const noexcept { return clusterGUID_; }
  ModelFamily* family() const noexcept { return family_; }
  bool isMiscCluster() const noexcept { return !definition_; }
  const SingleClusterPtr& singleCluster() const noexcept { return definition_; }
  // The cluster's serializer; std::logic_error for a model made without one.
  Serializer& serializer() const;
  void setSerializer(SerializerPtr serializer) { serializer_ = std::move(serializer); }

  // The text that orders the models of a family (the definition's display text without a
  // length limit, the display name for an empty one).
  const std::wstring& orderingText() const noexcept { return orderingText_; }

  // The serializer holds learning results.
  bool isTrained() const;
  // Trained, or else at least one enabled training rule, or else at least one precedent.
  bool canClassify() const;
  // clearTraining through the family (ModelFamily::resetClusterTraining), which may guard it
  // against a crash; a model without a family clears its training itself.
  virtual void resetTraining();
  // removeFromClassifications, then the learning results are cleared and committed, and the
  // record of the cluster's last training goes (run_outcome_record.h).
  void clearTraining();
  // Deletes this cluster's results (not its markers) in every report of the family.
  virtual void removeFromClassifications();

 private:
  std::wstring displayName_;
  std::wstring clusterGUID_;
  ModelFamily* family_ = nullptr;
  SingleClusterPtr definition_;
  SerializerPtr serializer_;
  std::wstring orderingText_;
};

using ConcreteModelPtr = std::shared_ptr<ConcreteModel>;

// The order of a family's models: every other cluster by its ordering text ignoring case,
// the miscellaneous cluster last; two miscellaneous clusters are equivalent.
struct ClusterOrder {
  bool operator()(const ConcreteModelPtr& a, const ConcreteModelPtr& b) const;
};

// One report of a family, whose results are kept per cluster.
class Classification {
 public:
  Classification(std::wstring name, ModelFamily* family) : name_(std::move(name)), family_(family) {}
  Classification(const Classification&) = delete;
  Classification& operator=(const Classification&) = delete;
  virtual ~Classification() = default;

  const std::wstring& name() const noexcept { return name_; }
  ModelFamily* family() const noexcept { return family_; }

  virtual void setName(const std::wstring& name) { name_ = name; }
  // Deletes the results of every cluster of the family (markers stay).
  virtual void deleteAllClusterResults() = 0;
  // Marks that the report covers the cluster.
  virtual void addCluster(const ConcreteModel& model) = 0;
  // Deletes the cluster's results with the record of its last Analyze (run_outcome_record.h),
  // and its marker when alsoMarker is true.
  virtual void deleteClusterResults(const ConcreteModel& model, bool alsoMarker) = 0;
  // The folder of the report's results.
  virtual std::wstring folderPath() const = 0;

 private:
  std::wstring name_;
  ModelFamily* family_;
};

using ClassificationPtr = std::shared_ptr<Classification>;

}  // namespace orvane
