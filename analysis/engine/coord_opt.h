// coordOpt: the fuzzy coordinate optimisation that gives every training event of a cluster a
// membership u_i in [0, 1] and the cluster its scaling factor etta, before the basis events
// are chosen (Fuzzy or PrincipalEvents).
//
// Fixed-point iteration: the centre is the mean of the events in kernel space weighted by
// u_i^2; each event's squared distance d_i from it gives u_i = etta / (etta + d_i); etta is
// the geometric mean of the smallest (at least FLT_EPSILON) and the largest distance. Events
// with a predefined membership (non-zero) keep it. Iterates while the total change of the
// memberships is above precision, at most maxIterations times, then evaluates etta once more
// so that it belongs to the final memberships. Sums are accumulated in double precision.
//
// When every membership is 0 the weighted centre is undefined; the plain mean of the events
// is used instead, so no division by zero occurs.
//
// Borrows every reference; they must outlive the object. One thread at a time (the kernel
// products themselves use all cores).
#pragma once

#include <cstdint>
#include <vector>

#include "analysis/engine/symmetric_matrix.h"

namespace orvane {

class INotificator;

class coordOpt {
 public:
  struct Options {
    std::int64_t eventCount;
    float precision;
    const SymmetricMatrix& kernel;
    const std::vector<float>& predefined;
    float& ettaOut;
    std::vector<float>& memberships;
    std::int32_t maxIterations;
    std::vector<float>& distances;
    const INotificator* cancel = nullptr;
  };
  // memberships shorter than eventCount are extended with 0.5 (existing values kept);
  // distances shorter than eventCount are extended with 0. Throws std::invalid_argument when
  // the kernel matrix does not have eventCount rows or predefined has fewer values.
  explicit coordOpt(const Options& options);
  coordOpt(const coordOpt&) = delete;
  coordOpt& operator=(const coordOpt&) = delete;
  virtual ~coordOpt() = default;

  // Runs the iteration. Returns false when the stop request was raised: memberships and
  // ettaOut are then left as far as they got, and the run discards the cluster.
  bool operator()();

  // Number of membership updates made by the last run.
  std::int32_t iterations() const noexcept { return iterations_; }

 private:
  // Distances from the u^2-weighted centre into distances_; returns etta, or a negative value
  // when stopped.
  float evaluate();

  Options options_;
  std::int32_t iterations_ = 0;
  std::vector<double> productWorkspace_;  // kept from one iteration's product to the next
};

}  // namespace orvane
