// Training one cluster: its events read from a source (already filtered to the cluster) and
// compiled, the memberships its precedents and rules fix, the kernel matrix, learning, the
// basis events with their own memberships, and the save of it all through the cluster's
// serializer. Whoever runs it adds only the settings, the progress and the storage.
//
// Thread rule: one call per cluster on one thread; the stop flag may be raised from any thread.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>

#include "analysis/base/model_columns.h"
#include "analysis/base/notificator.h"
#include "analysis/engine/compiled_event.h"
#include "analysis/engine/learning_results.h"
#include "analysis/engine/model_statistics.h"
#include "analysis/engine/precedent_set.h"
#include "analysis/engine/sequence_settings.h"
#include "analysis/runs/cluster_learning.h"
#include "analysis/store/serializer.h"
#include "platform/win32/memory_status.h"

namespace orvane {

class DataSource;

// What a cluster's model says about its training.
struct ClusterSettings {
  ModelColumns columns;
  SequenceSettings sequence;
  TrainingSettings training;
};

// Reads the settings of a cluster from its serializer.
ClusterSettings loadClusterSettings(Serializer& cluster);

// The steps of a training, reported as each starts.
enum class TrainingStep { Counting, Compiling, Memberships, KernelMatrix, Learning, Saving };

struct ClusterTrainingOptions {
  ClusterSettings settings;
  LearningConstants constants;
  // Counts the rows of the cluster's source, for default sampling; may be empty (no sampling).
  std::function<std::int64_t()> countRows;
  // Read at every step and in every long loop; null: the training cannot be stopped.
  const INotificator* stop = nullptr;
  // Told of each step as it starts, with the events it works on (0 before they are read).
  std::function<void(TrainingStep, std::int64_t events)> progress;
  // The computer's memory; unset: what memoryStatus() says when learning starts. A figure of 0
  // is unknown and not checked.
  std::optional<MemoryStatus> memory;
  // The new training is not saved: whoever runs it saves it (saveTrainedCluster) together with
  // what else learns from the cluster, or never, and the cluster keeps its previous model.
  bool deferSave = false;
};

// Raised for a model without columns: nothing of the cluster can be trained.
class ModelWithoutColumns : public std::runtime_error {
 public:
  ModelWithoutColumns() : std::runtime_error("the model has no columns") {}
};

// Raised before the kernel matrix is made when learning from the training events would need more
// memory than it may take (learning_memory.h): more than the budget of the computer's memory,
// the page's rule (inUseNow false: availableBytes is the budget), or, within it, more than is
// available now because other programs hold the rest (inUseNow true). The figures say how many
// events would fit.
class LearningTooLarge : public std::runtime_error {
 public:
  LearningTooLarge(std::int64_t events, std::uint64_t neededBytes, std::uint64_t availableBytes,
                   std::int64_t fittingEvents, bool inUseNow, std::uint64_t totalBytes);
  std::int64_t events;
  std::uint64_t neededBytes;
  std::uint64_t availableBytes;
  std::int64_t fittingEvents;
  bool inUseNow;
  std::uint64_t totalBytes;
};

enum class TrainingOutcome { Trained, NoData, InsufficientData, Stopped };

struct TrainedCluster {
  TrainingOutcome outcome = TrainingOutcome::Stopped;
  std::int64_t compiledEvents = 0;
  ModelStatistics statistics;  // points into the columns of the options' settings
  CompiledEventList basis;  // in the order of results.weights
  LearningResults results;  // with the basis events' own memberships and the chart axes
  PrecedentSet precedents;  // the cluster's, recompiled with the new statistics (training only)
};

// Trains the cluster on the source's rows and, when trained, saves the training settings (as
// given), the statistics, the basis events, the precedents and commits; otherwise the cluster
// keeps its previous model. The settings' maxTrainingEvents, when positive, bounds every event
// learning takes: the precedents included in training that join the source's events count
// against it, so the source gives at most what room they leave (at least one event). Too few
// events (none, or fewer than the larger of 3 and the sequence length) fail without a save. ModelWithoutColumns, LearningTooLarge (the cluster
// keeps its previous model), and what the source, the engine and the serializer throw,
// propagate.
TrainedCluster trainCluster(DataSource& source, Serializer& cluster, const ClusterTrainingOptions& options);

// Saves what trainCluster learnt with deferSave, as it saves it otherwise, with the mark of the
// publication it belongs to and the stamp of the run that saves it (Serializer::saveTraining).
// training: the settings the training ran with. What the serializer throws propagates.
void saveTrainedCluster(Serializer& cluster, const TrainedCluster& trained, const TrainingSettings& training,
                        const std::wstring& publication, const TrainingStamp& stamp = {});

}  // namespace orvane
