// KernelMembership: what the verdict's explainer measures changed events with, the membership
// the model's kernel gives them. Never a precedent's or a rule's: the explainer compares the
// memberships of an event with one cell exchanged, and a preprocessor deciding them would hide
// every change. The classifier is the one implementation.
//
// Thread rule: as the implementation's; the classifier's serves one thread per kernel
// calculator and scratch buffer, and reads only what no call changes.
#pragma once

#include <vector>

namespace orvane {

class CompiledEvent;
class KernelCalculator;

class KernelMembership {
 public:
  // The kernel's membership of the event, with the caller's buffer for its basis kernel
  // values. -1 when the stop request is seen. An event without one value per model column
  // throws std::invalid_argument.
  virtual float kernelMembership(const CompiledEvent& event, KernelCalculator& calculator,
                                 std::vector<float>& scratch) = 0;
  // The same from K(e, e) and the event's kernel values with the n basis events (in basis
  // order), when the caller has them already.
  virtual float kernelMembership(float selfKernel, const float* k) const noexcept = 0;

 protected:
  ~KernelMembership() = default;
};

}  // namespace orvane
