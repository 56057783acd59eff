// Serializer: how the training and classification runs, the result views and the
// configuration pages save and load the sections of a cluster model one at a time, without
// knowing where they are kept; and the section records that belong to the model store.
//
// Implementations: XmlSerializer (one model document in memory, written on commit),
// DisconnectedXmlSerializer and CompoundXMLSerializer (forwarding_serializers.h).
//
// Every failure is an exception (what the XML layer and the section readers throw reaches the
// caller). Thread rule: a serializer is used by one thread at a time; none locks.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "analysis/engine/compiled_event.h"
#include "analysis/engine/learning_results.h"
#include "analysis/base/model_columns.h"
#include "analysis/engine/model_statistics.h"
#include "analysis/engine/precedent_set.h"
#include "analysis/engine/raw_column_set.h"
#include "analysis/engine/sequence_settings.h"
#include "analysis/filter/event_filter_clause.h"
#include "analysis/filter/event_rule.h"
#include "platform/oleaut/variant.h"
#include "platform/oleaut/text_case.h"

namespace orvane {

// The settings of a training run (the codes are checked when read: KernelVariety 0-1,
// KernelAlgorithm 0-3, LearningAlgorithm 0-2, StandardPowerDegrees).
struct TrainingSettings {
  std::int32_t kernelVariety = 0;
  std::int32_t kernelAlgorithm = 0;
  std::int32_t algorithmType = 0;
  std::int32_t basisEventCount = 0;
  std::int32_t maxIterationsNum = 0;
  float maxOptimizationPrecision = 0.0f;
  std::int32_t numericPower = 0;
  std::int32_t discretePower = 0;
  std::int32_t maxTrainingEvents = 0;
  float samplingPercentage = 0.0f;
  float holdoutPercentage = 0.0f;
};

// Which training run saved a cluster's baseline, and when (seconds since 1970, UTC): what the
// cluster's record of its last training is matched against (run_outcome_record.h). An empty run:
// none is told (a baseline saved before baselines carried their run).
struct TrainingStamp {
  std::wstring run;
  std::int64_t at = 0;

  bool operator==(const TrainingStamp&) const = default;
};

// The saved view of one 3D chart of a cluster's results (centre, rotation, scale).
struct Properties3D {
  double xCenter = 0.0, yCenter = 0.0, zCenter = 0.0;
  std::int32_t xAngle = 0, yAngle = 0, zAngle = 0;
  std::int32_t HorAuto = 0;
  std::int32_t left = 0, right = 0;
  std::int32_t VerAuto = 0;
  std::int32_t top = 0, bottom = 0;
};

// The persistent properties of the model's analysis schemas, by moniker ("script:" and the full
// path of the script file); monikers that differ only in case are one entry.
using SchemaProperties = std::vector<std::pair<std::wstring, Variant>>;
using CustomSchemaMap = std::map<std::wstring, SchemaProperties, NoCaseLess>;

class Serializer {
 public:
  virtual ~Serializer() = default;

  virtual void saveModelColumns(const ModelColumns& columns) = 0;
  virtual void saveSequenceSettings(const SequenceSettings& settings) = 0;
  virtual void saveTrainingSettings(const TrainingSettings& settings) = 0;
  // An empty filter leaves the section empty.
  virtual void saveTrainingFilters(EventFilterClausePtr filter) = 0;
  // A string column's statistics may lack their matrix (loaded statistics do).
  virtual void saveModelStatistics(const ModelStatistics& statistics) = 0;
  // results.weights, results.memberships and the three weight vectors must hold at least one
  // value per basis event (std::invalid_argument otherwise, before anything changes).
  virtual void saveBasisEventsList(const LearningResults& results, const CompiledEventList& basisEvents,
                                   const ModelStatistics& statistics, const std::vector<float>& xWeights,
                                   const std::vector<float>& yWeights, const std::vector<float>& zWeights) = 0;
  virtual void saveTrainingRules(const EventRuleList& rules) = 0;
  virtual void savePrecedents(const PrecedentSet& precedents) = 0;
  // A new training's sections (statistics, basis events and learning results with their
  // weights, precedents), the mark of the publication it belongs to (empty: none; see
  // cluster_training_publication.h) and the run that saves it (stamp), then commit(). A serializer that writes each save to disk
  // on its own writes these in one: a crash leaves the old training or the new one, never the
  // cluster without any, and the mark tells which.
  virtual void saveTraining(const ModelStatistics& statistics, const LearningResults& results,
                            const CompiledEventList& basisEvents, const PrecedentSet& precedents,
                            const std::wstring& publication, const TrainingStamp& stamp = {}) {
    saveTrainedSections(statistics, results, basisEvents, precedents, publication, stamp);
    commit();
  }
  // The saves of saveTraining, without the commit.
  void saveTrainedSections(const ModelStatistics& statistics, const LearningResults& results,
                           const CompiledEventList& basisEvents, const PrecedentSet& precedents,
                           const std::wstring& publication, const TrainingStamp& stamp = {}) {
    saveModelStatistics(statistics);
    saveBasisEventsList(results, basisEvents, statistics, results.xweights, results.yweights, results.zweights);
    savePrecedents(precedents);
    saveTrainingPublication(publication);
    saveTrainingStamp(stamp);
  }
  // Keeps the mark with the learning results, which must be there (ComError E_POINTER
  // otherwise); an empty mark removes one.
  virtual void saveTrainingPublication(const std::wstring& mark) = 0;
  // Keeps the stamp with the learning results, which must be there (ComError E_POINTER
  // otherwise); an empty run removes one.
  virtual void saveTrainingStamp(const TrainingStamp& stamp) = 0;
  virtual void saveProperties3D(std::int32_t chart, const Properties3D& view) = 0;
  virtual void saveCustomSchemas(const std::wstring& modelFolder, const CustomSchemaMap& schemas) = 0;
  // Makes the saves so far durable.
  virtual void commit() = 0;

  // Replaces columns.
  virtual void loadModelColumns(ModelColumns& columns) = 0;
  // Assigns the scalars and the time column; appends the grouping columns read.
  virtual void loadSequenceSettings(SequenceSettings& settings) = 0;
  virtual void loadTrainingSettings(TrainingSettings& settings) = 0;
  // Replaces filter only when the model holds one; rawColumns may be null.
  virtual void loadTrainingFilters(EventFilterClausePtr& filter, const ModelColumns& columns,
                                   const RawColumnSet* rawColumns) = 0;
  // Rebuilds statistics over columns (which it then points into); trainingRun has no effect.
  virtual void loadModelStatistics(const ModelColumns& columns, ModelStatistics& statistics, bool trainingRun) = 0;
  // Fills results and replaces basisEvents.
  virtual void loadBasisEventsList(const ModelStatistics& statistics, LearningResults& results,
                                   CompiledEventList& basisEvents) = 0;
  virtual void loadCoordinateWeights(std::vector<float>& x, std::vector<float>& y, std::vector<float>& z) = 0;
  // The sections saveTraining saves, as one training: the statistics over columns, the basis
  // events with the learning results, and the coordinate weights into results. A serializer
  // that reads the file afresh for each load reads them here from one version of it, so a
  // training another process saves meanwhile is never mixed with the one before.
  virtual void loadTraining(const ModelColumns& columns, ModelStatistics& statistics, LearningResults& results,
                            CompiledEventList& basisEvents) {
    loadModelStatistics(columns, statistics, false);
    loadBasisEventsList(statistics, results, basisEvents);
    loadCoordinateWeights(results.xweights, results.yweights, results.zweights);
  }
  // Replaces rules; rawColumns may be null.
  virtual void loadTrainingRules(EventRuleList& rules, const ModelColumns& columns, const RawColumnSet* rawColumns) = 0;
  // Adds the precedents read.
  virtual void loadPrecedents(PrecedentSet& precedents) = 0;
  virtual void loadProperties3D(std::int32_t chart, Properties3D& view) = 0;
  // Replaces schemas.
  virtual void loadCustomSchemas(const std::wstring& modelFolder, CustomSchemaMap& schemas) = 0;
  // True when the model holds learning results (it is trained).
  virtual bool hasLearningResults() = 0;
  // The publication mark kept with the learning results; empty when there is none (also for an
  // untrained model).
  virtual std::wstring loadTrainingPublication() = 0;
  // The stamp kept with the learning results; an empty one when there is none (also for an
  // untrained model).
  virtual TrainingStamp loadTrainingStamp() = 0;
  // Removes the basis events and the learning results.
  virtual void clearLearningResults() = 0;
};

using SerializerPtr = std::shared_ptr<Serializer>;

}  // namespace orvane
