// The model tree: ModelFamily (one model family: its cluster models in cluster order, its
// reports by name, its configuration) and SimpleModelTree (the families of one model type by
// name). The folder-backed implementations are file_system_model_family.h and
// file_system_model_tree.h.
//
// Failures: the shared logic here throws nothing of its own; what the serializers, the
// configuration and the storage throw passes through. A family rename to a name in use (ignoring
// case) is refused and changes nothing; a report rename to one returns false.
//
// One thread at a time (the console's, or a run's worker while the console waits); no locks.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "analysis/store/concrete_model.h"
#include "analysis/store/rename_result.h"
#include "analysis/store/family_config.h"

namespace orvane {


class ModelFamily {
 public:
  using config = ModelFamilyConfig;
  using ModelSet = std::set<ConcreteModelPtr, ClusterOrder>;
  using ModelIterator = ModelSet::const_iterator;
  using ClassificationMap = std::map<std::wstring, ClassificationPtr>;
  using ClassificationIterator = ClassificationMap::iterator;

  explicit ModelFamily(std::wstring name) : name_(std::move(name)) {}
  ModelFamily(const ModelFamily&) = delete;
  ModelFamily& operator=(const ModelFamily&) = delete;
  virtual ~ModelFamily() = default;

  const std::wstring& name() const noexcept { return name_; }

  // Sets the name (implementations also point their storage at it).
  virtual void rename(const std::wstring& newName) { name_ = newName; }
  // The family was made from a model type that carries a type name.
  virtual bool hasTypeName() = 0;
  // A cluster model for the definition, or the miscellaneous cluster named miscName when the
  // definition is empty; the position of the new model, or of the equivalent one already there.
  virtual ModelIterator createCluster(const SingleClusterPtr& definition, const std::wstring& miscName) = 0;
  // Deletes a cluster model and its stored results.
  virtual void deleteCluster(ModelIterator position) = 0;
  // Clears the training and the results of every cluster (ConcreteModel::clearTraining).
  virtual void resetTraining();
  // Clears one cluster's training and results.
  virtual void resetClusterTraining(ConcreteModel& model);
  virtual config& configuration() = 0;
  virtual std::wstring folderPath() const = 0;
  virtual std::wstring parentFolder() const = 0;
  virtual ClassificationIterator createClassification(const std::wstring& name) = 0;
  virtual void deleteClassification(ClassificationIterator position) = 0;
  // As SimpleModelTree::lastDeletionNote, for the last deleteClassification.
  virtual std::wstring lastDeletionNote() const { return {}; }
  // False when newName differs from the name ignoring case and is not free.
  virtual bool renameClassification(ClassificationIterator position, const std::wstring& newName);
  // prefix followed by the first number from 1 on that gives a free name; "" when none is free
  // below 2147483647.
  virtual std::wstring uniqueClassificationName(const std::wstring& prefix) const;
  // The definition's display text with values cut to 12 characters, the family name for an
  // empty definition.
  virtual std::wstring clusterName(const SingleClusterPtr& definition) const;
  // No report has that name, ignoring case.
  virtual bool isClassificationNameFree(const std::wstring& name) const;

  bool isEmpty() const noexcept { return models_.empty(); }
  std::size_t modelCount() const noexcept { return models_.size(); }
  ModelIterator modelsBegin() const noexcept { return models_.begin(); }
  ModelIterator modelsEnd() const noexcept { return models_.end(); }
  ClassificationIterator classificationsBegin() noexcept { return classifications_.begin(); }
  ClassificationIterator classificationsEnd() noexcept { return classifications_.end(); }
  std::size_t classificationCount() const noexcept { return classifications_.size(); }
  bool hasNoClassifications() const noexcept { return classifications_.empty(); }

  bool hasMiscCluster() const;
  // A cluster other than the miscellaneous one has an equal definition.
  bool hasClusterWithDefinition(const SingleCluster& definition) const;
  // With a non-empty definition and an empty miscText: the first other cluster whose
  // definition equals it, else the end. Otherwise the miscellaneous cluster, or the end.
  ModelIterator findClusterForDefinition(const SingleClusterPtr& definition, const std::wstring& miscText) const;
  // The model whose clusterGUID equals text ignoring case, else the end.
  ModelIterator findClusterByName(const std::wstring& text) const;
  ClassificationIterator findClassification(const std::wstring& name);
  // A NOT-OR group of the filters of every other cluster, in set order.
  EventFilterClausePtr buildMiscClusterFilter() const;

 protected:
  // Renames the report and moves its entry, without any check.
  ClassificationIterator moveClassification(ClassificationIterator position, const std::wstring& newName);

  ModelSet models_;
  ClassificationMap classifications_;

 private:
  std::wstring name_;
};

using ModelFamilyPtr = std::shared_ptr<ModelFamily>;

// The name that run lines and page titles give a cluster model: the family's for a family made
// from a built-in model type (whose one cluster may carry a name of its own), else the cluster's
// display name.
std::wstring shownClusterName(const ConcreteModel& model);

// A family found on disk whose files could not be opened: listed so that the user sees it and
// can delete it, never opened.
struct DamagedFamily {
  std::wstring name;
  std::wstring familyFile;
  std::wstring reason;  // readable, without the file's bytes (load_failure.h)
};

class SimpleModelTree {
 public:
  using FamilyMap = std::map<std::wstring, ModelFamilyPtr>;
  using FamilyIterator = FamilyMap::iterator;

  SimpleModelTree() = default;
  SimpleModelTree(const SimpleModelTree&) = delete;
  SimpleModelTree& operator=(const SimpleModelTree&) = delete;
  virtual ~SimpleModelTree() = default;

  // What a new family needs before it counts as created (its first settings, its first
  // cluster): run on the new family inside the creation; what it throws undoes the creation.
  using FamilyInitializer = std::function<void(ModelFamily&)>;

  virtual FamilyIterator createModel(const std::wstring& name, const FamilyInitializer& initialize) = 0;
  virtual FamilyIterator createModelFromFile(const std::wstring& name, const std::wstring& sourceFile,
                                             const FamilyInitializer& initialize) = 0;
  FamilyIterator createModel(const std::wstring& name) { return createModel(name, {}); }
  FamilyIterator createModelFromFile(const std::wstring& name, const std::wstring& sourceFile) {
    return createModelFromFile(name, sourceFile, {});
  }
  virtual void deleteModel(FamilyIterator position) = 0;
  // What the last deletion (of a model, or of a report for a family) left as it was although
  // it stood in the deleted folder's place, as a sentence for the answer; "" when nothing.
  virtual std::wstring lastDeletionNote() const { return {}; }
  // Renames the family at position, after checkRename's verdict: only kRenamed changes
  // anything. Storage failures other than a move that could not be made pass through.
  virtual RenameResult renameModel(FamilyIterator position, const std::wstring& newName);
  // The one decision on a rename, before anything moves: kUnchanged for an empty name or the
  // family's own; kInvalidName (checkNewStoreName's sentence) for a name a user may not give;
  // kNameTaken ("Model with the name '<name>' already exists.") for a name that is not free,
  // which a change of case only is too (two such names would be one folder on a case-blind
  // file system); else kRenamed, meaning the rename may go ahead.
  RenameResult checkRename(FamilyIterator position, const std::wstring& newName) const;
  virtual std::wstring uniqueModelName(const std::wstring& prefix) const;
  // No family has that name, ignoring case.
  virtual bool isNameFree(const std::wstring& name) const;

  // The families that could not be opened, in name order; none in a tree that keeps no files.
  virtual std::vector<DamagedFamily> damagedFamilies() const { return {}; }
  // Deletes the files of the damaged family of that name; false when there is none. Failures
  // of the file system throw and leave the family listed.
  virtual bool deleteDamagedModel(const std::wstring& /*name*/) { return false; }
  // Every item skipped or found damaged while opening, one line each: "<path>: <reason>".
  virtual std::vector<std::wstring> problems() const { return {}; }
  // What opening repaired after a crash cut an operation, one readable line each.
  virtual std::vector<std::wstring> repairs() const { return {}; }
  // A new tree over the same storage as it is now; nullptr for a tree that keeps nothing to
  // read again. This tree is left as it is.
  virtual std::shared_ptr<SimpleModelTree> reopened() const { return nullptr; }

  FamilyIterator begin() noexcept { return families_.begin(); }
  FamilyIterator end() noexcept { return families_.end(); }
  std::size_t size() const noexcept { return families_.size(); }
  FamilyIterator find(const std::wstring& name) { return families_.find(name); }

 protected:
  // Renames the family and moves its entry, without any check.
  FamilyIterator moveFamily(FamilyIterator position, const std::wstring& newName);

  FamilyMap families_;
};

// The first candidate prefix+1, prefix+2 ... that isFree accepts; "" when none below INT32_MAX.
template <class IsFree>
std::wstring firstFreeNumberedName(const std::wstring& prefix, IsFree isFree) {
  for (std::int32_t i = 1; i < 2147483647; ++i) {
    std::wstring candidate = prefix + std::to_wstring(i);
    if (isFree(candidate)) return candidate;
  }
  return {};
}

}  // namespace orvane
