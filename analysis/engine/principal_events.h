// PrincipalEvents: the learning algorithm the training settings call "Principal Events"
// (every algorithmType other than 1).
//
// After the fuzzy coordinate optimisation it chooses basis events greedily, each time the
// event that most reduces the membership-weighted distances of all remaining events to their
// nearest chosen event (a weighted k-medoids step in kernel space), until the distances stop
// shrinking or become small. The membership-weighted centre is then represented by the chosen
// events: their weights solve K_BB w = k (K_BB the kernel matrix of the basis events, k their
// kernel values with the centre) through the pseudo-inverse of the symmetric decompositions (svd.h),
// dropping components whose eigenvalue is negligible. Finally Q and a new etta (the geometric
// mean of the smallest and largest distance, at least 10 FLT_EPSILON) are computed.
//
// The distance throughout is dist(c, f) = K(c, c) - 2 K(c, f) + K(f, f), exactly 0 for c = f.
// Sums are accumulated in double precision. When every membership is 0 the centre is the
// plain mean of the events.
//
// Borrows every reference; they must outlive the object. One thread at a time; the scoring of
// the candidates of a step runs on all cores, adds every candidate's terms in an order fixed
// by the number of events alone, and so chooses the same event whatever the number of cores.
#pragma once

#include <cstdint>
#include <vector>

#include "analysis/engine/coord_opt.h"
#include "analysis/engine/learning_results.h"

namespace orvane {

class INotificator;

class PrincipalEvents : public Algorithm {
 public:
  // minDecrease = precision x factor (0.001 x 0.1 from the training run).
  struct Options {
    std::int64_t eventCount;
    std::int64_t basisEventCount;
    float precision;
    const SymmetricMatrix& kernel;
    EventIndexList& basisOut;
    std::vector<float>& memberships;
    float& quadraticFormOut;
    float& etta;
    const INotificator* cancel = nullptr;
    float factor = 0.1f;
    // Where the selection keeps the partial sums of its row blocks: a caller that runs many
    // selections passes the same vector each time, so that its pages are faulted in once
    // (nullptr: a vector of the run's own).
    std::vector<double>* workspace = nullptr;
  };
  // Throws std::invalid_argument when the kernel matrix does not have eventCount rows.
  explicit PrincipalEvents(const Options& options);

  // The whole algorithm. On success basisOut holds the chosen events in the order of choice,
  // memberships their weights, quadraticFormOut Q and etta the new etta, and true is returned.
  // Returns false when stopped (partial outputs, which the run discards). Throws
  // std::runtime_error "No decomposition of the basis events' kernel matrix converged" when
  // none of the three decompositions converges; the outputs then hold no weights. With no
  // events the basis is empty, Q is 0 and etta 10 FLT_EPSILON.
  bool run();

 private:
  bool select();
  bool solveWeights();
  bool computeEtta();

  float minDecrease_;
  std::vector<float> u2_;
  const INotificator* cancel_;
  std::vector<double>* workspace_;
};

// coordOpt then PrincipalEvents::run on the same data: the entry point of the training run.
// False when either was stopped; the decomposition failure of run() propagates.
bool runPrincipalEventsLearning(coordOpt& optimiser, PrincipalEvents& principalEvents);

}  // namespace orvane
