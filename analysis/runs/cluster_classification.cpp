/*
 * Runs one cluster's classification. It builds a classifier from a trained model, or from
 * precedents and rules alone, and feeds the source's events through it batch by batch into the
 * results store. For exhaustive search without schemas, events go first to an intermediate
 * collection that keeps the lowest-membership distinct events, and only then into the store with
 * their counts. The helpers pick the store's columns, verdict settings and verdict texts, and
 * keepsDistinctEvents keeps the columns and the path in agreement. Every path that returns ends
 * with the store's finish().
 */
#include "analysis/runs/cluster_classification.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "analysis/base/diagnostic_log.h"
#include "analysis/datasource/data_source.h"
#include "analysis/engine/classification_preprocessor.h"
#include "analysis/engine/exhaustive_classificator.h"
#include "analysis/engine/precedent_set.h"
#include "analysis/runs/cluster_classifier.h"

namespace orvane {

namespace {

bool keepsDistinctEvents(const ClusterClassificationOptions& options) {
  // Decides both the store's columns and which path classifyCluster takes, so the two always
  // match.
  return options.exhaustiveSearch && !options.schemasFollow;
}

std::unique_ptr<ClusterClassifier> makeClassifier(const ClusterSettings& settings, const TrainedCluster* trained,
                                                  const ClusterClassificationOptions& options,
                                                  ClassificationPreprocessor* preprocessor,
                                                  const ModelStatistics* untrainedDictionaries) {
  // A trained cluster gets its model and the topmost settings; an untrained one gets the local
  // dictionaries instead.
  auto classifier = trained != nullptr
                        ? std::make_unique<ClusterClassifier>(settings, *trained, options.topmost, preprocessor,
                                                              options.stop)
                        : std::make_unique<ClusterClassifier>(settings, preprocessor, options.stop,
                                                              untrainedDictionaries);
  classifier->classificator().setMaxThreads(options.threads);
  return classifier;
}

// Classifies batches into the collection until the source is exhausted or `limit` events
// (limit > 0) are classified; the last batch asks only for what the limit leaves. -1 when stopped.
std::int64_t classifyInBatches(DataSource& source, Classificator& classificator, ClassifiedEventCollection& collection,
                               std::int64_t limit, const ClusterClassificationOptions& options) {
  // The stop is checked here once before classifyAll; any later checks are made inside
  // classifyAll.
  if (isAborted(options.stop)) return -1;
  return classificator.classifyAll(source, options.batchEvents, limit, collection, options.progress);
}

}  // namespace

TrainedCluster loadTrainedCluster(Serializer& cluster, const ClusterSettings& settings) {
  TrainedCluster trained;
  // One generation: another process may save a new training between two separate loads.
  cluster.loadTraining(settings.columns, trained.statistics, trained.results, trained.basis);
  trained.outcome = TrainingOutcome::Trained;
  return trained;
}

RawColumnSet classificationStoreColumns(const FieldDescriptors& sourceFields, const ModelColumns& columns,
                                        const ClusterClassificationOptions& options) {
  if (keepsDistinctEvents(options))
    return RawColumnSet(std::vector<std::wstring>{kDistinctCounterColumn},
                        std::vector<FieldType>{FieldType::forLong()});
  return RawColumnSet(sourceFields, columns);
}

TopmostSettings classificationTopmostSettings(std::int32_t topmostMode) {
  constexpr std::int32_t kTopmostHidden = 0x100;
  constexpr std::int32_t kForwardDifferences = 1;
  // Mode 0x101 gives TopmostSettings(0) because the hidden bit is set, and substitution because
  // the remaining bits equal 1; mode 0 gives TopmostSettings(1) with no substitution.
  TopmostSettings settings((topmostMode & kTopmostHidden) == 0 ? 1 : 0);
  // Forward differences put the event's cells into the basis event; the inverse does the opposite.
  settings.substituteIntoBasis = (topmostMode & ~kTopmostHidden) == kForwardDifferences;
  return settings;
}

StandardTopmostNames classificationVerdictNames() {
  return StandardTopmostNames{L"Basis Event", L"Typical Event", L"Reclassified Event", L"Classified by Rule ",
                              L"Impossible to estimate"};
}

ClusterClassification classifyCluster(DataSource& source, const ClusterSettings& settings,
                                      const TrainedCluster* trained, ClassifiedEventCollection& store,
                                      const ClusterClassificationOptions& options) {
  // An untrained cluster has no dictionaries of its own: its precedents' values index
  // dictionaries made of them alone, and its events are compiled against those, so that an
  // event equals the precedent made of it and no other.
  ModelStatistics untrainedDictionaries(settings.columns);
  PrecedentSet untrainedPrecedents;
  const PrecedentSet* precedents = options.precedents;
  // Only an untrained run with precedents recompiles a copy, so the caller's set stays compiled
  // against its own dictionaries.
  if (trained == nullptr && precedents != nullptr) {
    untrainedPrecedents = *precedents;
    untrainedPrecedents.recompile(untrainedDictionaries);
    precedents = &untrainedPrecedents;
  }
  RPBasedPreprocessor preprocessor(precedents, options.rules, nullptr);
  // Without precedents or rules the classifier gets no preprocessor at all.
  const bool decides = precedents != nullptr || options.rules != nullptr;
  // Declared after the dictionaries, the precedent copy and the preprocessor, so it is destroyed
  // before them.
  const std::unique_ptr<ClusterClassifier> classifier =
      makeClassifier(settings, trained, options, decides ? &preprocessor : nullptr, &untrainedDictionaries);
  Classificator& classificator = classifier->classificator();
  debugLogStamped(L"Classification started\n");

  ClusterClassification result;
  if (!keepsDistinctEvents(options)) {
    // The exhaustive case reaching here is the one with schemas, which classifies every event and
    // leaves the choice to the store.
    const std::int64_t limit = options.exhaustiveSearch ? 0 : options.maxEvents;
    const std::int64_t total = classifyInBatches(source, classificator, store, limit, options);
    // A stop returns -1, so classified is 0 while the events of finished batches stay in the
    // store.
    result.stopped = total < 0;
    result.classified = static_cast<std::int32_t>(std::max<std::int64_t>(total, 0));
    store.finish();
    result.rated = store.rated;
    return result;
  }

  const DefaultEventComparerImpl lowestFirst;
  // Receives every event (limit 0 below) and keeps at most maxEvents of lowest membership, merging
  // equal ones.
  ExhaustiveClassificator kept(options.maxEvents, settings.columns, lowestFirst, store.names, options.stop, {});
  // On a stop nothing is transferred, so the store gets none of this run's events.
  if (classifyInBatches(source, classificator, kept, 0, options) < 0) {
    result.stopped = true;
    store.finish();
    return result;
  }
  // A negative count marks a stop during the transfer; otherwise it is the number of distinct
  // events written.
  const std::int32_t transferred = kept.transferTo(store, kDistinctCounterColumn);
  result.stopped = transferred < 0;
  result.classified = std::max(transferred, 0);
  store.finish();
  result.rated = store.rated;
  return result;
}

}  // namespace orvane
