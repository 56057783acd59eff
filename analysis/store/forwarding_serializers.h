// Serializers that keep no document of their own and forward every section to an
// XmlSerializer.
//
//   DisconnectedXmlSerializer  opens the model document afresh for every call: a save opens,
//                              saves, commits (atomically) and releases; a load opens, loads
//                              and releases without saving, holding the folder's lock shared
//                              meanwhile, so no save deletes a side file of the version it
//                              reads; commit() does nothing. Every call sees the file as it is
//                              on disk, so what must be of one version is read in one call
//                              (loadTraining).
//   CompoundXMLSerializer      divides one cluster model's sections: the model definition
//                              (columns, sequence and training settings, training filters and
//                              rules, custom schemas) goes to the family-level serializer that
//                              every cluster of the family shares; the trained sections
//                              (statistics, basis events and learning results, chart weights,
//                              precedents, chart views, hasLearningResults,
//                              clearLearningResults, the training's publication mark) to a DisconnectedXmlSerializer on the
//                              cluster's own document. commit() commits the family part.
//
// Failures pass through unchanged (a missing or malformed file fails every call with the
// load error). One thread at a time; two serializers on one file see each other's saves only
// through the file.
#pragma once

#include <memory>
#include <string>

#include "analysis/store/serializer.h"
#include "platform/xml/xml_document.h"

namespace orvane {

class DisconnectedXmlSerializer final : public Serializer {
 public:
  // Touches no file.
  DisconnectedXmlSerializer(std::wstring path, bool create, bool failIfExists)
      : path_(std::move(path)), create_(create), failIfExists_(failIfExists) {}

  void saveModelColumns(const ModelColumns& columns) override;
  void saveSequenceSettings(const SequenceSettings& settings) override;
  void saveTrainingSettings(const TrainingSettings& settings) override;
  void saveTrainingFilters(EventFilterClausePtr filter) override;
  void saveModelStatistics(const ModelStatistics& statistics) override;
  void saveBasisEventsList(const LearningResults& results, const CompiledEventList& basisEvents,
                           const ModelStatistics& statistics, const std::vector<float>& xWeights,
                           const std::vector<float>& yWeights, const std::vector<float>& zWeights) override;
  void saveTrainingRules(const EventRuleList& rules) override;
  void savePrecedents(const PrecedentSet& precedents) override;
  // One save of the document.
  void saveTraining(const ModelStatistics& statistics, const LearningResults& results,
                    const CompiledEventList& basisEvents, const PrecedentSet& precedents,
                    const std::wstring& publication, const TrainingStamp& stamp = {}) override;
  void saveTrainingPublication(const std::wstring& mark) override;
  void saveTrainingStamp(const TrainingStamp& stamp) override;
  void saveProperties3D(std::int32_t chart, const Properties3D& view) override;
  void saveCustomSchemas(const std::wstring& modelFolder, const CustomSchemaMap& schemas) override;
  void commit() override {}

  void loadModelColumns(ModelColumns& columns) override;
  void loadSequenceSettings(SequenceSettings& settings) override;
  void loadTrainingSettings(TrainingSettings& settings) override;
  void loadTrainingFilters(EventFilterClausePtr& filter, const ModelColumns& columns,
                           const RawColumnSet* rawColumns) override;
  void loadModelStatistics(const ModelColumns& columns, ModelStatistics& statistics, bool trainingRun) override;
  void loadBasisEventsList(const ModelStatistics& statistics, LearningResults& results,
                           CompiledEventList& basisEvents) override;
  void loadCoordinateWeights(std::vector<float>& x, std::vector<float>& y, std::vector<float>& z) override;
  // One opening of the document.
  void loadTraining(const ModelColumns& columns, ModelStatistics& statistics, LearningResults& results,
                    CompiledEventList& basisEvents) override;
  void loadTrainingRules(EventRuleList& rules, const ModelColumns& columns, const RawColumnSet* rawColumns) override;
  void loadPrecedents(PrecedentSet& precedents) override;
  void loadProperties3D(std::int32_t chart, Properties3D& view) override;
  void loadCustomSchemas(const std::wstring& modelFolder, CustomSchemaMap& schemas) override;
  bool hasLearningResults() override;
  void clearLearningResults() override;
  std::wstring loadTrainingPublication() override;
  TrainingStamp loadTrainingStamp() override;

  // A document on the kept path opened with these flags, for the caller to read, change and
  // save (XmlDocument::save) itself.
  std::shared_ptr<XmlDocument> openDocument(bool create, bool failIfExists) const;

  const std::wstring& path() const noexcept { return path_; }

 private:
  template <typename Save>
  void saving(Save save);
  template <typename Load>
  auto loading(Load load);

  std::wstring path_;
  bool create_;
  bool failIfExists_;
};

class CompoundXMLSerializer final : public Serializer {
 public:
  // familySerializer must not be null (std::invalid_argument); it is kept alive by this object.
  CompoundXMLSerializer(SerializerPtr familySerializer, std::wstring clusterDocumentPath);

  void saveModelColumns(const ModelColumns& c) override { family_->saveModelColumns(c); }
  void saveSequenceSettings(const SequenceSettings& s) override { family_->saveSequenceSettings(s); }
  void saveTrainingSettings(const TrainingSettings& s) override { family_->saveTrainingSettings(s); }
  void saveTrainingFilters(EventFilterClausePtr f) override { family_->saveTrainingFilters(std::move(f)); }
  void saveModelStatistics(const ModelStatistics& s) override { cluster_.saveModelStatistics(s); }
  void saveBasisEventsList(const LearningResults& results, const CompiledEventList& basisEvents,
                           const ModelStatistics& statistics, const std::vector<float>& x, const std::vector<float>& y,
                           const std::vector<float>& z) override {
    cluster_.saveBasisEventsList(results, basisEvents, statistics, x, y, z);
  }
  void saveTrainingRules(const EventRuleList& r) override { family_->saveTrainingRules(r); }
  void savePrecedents(const PrecedentSet& p) override { cluster_.savePrecedents(p); }
  void saveTraining(const ModelStatistics& s, const LearningResults& r, const CompiledEventList& b,
                    const PrecedentSet& p, const std::wstring& publication, const TrainingStamp& stamp = {}) override {
    cluster_.saveTraining(s, r, b, p, publication, stamp);
    family_->commit();
  }
  void saveTrainingPublication(const std::wstring& mark) override { cluster_.saveTrainingPublication(mark); }
  void saveTrainingStamp(const TrainingStamp& stamp) override { cluster_.saveTrainingStamp(stamp); }
  void saveProperties3D(std::int32_t chart, const Properties3D& v) override { cluster_.saveProperties3D(chart, v); }
  void saveCustomSchemas(const std::wstring& folder, const CustomSchemaMap& s) override {
    family_->saveCustomSchemas(folder, s);
  }
  void commit() override {
    cluster_.commit();
    family_->commit();
  }

  void loadModelColumns(ModelColumns& c) override { family_->loadModelColumns(c); }
  void loadSequenceSettings(SequenceSettings& s) override { family_->loadSequenceSettings(s); }
  void loadTrainingSettings(TrainingSettings& s) override { family_->loadTrainingSettings(s); }
  void loadTrainingFilters(EventFilterClausePtr& f, const ModelColumns& c, const RawColumnSet* r) override {
    family_->loadTrainingFilters(f, c, r);
  }
  void loadModelStatistics(const ModelColumns& c, ModelStatistics& s, bool trainingRun) override {
    cluster_.loadModelStatistics(c, s, trainingRun);
  }
  void loadBasisEventsList(const ModelStatistics& s, LearningResults& r, CompiledEventList& b) override {
    cluster_.loadBasisEventsList(s, r, b);
  }
  void loadCoordinateWeights(std::vector<float>& x, std::vector<float>& y, std::vector<float>& z) override {
    cluster_.loadCoordinateWeights(x, y, z);
  }
  void loadTraining(const ModelColumns& c, ModelStatistics& s, LearningResults& r, CompiledEventList& b) override {
    cluster_.loadTraining(c, s, r, b);
  }
  void loadTrainingRules(EventRuleList& r, const ModelColumns& c, const RawColumnSet* raw) override {
    family_->loadTrainingRules(r, c, raw);
  }
  void loadPrecedents(PrecedentSet& p) override { cluster_.loadPrecedents(p); }
  void loadProperties3D(std::int32_t chart, Properties3D& v) override { cluster_.loadProperties3D(chart, v); }
  void loadCustomSchemas(const std::wstring& folder, CustomSchemaMap& s) override {
    family_->loadCustomSchemas(folder, s);
  }
  bool hasLearningResults() override { return cluster_.hasLearningResults(); }
  void clearLearningResults() override { cluster_.clearLearningResults(); }
  std::wstring loadTrainingPublication() override { return cluster_.loadTrainingPublication(); }
  TrainingStamp loadTrainingStamp() override { return cluster_.loadTrainingStamp(); }

 private:
  SerializerPtr family_;
  DisconnectedXmlSerializer cluster_;
};

}  // namespace orvane
