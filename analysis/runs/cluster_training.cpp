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
  ClusterClassifier classifier(settings, trained, TopmostSettings(0), nullptr, nullptr);
  KernelCalculator calculator(settings.columns, trained.statistics, *classifier.kernel(), classifier.normalised());
  trained.results.memberships.clear();
  for (const CompiledEvent& event : trained.basis)
    trained.results.memberships.push_back(classifier.classificator().membership(event, calculator, trained.statistics));
}

// Refuses learning that would take more memory than there is, before the matrix is allocated.
void checkLearningFits(std::int64_t events, const ClusterTrainingOptions& options) {
  const unsigned threads = parallelThreadCount();
  const std::uint64_t needed = learningMemoryBytes(events, threads);
  const std::uint64_t available = options.availableMemory ? *options.availableMemory : memoryStatus().availableBytes;
  // A computer that does not say what it has is not second-guessed.
  if (available == 0 && !options.availableMemory) return;
  if (needed > available) throw LearningTooLarge(events, needed, available, learningEventsFitting(available, threads));
}

}  // namespace

void saveTrainedCluster(Serializer& cluster, const TrainedCluster& trained, const TrainingSettings& training,
                        const std::wstring& publication) {
  cluster.saveTrainingSettings(training);
  cluster.saveTraining(trained.statistics, trained.results, trained.basis, trained.precedents, publication);
}

LearningTooLarge::LearningTooLarge(std::int64_t events_p, std::uint64_t neededBytes_p, std::uint64_t availableBytes_p,
                                   std::int64_t fittingEvents_p)
    : std::runtime_error(toUtf8(L"Learning from " + std::to_wstring(events_p) + L" events needs " +
                                memoryText(neededBytes_p) + L" of memory, and " + memoryText(availableBytes_p) +
                                L" are available: at most " + std::to_wstring(fittingEvents_p) + L" events fit")),
      events(events_p),
      neededBytes(neededBytes_p),
      availableBytes(availableBytes_p),
      fittingEvents(fittingEvents_p) {}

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
  auto step = [&](TrainingStep s) {
    if (options.progress) options.progress(s);
  };
  if (settings.columns.empty()) throw ModelWithoutColumns();

  TrainedCluster trained;
  trained.statistics = ModelStatistics(settings.columns);
  step(TrainingStep::Counting);
  const EventSampler sampler = trainingSampler(training, options.countRows);
  if (isAborted(stop)) return trained;

  step(TrainingStep::Compiling);
  DataCompiler compiler(settings.columns, trained.statistics, sampler, settings.sequence, stop);
  FieldDescriptors fields;
  compiler.setSourceColumns(source.fieldDescriptors(fields));
  if (isAborted(stop)) return trained;
  CompiledEventList events;
  const std::int32_t eventLimit = training.maxTrainingEvents > 0 ? training.maxTrainingEvents : -1;
  const bool gatherStatistics = true;  // training learns the dictionaries and statistics it compiles with
  const CompilationCounts counts = compiler(source, eventLimit, events, gatherStatistics);
  if (isAborted(stop)) return trained;
  trained.compiledEvents = counts.eventCount;
  if (counts.eventCount == 0) {
    trained.outcome = TrainingOutcome::NoData;
    return trained;
  }
  if (counts.eventCount < std::max(kFewestEvents, settings.sequence.maxLength)) {
    trained.outcome = TrainingOutcome::InsufficientData;
    return trained;
  }

  step(TrainingStep::Memberships);
  PrecedentSet precedents;
  cluster.loadPrecedents(precedents);
  precedents.recompile(trained.statistics);
  const auto compiled = static_cast<std::size_t>(counts.eventCount);
  std::optional<std::vector<float>> predefined = appendUnmatchedPrecedents(events, precedents, compiler, stop);
  if (!predefined) return trained;

  step(TrainingStep::KernelMatrix);
  checkLearningFits(static_cast<std::int64_t>(events.size()), options);
  const std::unique_ptr<KernelType> kernel = clusterKernel(training, counts.longestSequence);
  const bool normalised = usesNormalisedKernel(training);
  SymmetricMatrix matrix(static_cast<std::int64_t>(events.size()));
  if (!KernelCalculator(settings.columns, trained.statistics, *kernel, normalised)(events, matrix, stop)) return trained;
  EventRuleList rules;
  cluster.loadTrainingRules(rules, settings.columns, &compiler.sourceColumns());
  if (!applyPrecedentsAndRules(events, compiled, precedents, rules, trained.statistics, compiler, *predefined, stop))
    return trained;

  step(TrainingStep::Learning);
  LearningSettings learning = learningSettingsFor(training, counts.eventCount, static_cast<std::int64_t>(events.size()));
  learning.constants = options.constants;
  std::optional<LearningResults> results = learnFromKernelMatrix(matrix, *predefined, learning, stop);
  if (!results || isAborted(stop)) return trained;
  trained.results = std::move(*results);
  std::vector<std::size_t> basis(trained.results.basisEventIndices.begin(), trained.results.basisEventIndices.end());
  events.selectEvents(basis);
  trained.basis.swap(events);
  addBasisMemberships(trained, settings);

  trained.precedents = std::move(precedents);
  trained.outcome = TrainingOutcome::Trained;
  if (options.deferSave) return trained;
  step(TrainingStep::Saving);
  saveTrainedCluster(cluster, trained, training, L"");
  return trained;
}

}  // namespace orvane
