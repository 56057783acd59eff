// The one place a cluster's Classificator is made: the kernel its training settings choose
// (built with the statistics' longest sequence) and the classifier over the trained model, or
// the untrained form that rates events through precedents and rules alone. Training scores its
// basis events with it and classification runs score events with it, so both compute the same
// memberships.
//
// Borrowed: the settings, the trained cluster, the preprocessor and the stop flag must outlive
// the classifier. Thread rule: as the Classificator's.
#pragma once

#include <cstdint>
#include <memory>

#include "analysis/engine/classificator.h"
#include "analysis/engine/kernel_type.h"
#include "analysis/runs/cluster_training.h"

namespace orvane {

// The kernel a training settings' algorithm selects: 2 and 3 add the rows' similarities, the
// others multiply them (1 comparing sequences of equal length only).
std::unique_ptr<KernelType> clusterKernel(const TrainingSettings& training, std::int32_t longestSequence);
// True for the normalised additive kernel (algorithm 3).
bool usesNormalisedKernel(const TrainingSettings& training) noexcept;

class ClusterClassifier {
 public:
  // The trained form, over the trained cluster's statistics, basis events and learning results.
  ClusterClassifier(const ClusterSettings& settings, const TrainedCluster& trained, const TopmostSettings& topmost,
                    ClassificationPreprocessor* preprocessor, const INotificator* stop);
  // The untrained form: memberships come from the preprocessor alone; events are compiled
  // against the dictionaries given (Classificator's untrained form).
  ClusterClassifier(const ClusterSettings& settings, ClassificationPreprocessor* preprocessor,
                    const INotificator* stop, const ModelStatistics* dictionaries = nullptr);

  Classificator& classificator() noexcept { return *classificator_; }
  // The kernel of the trained form; null for the untrained form.
  const KernelType* kernel() const noexcept { return kernel_.get(); }
  bool normalised() const noexcept { return normalised_; }

 private:
  std::unique_ptr<KernelType> kernel_;
  bool normalised_ = false;
  std::unique_ptr<Classificator> classificator_;
};

}  // namespace orvane
