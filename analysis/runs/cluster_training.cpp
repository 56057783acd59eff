#include "analysis/runs/cluster_training.h"

#include <algorithm>
#include <memory>
#include <numeric>

#include "analysis/base/diagnostic_log.h"
#include "analysis/datasource/data_source.h"
#include "analysis/engine/classificator.h"
#include "analysis/engine/data_compiler.h"
#include "analysis/engine/kernel_calculator.h"
#include "analysis/runs/predefined_memberships.h"
#include "analysis/runs/training_sampler.h"

namespace orvane {

namespace {

// Kernel algorithm codes: 2 and 3 add the rows' similarities (3 normalised); the others
// multiply them, 1 comparing sequences of equal length only.
constexpr std::int32_t kEqualLengthKernel = 1;
constexpr std::int32_t kAdditiveKernel = 2;
constexpr std::int32_t kNormalisedAdditiveKernel = 3;
constexpr std::int32_t kFewestEvents = 3;

std::unique_ptr<KernelType> kernelFor(std::int32_t algorithm, std::int32_t longestSequence) {
  if (algorithm == kAdditiveKernel || algorithm == kNormalisedAdditiveKernel)
    return std::make_unique<AdditiveKernelType>();
  return std::make_unique<MultiplicativeKernelType>(algorithm == kEqualLengthKernel, longestSequence);
}

// The membership each basis event gets from the cluster it belongs to, as classification
// will compute it.
void addBasisMemberships(TrainedCluster& trained, const ClusterSettings& settings, const KernelType& kernel,
                         bool normalised) {
  Classificator classificator(settings.columns, settings.sequence, trained.statistics, kernel, normalised, trained.basis,
                              trained.results, TopmostSettings(0, 0.5f, 0.99f), nullptr,
                              ChartWeights{trained.results.xweights, trained.results.yweights,
                                           trained.results.zweights},
                              nullptr);
  KernelCalculator calculator(settings.columns, trained.statistics, kernel, normalised);
  trained.results.memberships.clear();
  for (const CompiledEvent& event : trained.basis)
    trained.results.memberships.push_back(classificator.membership(event, calculator, trained.statistics));
}

void save(Serializer& cluster, const TrainedCluster& trained, const TrainingSettings& training,
          const PrecedentSet& precedents) {
  cluster.saveTrainingSettings(training);
  cluster.saveModelStatistics(trained.statistics);
  cluster.saveBasisEventsList(trained.results, trained.basis, trained.statistics, trained.results.xweights,
                              trained.results.yweights, trained.results.zweights);
  cluster.savePrecedents(precedents);
  cluster.commit();
}

}  // namespace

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
  step(TrainingStep::counting);
  const EventSampler sampler = trainingSampler(training, options.countRows);
  if (isAborted(stop)) return trained;

  step(TrainingStep::compiling);
  DataCompiler compiler(settings.columns, trained.statistics, sampler, settings.sequence, stop);
  FieldDescriptors fields;
  compiler.setSourceColumns(source.fieldDescriptors(fields));
  if (isAborted(stop)) return trained;
  CompiledEventList events;
  const std::int32_t eventLimit = training.maxTrainingEvents > 0 ? training.maxTrainingEvents : -1;
  const CompilationCounts counts = compiler(source, eventLimit, events, true);
  if (isAborted(stop)) return trained;
  trained.compiledEvents = counts.eventCount;
  if (counts.eventCount == 0) {
    trained.outcome = TrainingOutcome::noData;
    return trained;
  }
  if (counts.eventCount < std::max(kFewestEvents, settings.sequence.maxLength)) {
    trained.outcome = TrainingOutcome::insufficientData;
    return trained;
  }

  step(TrainingStep::memberships);
  PrecedentSet precedents;
  cluster.loadPrecedents(precedents);
  precedents.recompile(trained.statistics);
  const auto compiled = static_cast<std::size_t>(counts.eventCount);
  std::optional<std::vector<float>> predefined = appendUnmatchedPrecedents(events, precedents, compiler, stop);
  if (!predefined) return trained;

  step(TrainingStep::kernelMatrix);
  const std::unique_ptr<KernelType> kernel = kernelFor(training.kernelAlgorithm, counts.longestSequence);
  const bool normalised = training.kernelAlgorithm == kNormalisedAdditiveKernel;
  SymmetricMatrix matrix(static_cast<std::int64_t>(events.size()));
  if (!KernelCalculator(settings.columns, trained.statistics, *kernel, normalised)(events, matrix, stop)) return trained;
  EventRuleList rules;
  cluster.loadTrainingRules(rules, settings.columns, &compiler.sourceColumns());
  if (!applyPrecedentsAndRules(events, compiled, precedents, rules, trained.statistics, compiler, *predefined, stop))
    return trained;

  step(TrainingStep::learning);
  LearningSettings learning = learningSettingsFor(training, counts.eventCount, static_cast<std::int64_t>(events.size()));
  learning.constants = options.constants;
  std::optional<LearningResults> results = learnFromKernelMatrix(matrix, *predefined, learning, stop);
  if (!results || isAborted(stop)) return trained;
  trained.results = std::move(*results);
  std::vector<std::size_t> basis(trained.results.basisEventIndices.begin(), trained.results.basisEventIndices.end());
  events.selectEvents(basis);
  trained.basis.swap(events);
  addBasisMemberships(trained, settings, *kernel, normalised);

  step(TrainingStep::saving);
  save(cluster, trained, training, precedents);
  trained.outcome = TrainingOutcome::trained;
  return trained;
}

}  // namespace orvane
