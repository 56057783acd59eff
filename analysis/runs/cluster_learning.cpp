/*
 * Turns a cluster's stored training settings into learning settings, then runs learning on a
 * filled kernel matrix. The coordinate optimiser and the chosen basis selection (Fuzzy or
 * Principal Events) are handed the same memberships, etta and basis variables. The result is a
 * LearningResults whose weights are trimmed first. Its quadratic form is then recomputed over what
 * remains, and its chart axes are built last.
 */
#include "analysis/runs/cluster_learning.h"

#include <algorithm>

#include "analysis/base/diagnostic_log.h"
#include "analysis/engine/chart_axes.h"
#include "analysis/engine/coord_opt.h"
#include "analysis/engine/fuzzy.h"
#include "analysis/engine/principal_events.h"
#include "analysis/store/serializer.h"

namespace orvane {

// Bounds are inclusive: 1000 events give 40, 2500 give 30, 6000 give 15.
std::int32_t automaticBasisEventCount(std::int64_t compiledEvents) {
  if (compiledEvents <= 1000) return 40;
  if (compiledEvents <= 3000) return 30;
  if (compiledEvents <= 5000) return 20;
  return 15;
}

LearningSettings learningSettingsFor(const TrainingSettings& settings, std::int64_t compiledEvents,
                                     std::int64_t trainingEvents) {
  LearningSettings learning;
  learning.algorithm = settings.algorithmType;
  // For example, a stored -1 with 2500 compiled events and 20 training events gives min(30, 20) =
  // 20.
  const std::int64_t stored =
      settings.basisEventCount < 0 ? automaticBasisEventCount(compiledEvents) : settings.basisEventCount;
  learning.basisEventCount = std::min(stored, trainingEvents);
  learning.maxIterations = settings.maxIterationsNum;
  learning.optimisationPrecision = settings.maxOptimizationPrecision;
  return learning;
}

std::optional<LearningResults> learnFromKernelMatrix(const SymmetricMatrix& kernel, const std::vector<float>& predefined,
                                                     const LearningSettings& settings, const INotificator* stop) {
  const std::int64_t n = kernel.size();
  const LearningConstants& constants = settings.constants;
  std::vector<float> memberships, distances;
  EventIndexList basis;
  float etta = 0.0f, quadraticForm = 0.0f;
  debugLog(L"Starting learning algorithm\n");
  // The stored precision is scaled, so a stored 1 becomes 0.001 with the default constants.
  coordOpt optimiser({.eventCount = n,
                      .precision = settings.optimisationPrecision * constants.optimisationPrecisionScale,
                      .kernel = kernel, .predefined = predefined, .ettaOut = etta, .memberships = memberships,
                      .maxIterations = settings.maxIterations, .distances = distances, .cancel = stop});
  bool finished = false;
  if (settings.algorithm == LearningResults::kFuzzyAlgorithm) {
    Fuzzy fuzzy({.eventCount = n, .basisEventCount = settings.basisEventCount,
                 .precision = constants.selectionPrecision, .kernel = kernel, .predefined = predefined,
                 .basisOut = basis, .memberships = memberships, .quadraticFormOut = quadraticForm,
                 .etta = etta, .cancel = stop});
    finished = runFuzzyLearning(optimiser, fuzzy);
  } else {
    PrincipalEvents principal({.eventCount = n, .basisEventCount = settings.basisEventCount,
                               .precision = constants.selectionPrecision, .kernel = kernel, .basisOut = basis,
                               .memberships = memberships, .quadraticFormOut = quadraticForm, .etta = etta,
                               .cancel = stop, .factor = constants.principalEventsFactor});
    finished = runPrincipalEventsLearning(optimiser, principal);
  }
  debugLog(L"Finished learning algorithm\n");
  // A run that did not finish, or saw the stop request, yields no results rather than partial
  // ones.
  if (!finished || isAborted(stop)) return std::nullopt;

  LearningResults results(std::move(basis), std::move(memberships), quadraticForm, etta, settings.algorithm);
  results.trimWeights();
  // Recomputed after trimming, so the form matches the pruned basis and weights rather than the
  // selection's own value.
  results.quadraticForm = kernelBilinearForm(results.basisEventIndices, results.weights, results.weights, kernel);
  // Needs the trimmed results, so it comes last.
  buildChartAxes(results, kernel);
  return results;
}

}  // namespace orvane
