// Classifying one cluster: the events of a source (already filtered to the cluster) scored by
// the cluster's classifier, in batches, into a results store. With exhaustive search only the
// least typical distinct events are kept, each with the number of events equal to it. Whoever
// runs it adds the settings, the progress, the store and what follows the run (schemas, the
// summary, the end lines).
//
// Thread rule: one call on one thread; the stop flag may be raised from any thread.
#pragma once

#include <cstdint>
#include <functional>

#include "analysis/base/notificator.h"
#include "analysis/engine/classified_event_collection.h"
#include "analysis/engine/raw_column_set.h"
#include "analysis/engine/topmost_result.h"
#include "analysis/runs/cluster_training.h"

namespace orvane {

class DataSource;
class EventRuleList;
class FieldDescriptors;
class PrecedentSet;

// Only one batch of compiled events is held at a time.
inline constexpr std::int32_t kClassificationBatch = 50000;
// The raw column that carries, with exhaustive search, how many events each stored one stands for.
inline constexpr wchar_t kDistinctCounterColumn[] = L"DistinctCounter";

struct ClusterClassificationOptions {
  // Principal variables with reasons, typical from 0.5, candidates from 0.99 of it.
  TopmostSettings topmost{1};
  // Keeps only the maxEvents events of lowest membership, equal events merged and counted.
  bool exhaustiveSearch = false;
  // Schemas add their rows to the store after the run and the least typical events are then
  // chosen in the store: exhaustive search classifies every event like a plain run.
  bool schemasFollow = false;
  // At most this many events are classified (kept, with exhaustive search); 0 or less: all.
  std::int32_t maxEvents = 0;
  // Decide memberships before the kernel: precedents first, then enabled rules. May be null.
  const PrecedentSet* precedents = nullptr;
  const EventRuleList* rules = nullptr;
  // Events compiled and classified at once (at most kClassificationBatch is sensible).
  std::int32_t batchEvents = kClassificationBatch;
  // Threads that score events at once; 0: every core.
  unsigned threads = 0;
  // Read before every batch and inside the classifier; null: the run cannot be stopped.
  const INotificator* stop = nullptr;
  // The number of events classified so far, after every batch.
  std::function<void(std::int64_t)> progress;
};

struct ClusterClassification {
  bool stopped = false;
  // Events written to the store (distinct events with exhaustive search).
  std::int32_t classified = 0;
  // Of them, those something rated (not -1): an untrained cluster rates only the events its
  // precedents and rules decide.
  std::int32_t rated = 0;
};

// The trained model of a cluster as its serializer holds it, over the settings' columns (the
// settings must outlive it), read as one training (Serializer::loadTraining). What the
// serializer throws propagates.
TrainedCluster loadTrainedCluster(Serializer& cluster, const ClusterSettings& settings);

// The raw columns of a cluster's results store: kDistinctCounterColumn alone (a 32-bit
// integer) for exhaustive search without schemas, otherwise every source field that is not a
// model column, in source order.
RawColumnSet classificationStoreColumns(const FieldDescriptors& sourceFields, const ModelColumns& columns,
                                        const ClusterClassificationOptions& options);

// The verdict settings of a run from a report's topmost mode (bits 0-7 the computation, 1 forward
// differences; 0x100: no verdict reasons in the results).
TopmostSettings classificationTopmostSettings(std::int32_t topmostMode);

// The verdict texts of classified events.
StandardTopmostNames classificationVerdictNames();

// Classifies the source's events with the trained cluster (null: the untrained form, which
// rates events through precedents and rules alone) into the store, made with
// classificationStoreColumns. A stop leaves the events of finished batches in the store. Every
// run that returns, stopped or not, ends with the store's finish(). What the source, the
// engine and the store (its finish() included) throw propagates.
ClusterClassification classifyCluster(DataSource& source, const ClusterSettings& settings,
                                      const TrainedCluster* trained, ClassifiedEventCollection& store,
                                      const ClusterClassificationOptions& options);

}  // namespace orvane
