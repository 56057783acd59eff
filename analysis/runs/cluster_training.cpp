/*
 * Trains a cluster model from a data source: trainCluster samples and compiles the source's events
 * while gathering the statistics, adds and applies the stored precedents and training rules, fills
 * the kernel matrix and learns from it, then keeps the basis events with their memberships. Each
 * stage first reports a TrainingStep through the optional progress callback. A stop between stages
 * returns the TrainedCluster as it stands, with an outcome other than Trained. Too few events end
 * it as NoData or InsufficientData before any matrix exists, and checkLearningFits throws
 * LearningTooLarge before the matrix is allocated. Unless deferSave is set, the result is saved
 * through saveTrainedCluster.
 */
#include "analysis/runs/cluster_training.h"

#include <algorithm>
#include <memory>
#include <numeric>

#include "analysis/base/diagnostic_log.h"
#include "analysis/datasource/data_source.h"
#include "analysis/engine/data_compiler.h"
#include "analysis/engine/kernel_calculator.h"
#include "analysis/engine/learning_memory.h"
#include "analysis/engine/parallel_for.h"
#include "analysis/runs/cluster_classifier.h"
#include "analysis/runs/predefined_memberships.h"
#include "analysis/runs/training_sampler.h"
#include "platform/oleaut/utf8.h"
#include "platform/win32/memory_status.h"

namespace orvane {

namespace {

constexpr std::int32_t kFewestEvents = 3;

// The membership each basis event gets from the cluster it belongs to, as classification
// will compute it.
void addBasisMemberships(TrainedCluster& trained, const ClusterSettings& settings) {
  // A classifier with TopmostSettings(0) over the cluster just trained gives each basis event the
  // membership classification would compute for it.
  ClusterClassifier classifier(settings, trained, TopmostSettings(0), nullptr, nullptr);
  KernelCalculator calculator(settings.columns, trained.statistics, *classifier.kernel(), classifier.normalised());
  // Cleared first, so the list holds exactly one membership per basis event, in the basis order.
  trained.results.memberships.clear();
  for (const CompiledEvent& event : trained.basis)
    trained.results.memberships.push_back(classifier.classificator().membership(event, calculator, trained.statistics));
}

// Refuses learning that would take more memory than it may, before the matrix is allocated:
// first by the rule the settings' page applies, then by what is available now (an allocation
// the system grants and cannot back ends the whole process).
void checkLearningFits(std::int64_t events, const ClusterTrainingOptions& options) {
  // The fit is judged with the threads parallel work will use, and with the memory the options
  // supply, or the system's when they supply none.
  const unsigned threads = parallelThreadCount();
  const MemoryStatus memory = options.memory ? *options.memory : memoryStatus();
  const LearningFit fit = learningFit(events, memory.totalBytes, threads);
  // First refusal: over the budget of the total memory, so inUseNow is false.
  if (!fit.fits)
    throw LearningTooLarge(events, fit.neededBytes, fit.budgetBytes, fit.fittingEvents, false, memory.totalBytes);
  // A computer that does not say what it has is not second-guessed.
  if (memory.availableBytes == 0 || fit.neededBytes <= memory.availableBytes) return;
  // Second refusal: the budget reported is the memory available now, with the events that would
  // fit in it.
  throw LearningTooLarge(events, fit.neededBytes, memory.availableBytes,
                         learningEventsFitting(memory.availableBytes, threads), true, memory.totalBytes);
}

// The source's events a training takes: what room the included precedents leave of the
// setting, which bounds them all; -1 (every event) for no setting.
std::int32_t sourceEventLimit(std::int32_t maxTrainingEvents, const PrecedentSet& precedents) {
  // A setting of zero or less sets no limit.
  if (maxTrainingEvents <= 0) return -1;
  const auto included = std::count_if(precedents.begin(), precedents.end(),
                                      [](const Precedent& precedent) { return precedent.includeInTraining; });
  // A setting of 1000 with 300 included precedents leaves 700 source events; with 1200 included it
  // gives 1, not a negative, since only a positive limit is applied.
  return static_cast<std::int32_t>(std::max<std::int64_t>(maxTrainingEvents - included, 1));
}

}  // namespace

// Settings are written first, then statistics, results, basis, precedents, publication and stamp.
void saveTrainedCluster(Serializer& cluster, const TrainedCluster& trained, const TrainingSettings& training,
                        const std::wstring& publication, const TrainingStamp& stamp) {
  cluster.saveTrainingSettings(training);
  cluster.saveTraining(trained.statistics, trained.results, trained.basis, trained.precedents, publication, stamp);
}

// inUseNow chooses whether the message's budget is the memory available now or what may be taken
// of the total.
LearningTooLarge::LearningTooLarge(std::int64_t events_p, std::uint64_t neededBytes_p, std::uint64_t availableBytes_p,
                                   std::int64_t fittingEvents_p, bool inUseNow_p, std::uint64_t totalBytes_p)
    : std::runtime_error(toUtf8(L"Learning from " + std::to_wstring(events_p) + L" events needs " +
                                memoryText(neededBytes_p) + L" of memory, and " + memoryText(availableBytes_p) +
                                (inUseNow_p ? L" are available now" : L" may be taken of " + memoryText(totalBytes_p)) +
                                L": at most " + std::to_wstring(fittingEvents_p) + L" events fit")),
      events(events_p),
      neededBytes(neededBytes_p),
      availableBytes(availableBytes_p),
      fittingEvents(fittingEvents_p),
      inUseNow(inUseNow_p),
      totalBytes(totalBytes_p) {}

ClusterSettings loadClusterSettings(Serializer& cluster) {
  ClusterSettings settings;
  cluster.loadModelColumns(settings.columns);
  cluster.loadSequenceSettings(settings.sequence);
  cluster.loadTrainingSettings(settings.training);
  return settings;
}

TrainedCluster trainCluster(DataSource& source, Serializer& cluster, const ClusterTrainingOptions& options) {
  const ClusterSettings& settings = options.settings;
  const TrainingSettings& training = settings.training;
  const INotificator* stop = options.stop;
  // Reports a stage, with an event count, only when a progress callback is given.
  auto step = [&](TrainingStep s, std::size_t events = 0) {
    if (options.progress) options.progress(s, static_cast<std::int64_t>(events));
  };
  // Thrown before anything is loaded or read from the source.
  if (settings.columns.empty()) throw ModelWithoutColumns();

  TrainedCluster trained;
  trained.statistics = ModelStatistics(settings.columns);
  PrecedentSet precedents;
  cluster.loadPrecedents(precedents);
  // The sampler aims at the events the compiler may take, so that it does not cut a sample
  // meant for more at its limit.
  TrainingSettings sampled = training;
  const std::int32_t eventLimit = sourceEventLimit(training.maxTrainingEvents, precedents);
  // Only a positive limit replaces the setting; -1 leaves the sampler at the training's own
  // maximum.
  if (eventLimit > 0) sampled.maxTrainingEvents = eventLimit;

  step(TrainingStep::Counting);
  const EventSampler sampler = trainingSampler(sampled, options.countRows);
  if (isAborted(stop)) return trained;

  step(TrainingStep::Compiling);
  DataCompiler compiler(settings.columns, trained.statistics, sampler, settings.sequence, stop);
  FieldDescriptors fields;
  compiler.setSourceColumns(source.fieldDescriptors(fields));
  if (isAborted(stop)) return trained;
  CompiledEventList events;
  const bool gatherStatistics = true;  // training learns the dictionaries and statistics it compiles with
  // An eventLimit of -1 compiles every event the sampler passes.
  const CompilationCounts counts = compiler(source, eventLimit, events, gatherStatistics);
  if (isAborted(stop)) return trained;
  trained.compiledEvents = counts.eventCount;
  if (counts.eventCount == 0) {
    trained.outcome = TrainingOutcome::NoData;
    return trained;
  }
  // With maxLength 5 at least 5 events are needed; with maxLength 2 still 3.
  if (counts.eventCount < std::max(kFewestEvents, settings.sequence.maxLength)) {
    trained.outcome = TrainingOutcome::InsufficientData;
    return trained;
  }

  step(TrainingStep::Memberships, static_cast<std::size_t>(counts.eventCount));
  // Precedents are recompiled against the statistics this compilation gathered before they are
  // matched with the events.
  precedents.recompile(trained.statistics);
  // The count of source events, before precedents are appended; the rules step uses it to tell
  // them apart.
  const auto compiled = static_cast<std::size_t>(counts.eventCount);
  // An empty result means the work was stopped; otherwise its memberships go on to the rules and
  // the learning.
  std::optional<std::vector<float>> predefined = appendUnmatchedPrecedents(events, precedents, compiler, stop);
  if (!predefined) return trained;

  step(TrainingStep::KernelMatrix, events.size());
  // Checked with the appended precedents counted, since the matrix has one row per event in the
  // list.
  checkLearningFits(static_cast<std::int64_t>(events.size()), options);
  const std::unique_ptr<KernelType> kernel = clusterKernel(training, counts.longestSequence);
  const bool normalised = usesNormalisedKernel(training);
  SymmetricMatrix matrix(static_cast<std::int64_t>(events.size()));
  // A false result from filling the matrix ends the training without results.
  if (!KernelCalculator(settings.columns, trained.statistics, *kernel, normalised)(events, matrix, stop)) return trained;
  EventRuleList rules;
  cluster.loadTrainingRules(rules, settings.columns, &compiler.sourceColumns());
  if (!applyPrecedentsAndRules(events, compiled, precedents, rules, trained.statistics, compiler, *predefined, stop))
    return trained;

  step(TrainingStep::Learning, events.size());
  // Settings depend on both the source's event count and the full count with precedents.
  LearningSettings learning = learningSettingsFor(training, counts.eventCount, static_cast<std::int64_t>(events.size()));
  learning.constants = options.constants;
  std::optional<LearningResults> results = learnFromKernelMatrix(matrix, *predefined, learning, stop);
  if (!results || isAborted(stop)) return trained;
  trained.results = std::move(*results);
  std::vector<std::size_t> basis(trained.results.basisEventIndices.begin(), trained.results.basisEventIndices.end());
  // The learned basis indices keep only those events, which then become trained.basis;
  // addBasisMemberships must come after, as it reads trained.basis.
  events.selectEvents(basis);
  trained.basis.swap(events);
  addBasisMemberships(trained, settings);

  // The recompiled precedents are kept with the training so they are saved with it.
  trained.precedents = std::move(precedents);
  trained.outcome = TrainingOutcome::Trained;
  // With deferSave the caller saves, through saveTrainedCluster.
  if (options.deferSave) return trained;
  step(TrainingStep::Saving, trained.basis.size());
  // Saved with an empty publication.
  saveTrainedCluster(cluster, trained, training, L"");
  return trained;
}

}  // namespace orvane
