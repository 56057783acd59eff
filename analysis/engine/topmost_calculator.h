// The verdict calculators: is a classified event typical, one of the cluster's prominent basis
// events, or, for an atypical event, which cells (column, row) make it atypical and by how
// much.
//
//   BasisCandidates       the basis events explanations are measured against: those whose
//                         membership is at least typicalThreshold x candidateFactor (or, when
//                         none is, those of the largest membership)
//   TopmostCalculator     the base verdict: typical, standard (equal to a candidate) or the
//                         stored result
//   DifferenceCalculator  explains an event by exchanging its cells with those of the closest
//                         candidate and measuring how the membership changes
//
// The candidate list reads the basis memberships only when the classifier starts a pass
// (beginCall), never at construction: during training the classifier exists before the basis
// memberships are computed, and they are computed with it.
//
// Borrowed: the basis events, their memberships, the model columns, what memberships are
// measured with and, for the length of a pass, the kernel calculator. One calculator serves
// one classifier on one thread.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "analysis/engine/kernel_calculator.h"
#include "analysis/engine/kernel_membership.h"
#include "analysis/engine/topmost_result.h"

namespace orvane {

class CellExchangeKernels;
class CompiledEvent;
class CompiledEventList;
class ModelColumns;

class BasisCandidates {
 public:
  BasisCandidates(float typicalThreshold, float candidateFactor,
                  const CompiledEventList& basisEvents, const std::vector<float>& basisMemberships);

  // Starts a classification pass: keeps the kernel calculator for the distances and builds the
  // candidate list from the memberships as they are now. Throws std::runtime_error "The basis
  // events of the cluster have no memberships" when there is not one membership per basis event.
  void beginCall(KernelCalculator& calculator);
  void endCall() noexcept;

  // The event equals (CompiledEvent::compare is 0) a candidate / any basis event.
  bool isCandidateEvent(const CompiledEvent& event) const;
  bool isBasisEvent(const CompiledEvent& event) const;

  // Position of the candidate closest to (farthest from) the event in kernel distance, ties
  // broken by the smaller row distance, then the larger membership; candidates below the
  // candidate threshold are passed over, leaving the first candidate. -1 when there is no
  // candidate (no basis events). Needs a pass begun.
  std::int32_t closest(const CompiledEvent& event);
  std::int32_t farthest(const CompiledEvent& event);

  // The classifier's K(e, e) and K(e, b_i) of the event about to be judged (kernels: one per
  // basis event, valid until the next call or endCall), so that its distances need no kernel
  // evaluation; null forgets them.
  void setEventKernels(const CompiledEvent* event, float selfKernel, const float* kernels) noexcept;

  const std::vector<std::int32_t>& candidates() const noexcept { return candidates_; }
  float candidateThreshold() const noexcept { return candidateThreshold_; }

 private:
  std::int32_t search(const CompiledEvent& event, bool nearest);
  float kernelDistance(const CompiledEvent& event, std::int32_t p);

  float typicalThreshold_;
  const CompiledEventList* basisEvents_;
  const std::vector<float>* basisMemberships_;
  float candidateThreshold_;
  std::vector<std::int32_t> candidates_;
  std::optional<KernelDistance> distances_;
  std::vector<float> selfKernels_;  // K(b_i, b_i) of the current pass
  const CompiledEvent* hintEvent_ = nullptr;
  float hintSelf_ = 0.0f;
  const float* hintKernels_ = nullptr;
};

class TopmostCalculator {
 public:
  TopmostCalculator(const TopmostSettings& settings, const CompiledEventList& basisEvents,
                    const std::vector<float>& basisMemberships);
  TopmostCalculator(const TopmostCalculator&) = delete;
  TopmostCalculator& operator=(const TopmostCalculator&) = delete;
  virtual ~TopmostCalculator() = default;

  // The classifier's pass: its kernel calculator is used until endCall.
  virtual void beginCall(KernelCalculator& calculator);
  virtual void endCall() noexcept;
  // See BasisCandidates::setEventKernels.
  void setEventKernels(const CompiledEvent* event, float selfKernel, const float* kernels) noexcept;

  // The verdict of an event of membership m: typicalEventVerdict when m reaches the typical
  // threshold, standardEventVerdict when the event equals a candidate, else the stored result
  // (copied into out when out is given). The returned pointer is valid until the next call.
  virtual const TopmostResult* operator()(const CompiledEvent& event, float membership,
                                          TopmostResult* out);

  const BasisCandidates& candidateSet() const noexcept { return candidateSet_; }

 protected:
  TopmostSettings settings_;
  BasisCandidates candidateSet_;
  const CompiledEventList* basisEvents_;
  const std::vector<float>* basisMemberships_;
  KernelCalculator* calculator_ = nullptr;
  TopmostResult result_;
};

class DifferenceCalculator final : public TopmostCalculator {
 public:
  // A cell counts when exchanging it changes the membership by this much or more (downwards).
  static constexpr float kChangeThreshold = -0.00001f;

  // The entries name the model columns given, by position; memberships measures the events
  // with a cell exchanged.
  DifferenceCalculator(const TopmostSettings& settings, KernelMembership& memberships,
                       const ModelColumns& columns, const CompiledEventList& basisEvents,
                       const std::vector<float>& basisMemberships);
  ~DifferenceCalculator() override;

  void beginCall(KernelCalculator& calculator) override;
  void endCall() noexcept override;

  // The base verdict, and for every event but a standard one the explanation against the
  // closest candidate: with out given, out receives it even for a typical event; when no cell
  // explains anything, out receives the explanation against the farthest candidate instead and
  // an event equal to a basis event gets basisEventVerdict. The memberships it compares are
  // the kernel's alone (see KernelMembership).
  const TopmostResult* operator()(const CompiledEvent& event, float membership,
                                  TopmostResult* out) override;

 private:
  // Fills result_ with the explanation of the event against basis event position p.
  void explain(const CompiledEvent& event, float membership, std::int32_t p);
  float measure(const CompiledEvent& event);

  bool substituteIntoBasis_;
  KernelMembership* memberships_;
  const ModelColumns* columns_;
  std::vector<float> kernels_;  // basis kernel values of the working copy
  std::vector<float> scratch_;  // basis kernel values of a measured membership
  // Row shares of each basis event against all of them, made when first needed in a pass.
  std::vector<std::unique_ptr<CellExchangeKernels>> basisShares_;
};

}  // namespace orvane
