// CModel: one model family of the model store for the console's runs and for classification
// schemas: a training source per cluster (getDataSource), the copy of a source's rows into a
// ClassificationTarget (copyClassifiedData), dictionary tokens of a row (tokenizeData,
// dictionary_tables.h) and the schemas' own trained data (trained_cluster_data.h).
//
// Callers put modelFolder, then name (which looks the family up and takes a copy of its
// columns and training settings); the object keeps no family open between calls: each call
// that needs it opens it afresh (model_family_access.h).
//
// Members run under the method guard (automation_object.h): lookup failures and other runtime
// errors are E_FAIL without a message; database errors keep their code and are shown with
// their description; empty texts given to name or modelFolder, and a modelFolder outside the
// models folder, are E_INVALIDARG and change nothing. samplingPercentage and holdoutPercentage are single-precision values changed in
// the object only (0 before name is put); nothing is written back.
//
// Single-apartment: the object belongs to the thread that made it.
#pragma once

#include <cstdint>
#include <string>

#include "analysis/base/model_columns.h"
#include "analysis/store/serializer.h"
#include "automation/automation_object.h"
#include "idl/automation.h"

namespace orvane {

class CModel : public AutomationObject<CModel, idl::ModelClass> {
 public:
  // Always EMPTY (the family's columns are not offered here).
  Variant columns() const { return Variant(); }
  // The token array (VT_ARRAY of VT_R4, lower bound 0, one element per model column) of the
  // current row of the DataSource ds, counted in the dictionary tables of the Connection
  // jetTarget. Any other object as jetTarget is E_POINTER once a discrete column needs it.
  Variant tokenizeData(const Variant& ds, const Variant& jetTarget);
  std::wstring name() const { return name_; }
  void setName(const Variant& value);
  // Always EMPTY.
  Variant namedParameter(const Variant& paramName) const;
  // A new DataSource over the family's training source, restricted to the cluster when
  // clusterGuid is a text (null, EMPTY or omitted: the whole source). A family without a
  // training source is no failure: the call succeeds with a null object (VT_DISPATCH, null),
  // which a script sees as null (`ds === null`). Our dispatch has no success codes besides
  // success itself, so that null is all that tells this case apart. The two flags are
  // accepted and do not change the result.
  Variant dataSource(const Variant& clusterGuid, std::int32_t forTraining, std::int32_t forClassification);
  // Creates the dictionary tables of the model's discrete columns in the target's database,
  // then writes every remaining row of ds into the ClassificationTarget target, each with its
  // tokens when updateDictionaries is non-zero (a row whose tokenizing fails is written with no
  // tokens). A row the target refuses ends the copy with the target's error; an interruption
  // asked for on the calling thread (interruption.h) ends it with E_ABORT.
  void copyClassifiedData(const Variant& ds, const Variant& target, std::int32_t updateDictionaries);
  double samplingPercentage() const { return settings_.samplingPercentage; }
  void setSamplingPercentage(double value) { settings_.samplingPercentage = static_cast<float>(value); }
  double holdoutPercentage() const { return settings_.holdoutPercentage; }
  void setHoldoutPercentage(double value) { settings_.holdoutPercentage = static_cast<float>(value); }
  // Writes the Recordset rsData over the file of (clusterKey, dataVariety); the old file is
  // replaced only once the new one is written. Anything but a Recordset is E_POINTER and the
  // old file stays. While the console publishes a training of the cluster, the data is written
  // beside the file instead, and load and has read it there (cluster_training_publication.h).
  void saveTrainedClusterData(const std::wstring& clusterKey, const std::wstring& dataVariety, const Variant& rsData);
  // A new disconnected Recordset read from that file; a missing file is E_FAIL.
  Variant loadTrainedClusterData(const std::wstring& clusterKey, const std::wstring& dataVariety);
  // -1 when that file exists, else 0.
  std::int32_t hasTrainedClusterData(const std::wstring& clusterKey, const std::wstring& dataVariety);
  std::wstring modelFolder() const { return modelFolder_; }
  void setModelFolder(const Variant& value);

  const ModelColumns& modelColumns() const noexcept { return columns_; }

 private:
  std::wstring name_;
  ModelColumns columns_;
  TrainingSettings settings_;
  std::wstring modelFolder_;
};

// The text of a text setter's argument; ComError E_INVALIDARG for null, EMPTY or "".
std::wstring requiredText(const Variant& value);
// The path a folder setter's argument names; ComError E_INVALIDARG as requiredText, and for a
// path outside the models folder (settings_paths.h): the objects create folders and delete
// databases where they are pointed, and scripts point them.
std::wstring requiredModelsFolderPath(const Variant& value);

}  // namespace orvane
