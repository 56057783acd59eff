// The classified events of one cluster in one report: where they live (the cluster's results
// database in the report's folder, named by the cluster's GUID, with the main table "M_" +
// the cluster name and its "_Seq" and "_Aspects" tables) and the store a classification run
// writes them through. Constructing it opens nothing.
//
// The object keeps its own copy of the model columns. Thread rule: one thread at a time.
#pragma once

#include <memory>
#include <string>

#include "analysis/base/model_columns.h"

namespace orvane {

class Classification;
class ConcreteModel;
class FieldDescriptors;
class RawColumnSet;
struct ClassifiedEventsInJetDB;

class ClusterClassificationResults {
 public:
  // singleEvent: the model compiles single events, not sequences. Names a store would refuse
  // (a GUID that is no file name, a cluster name that is no table name) throw
  // std::runtime_error here, before any file is touched.
  ClusterClassificationResults(const Classification& report, const ConcreteModel& model, const ModelColumns& columns,
                               bool singleEvent);

  const std::wstring& databasePath() const noexcept { return databasePath_; }
  const std::wstring& mainTable() const noexcept { return mainTable_; }
  const ModelColumns& columns() const noexcept { return columns_; }
  bool singleEvent() const noexcept { return singleEvent_; }
  // True when the results database exists.
  bool hasResults() const;

  // A store on the results database with the verdict texts of classification; without
  // keepExisting an existing database is replaced. What the store raises propagates.
  std::unique_ptr<ClassifiedEventsInJetDB> createEventStore(const RawColumnSet* rawColumns,
                                                            const FieldDescriptors& sourceFields,
                                                            bool keepExisting) const;

 private:
  std::wstring databasePath_;
  std::wstring mainTable_;
  ModelColumns columns_;
  bool singleEvent_;
};

}  // namespace orvane
