/*
 * Makes a cluster's Classificator in one of two forms. The trained form owns the kernel chosen by
 * the training settings' algorithm number and passes it, with the trained statistics, basis
 * events, learning results and chart weights, into the Classificator's options. The untrained form
 * has no kernel, and normalised_ keeps its default of false. kernel_ is declared before
 * classificator_, so it is built first for the options to refer to *kernel_, and it is destroyed
 * after the classificator.
 */
#include "analysis/runs/cluster_classifier.h"

namespace orvane {

namespace {

constexpr std::int32_t kEqualLengthKernel = 1;
constexpr std::int32_t kAdditiveKernel = 2;
constexpr std::int32_t kNormalisedAdditiveKernel = 3;

// Copies the learning results' x, y and z weights into the chart weights.
ChartWeights chartWeightsOf(const LearningResults& results) {
  return ChartWeights{results.xweights, results.yweights, results.zweights};
}

}  // namespace

// Algorithms 2 and 3 give the additive kernel, which ignores longestSequence. Algorithm 1 gives a
// multiplicative kernel with its flag true, and any other number, such as 0, gives one with the
// flag false.
std::unique_ptr<KernelType> clusterKernel(const TrainingSettings& training, std::int32_t longestSequence) {
  const std::int32_t algorithm = training.kernelAlgorithm;
  if (algorithm == kAdditiveKernel || algorithm == kNormalisedAdditiveKernel)
    return std::make_unique<AdditiveKernelType>();
  return std::make_unique<MultiplicativeKernelType>(algorithm == kEqualLengthKernel, longestSequence);
}

bool usesNormalisedKernel(const TrainingSettings& training) noexcept {
  return training.kernelAlgorithm == kNormalisedAdditiveKernel;
}

ClusterClassifier::ClusterClassifier(const ClusterSettings& settings, const TrainedCluster& trained,
                                     const TopmostSettings& topmost, ClassificationPreprocessor* preprocessor,
                                     const INotificator* stop)
    : kernel_(clusterKernel(settings.training, trained.statistics.longestSequence)),
      normalised_(usesNormalisedKernel(settings.training)),
      classificator_(std::make_unique<Classificator>(Classificator::Options{
          .columns = settings.columns,
          .sequenceSettings = settings.sequence,
          .statistics = trained.statistics,
          .kernelType = *kernel_,
          .normalised = normalised_,
          .basisEvents = trained.basis,
          .learningResults = trained.results,
          .settings = topmost,
          .preprocessor = preprocessor,
          .chartWeights = chartWeightsOf(trained.results),
          .cancel = stop})) {}

// The untrained form gets empty chart weights and leaves kernel_ null.
ClusterClassifier::ClusterClassifier(const ClusterSettings& settings, ClassificationPreprocessor* preprocessor,
                                     const INotificator* stop, const ModelStatistics* dictionaries)
    : classificator_(std::make_unique<Classificator>(settings.columns, settings.sequence, preprocessor,
                                                     ChartWeights{}, stop, dictionaries)) {}

}  // namespace orvane
