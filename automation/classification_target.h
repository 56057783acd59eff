// CClassificationTarget: where a classification schema and the console's runs write per-event
// results: the classified-events store of one cluster (ClassifiedEventsInJetDB), made lazily
// from the model's columns and sequence settings the first time it is needed, or lent by the
// console (impl_rawJetTarget with the handle of a StoreLoan, analysis/store/store_loan.h).
//
// Set-up needs modelName, clusterGUID and the columns of the source to be written (setupSelfFor,
// or the first startNewSequence's source). The cluster key "Quest-Model" (exact case) is the
// model as a whole: its document "<model>.sdmm.xml" and database "<model>.mdb" lie in the model
// folder, the model name checked first as a plain name (checkResultName), so nothing outside
// that folder is read, created or deleted. Any other key is a cluster of the family: its
// database is "cluster-<cluster>.mdb" in targetFolder, and an owned store builds its results
// beside it in an unfinished file of its own, as a console run does
// (analysis/store/unfinished_results.h): they replace the database when the store is released
// (clearUp, another store lent, or the object's end), whatever other runs do meanwhile.
//
// Members run under the method guard (automation_object.h): set-up messages, lookup failures
// and document errors are E_FAIL; database errors keep their code and are shown; a malformed
// token array is E_UNEXPECTED; an argument that is no DataSource of this process, or a handle
// that names no lent store, is E_INVALIDARG; empty texts given to the four text properties, and a
// modelFolder or targetFolder outside the models folder (settings_paths.h), are E_INVALIDARG
// and change nothing.
//
// Single-apartment: the object and its store belong to the thread that made them.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "analysis/base/model_columns.h"
#include "analysis/datasource/field_descriptors.h"
#include "analysis/engine/raw_column_set.h"
#include "analysis/engine/topmost_result.h"
#include "analysis/store/classified_events_in_jet_db.h"
#include "analysis/store/unfinished_results.h"
#include "automation/automation_object.h"
#include "idl/automation.h"

namespace orvane {

class CClassificationTarget : public AutomationObject<CClassificationTarget, idl::ClassificationTargetClass> {
 public:
  CClassificationTarget() = default;
  ~CClassificationTarget() override;

  // The store's database as a scriptable Connection (setting the store up when there is none).
  Variant connection();
  // One row of the source's current values (the recorded columns that are not null) with the
  // tokens (an array of numbers; EMPTY for none).
  void startNewSequence(const Variant& ds, const Variant& tokenizedData);
  std::wstring modelName() const { return modelName_; }
  void setModelName(const Variant& value);
  std::wstring clusterGuid() const { return clusterGuid_; }
  void setClusterGuid(const Variant& value);
  // Basis event, typical event, reclassified event, classified by rule, impossible to estimate;
  // used by the next set-up.
  void setStandardTopmostNames(const Variant& basis, const Variant& typical, const Variant& reclassified,
                               const Variant& byRule, const Variant& impossible);
  // Records the columns of the DataSource ds (E_INVALIDARG, nothing changed, for any other object).
  void setupSelfFor(const Variant& ds);
  // Releases the store (an owned one is closed and, for a cluster, its results put over the
  // previous ones; a lent one is left to its owner); with deleteMDB non-zero the owned store's
  // results are dropped instead, and the database file set-up would use is deleted, with its
  // journal (a failed deletion is not reported).
  void clearUp(std::int32_t deleteMdb);
  // Runs the selected SQL resources of a schema file on the store's database, each text first
  // rewritten by preprocessor.preprocessSql (schema_sql_statements.h).
  void runSqlStatements(const std::wstring& wscPath, const Variant& idPrefix, const Variant& preprocessor);
  // The store's main table; a null text when there is no store.
  Variant mainTableName() const;
  void setMainTableName(const Variant& value);  // E_NOTIMPL
  std::int32_t inProcClassInstance();
  void setRawJetTarget(std::int64_t loanHandle);
  std::wstring modelFolder() const { return modelFolder_; }
  void setModelFolder(const Variant& value);
  std::wstring targetFolder() const { return targetFolder_; }
  void setTargetFolder(const Variant& value);

  // For the other objects of the module: the store, set up when there is none.
  ClassifiedEventsInJetDB& store();
  ComPtr<ado::Connection> storeConnection() { return store().connection; }

 private:
  void prepareJetTarget();
  // Closes an owned store and publishes its results (or, without publish, drops them); a lent
  // one is left to its owner. A failed publishing throws, the previous results then stay.
  void releaseStore(bool publish);

  std::wstring modelName_, clusterGuid_, modelFolder_, targetFolder_;
  StandardTopmostNames topmostNames_;
  FieldDescriptors futureFields_;
  // Declared before the store, which refers to them and so must go first.
  std::unique_ptr<ModelColumns> storeColumns_;
  std::unique_ptr<RawColumnSet> rawColumns_;
  // Where an owned store of a cluster writes until it is published; outlives the store.
  std::unique_ptr<UnfinishedResults> unfinished_;
  std::unique_ptr<ClassifiedEventsInJetDB> ownedStore_;
  ClassifiedEventsInJetDB* jetTarget_ = nullptr;
};

// The ClassificationTarget object of this process behind an argument: itself, or the object its
// impl_getInProcClassInstance names; ComError E_INVALIDARG when neither.
CClassificationTarget& resolveClassificationTargetArgument(const Variant& argument);

}  // namespace orvane
