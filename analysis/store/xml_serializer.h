// XmlSerializer: the Serializer over one model document (root "MiningModel") held in memory.
// Every save changes the document, every load reads it, and commit() writes it atomically to
// its file. Each section is a child of the root found by name (the first of that name; a save
// reuses it or appends it at the end).
//
// Model-definition sections (kept in the family file, shared by its clusters):
//   ModelColumns      one ColumnDefinition per column (type, name, weight, sigmaPower,
//                     discreteAlgorithm, rangeNumber, useSmartStrings and, with smart strings,
//                     stringDelimiters, sortedParts, maxLength, caseSensitive,
//                     stringAlgorithmWeights (2 floats), stringAlgorithmCoeffs (4 floats))
//   SequenceSettings  isTrivial, maxLength, useDataSorting, maximalRowSpread, timeColumnName,
//                     minimalSecondsBetweenEvents, maximalSecondsBetweenEvents; Grouping/Column
//   TrainingSettings  the eleven members of TrainingSettings
//   TrainingFilters   nothing, or one EventFilterClause (filter_xml.h)
//   TrainingRules     one EventRule per rule
//   CustomSchemas     CustomSchema progId (the script's path relative to the model folder)
//                     with one Properties name + variant value per property
// Trained-cluster sections (kept in each cluster's own document):
//   ModelStatistics   longestSequence; one ColumnStatistics per column (columnName; continuous:
//                     N sigma sum sumOfSquares weightDivSigma; discrete: a Dictionary, then
//                     with smart strings weighDivNColumns StringMatrixWidth StringMatrixHeight,
//                     otherwise probabilities (entries + 1 floats) weightDivNStates2)
//   BasisEventsList   one BasisEvent per basis event (id from 1, length, Values,
//                     CompiledValues) with its ClassifiedEvent description
//   LearningResults   algorithmType etta quadraticForm weights memberships xweights yweights
//                     zweights xcenter ycenter zcenter; trainingPublication, the mark of the
//                     publication the training came with (none without one)
//   Precedents        one Precedent (colNum length Values membership includeInTraining
//                     creationTime, LiteralValue variant elements) per precedent
//   Properties3D_<n>  the view of chart n
//
// A file whose document element is not MiningModel is refused when it is opened (xml_load_error
// naming the file), so that no section of another kind of document is read as a model's.
//
// Loads are all or nothing: a section that fails to read leaves the caller's record as it was.
// Failures: a required section missing ComError E_POINTER; a required attribute missing
// attribute_missing; text that does not convert ComError; an enumeration outside its table
// "Invalid Value <n> for enum <Name>"; arrays as XmlElement; anything else std::runtime_error
// naming what is wrong.
//
// One thread at a time.
#pragma once

#include <string>
#include <vector>

#include "analysis/store/serializer.h"
#include "platform/xml/xml_document.h"

namespace orvane {

class XmlSerializer final : public Serializer, public XmlDocument {
 public:
  // create: a new empty document (xml_file_exists when failIfExists and the file exists);
  // otherwise the file is loaded (the load error of XmlDocument).
  XmlSerializer(const std::wstring& path, bool create, bool failIfExists);

  void saveModelColumns(const ModelColumns& columns) override;
  void saveSequenceSettings(const SequenceSettings& settings) override;
  void saveTrainingSettings(const TrainingSettings& settings) override;
  void saveTrainingFilters(EventFilterClausePtr filter) override;
  // Replaces the statistics alone: the basis events and learning results stay, so statistics
  // grown by values appended to the dictionaries (a mark) keep the cluster trained. Whoever
  // saves statistics that renumber the dictionaries (a training) clears the learning results
  // first. A string column without its matrix is written with its dictionary's size as the
  // matrix size.
  void saveModelStatistics(const ModelStatistics& statistics) override;
  void saveBasisEventsList(const LearningResults& results, const CompiledEventList& basisEvents,
                           const ModelStatistics& statistics, const std::vector<float>& xWeights,
                           const std::vector<float>& yWeights, const std::vector<float>& zWeights) override;
  void saveTrainingRules(const EventRuleList& rules) override;
  void savePrecedents(const PrecedentSet& precedents) override;
  void saveProperties3D(std::int32_t chart, const Properties3D& view) override;
  // Scripts inside modelFolder are stored by their relative path; others by their full path
  // (which loading then refuses). Stored schemas that loading skipped (file missing or outside
  // the folder) and that the map does not replace are kept.
  void saveCustomSchemas(const std::wstring& modelFolder, const CustomSchemaMap& schemas) override;
  // XmlDocument::save.
  void commit() override;

  void loadModelColumns(ModelColumns& columns) override;
  void loadSequenceSettings(SequenceSettings& settings) override;
  void loadTrainingSettings(TrainingSettings& settings) override;
  void loadTrainingFilters(EventFilterClausePtr& filter, const ModelColumns& columns,
                           const RawColumnSet* rawColumns) override;
  // More ColumnStatistics elements than columns is an error (the document was trained on other
  // columns); fewer leaves the last columns fresh.
  void loadModelStatistics(const ModelColumns& columns, ModelStatistics& statistics, bool trainingRun) override;
  // A basis event whose discrete value is no entry of its column's dictionary in statistics
  // is refused (std::runtime_error naming the event and the column).
  void loadBasisEventsList(const ModelStatistics& statistics, LearningResults& results,
                           CompiledEventList& basisEvents) override;
  void loadCoordinateWeights(std::vector<float>& x, std::vector<float>& y, std::vector<float>& z) override;
  void loadTrainingRules(EventRuleList& rules, const ModelColumns& columns, const RawColumnSet* rawColumns) override;
  void loadPrecedents(PrecedentSet& precedents) override;
  void loadProperties3D(std::int32_t chart, Properties3D& view) override;
  // A progId that is absolute, climbs out with "..", or leads outside the folder through a
  // link, and one whose file is missing, is left out of schemas and listed in
  // skippedSchemas(); it stays in the document. A property that names a place in the family's
  // own folder as it was when written (before the models folder moved) is read as that place in
  // the folder beside this file now (own_folder_paths.h).
  void loadCustomSchemas(const std::wstring& modelFolder, CustomSchemaMap& schemas) override;
  bool hasLearningResults() override;
  void clearLearningResults() override;
  void saveTrainingPublication(const std::wstring& mark) override;
  std::wstring loadTrainingPublication() override;
  void saveTrainingStamp(const TrainingStamp& stamp) override;
  TrainingStamp loadTrainingStamp() override;

  // The progIds the last loadCustomSchemas left out.
  const std::vector<std::wstring>& skippedSchemas() const noexcept { return skippedSchemas_; }

 private:
  XmlNode root() const { return documentElement(); }
  std::vector<std::wstring> skippedSchemas_;
};

// The script a stored progId names inside modelFolder (modelFolder joined with it), or "" when
// it is absolute, holds "..", or names no component file. The links of the folder's tree are
// its own (a model's folder on another disk).
std::wstring resolveSchemaScript(const std::wstring& modelFolder, const std::wstring& progId);

}  // namespace orvane
