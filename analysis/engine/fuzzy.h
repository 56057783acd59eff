// Fuzzy: the learning algorithm the training settings call "Fuzzy" (algorithmType 1).
//
// After the fuzzy coordinate optimisation has given every training event a membership u_i,
// Fuzzy picks cluster prototypes one by one by how much membership mass they cover in terms of
// normalised kernel similarity sim(a, b) = K(a, b)/sqrt(K(a, a) K(b, b)) (FindBasisEvents),
// keeps the chosen prototypes and the events with predefined memberships (FilterBasisEvents),
// and turns their memberships into the weights of the cluster centre, w_i = u_i^2 / sum u_j^2.
// etta stays as the optimisation left it; the quadratic form of the new centre is computed.
//
// Defined results for degenerate input: an event whose own kernel is 0 has similarity 0 with
// every event (itself included), so it is never preferred; when every weight would be 0/0
// (no membership mass left) the basis events share the weight equally.
//
// Borrows every reference; they must outlive the object. One thread at a time; the candidate
// scoring of a pass runs on all cores and chooses the same event whatever their number.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "analysis/engine/coord_opt.h"
#include "analysis/engine/learning_results.h"

namespace orvane {

class INotificator;

class Fuzzy : public Algorithm {
 public:
  // precision: the stopping precision of the selection (the training run passes 0.001).
  struct Options {
    std::int64_t eventCount;
    std::int64_t basisEventCount;
    float precision;
    const SymmetricMatrix& kernel;
    const std::vector<float>& predefined;
    EventIndexList& basisOut;
    std::vector<float>& memberships;
    float& quadraticFormOut;
    float& etta;
    const INotificator* cancel = nullptr;
  };
  // Throws std::invalid_argument when the kernel matrix does not have eventCount rows or
  // predefined has fewer values.
  explicit Fuzzy(const Options& options);

  // The whole algorithm. On return basisOut holds the basis events, memberships their weights
  // (same order) and quadraticFormOut Q; etta is unchanged. Returns false when stopped (the
  // outputs are then partly written and the run discards them).
  bool run();

  // The lambda of the membership combination: -1, the probabilistic union.
  static float CalcLambda() noexcept { return -1.0f; }

  // Fills selected (event -> sum of its similarities to all events) pass by pass; false when
  // stopped.
  bool FindBasisEvents(float lambda, float etta, std::map<std::int64_t, float>& selected);

  // Keeps the basisEventCount largest of the first count memberships (equal memberships in
  // index order, the lower index dropped first), appending them in ascending order of
  // membership with their indices; count becomes basisEventCount. False when stopped.
  bool FilterBasisEvents(std::int64_t& count, EventIndexList& basis, std::vector<float>& memberships);

 private:
  const std::vector<float>& predefined_;
  const INotificator* cancel_;
};

// coordOpt then Fuzzy::run on the same data: the entry point of the training run. False when
// either was stopped.
bool runFuzzyLearning(coordOpt& optimiser, Fuzzy& fuzzy);

}  // namespace orvane
