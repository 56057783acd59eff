// Whether hot loops take their AVX-512 forms. Those make the same operations in the same
// order as the plain and AVX2 forms, so the same bits, in fewer instructions; tests switch
// them off to compare the forms on one processor.
#pragma once

namespace orvane {

// True when the processor has AVX-512 (its foundation) and no WideVectorsOff is alive.
bool wideVectorsUsable() noexcept;

// Keeps hot loops to their plain and AVX2 forms while the object lives. Create and destroy
// it while no parallel pass runs.
class WideVectorsOff {
 public:
  WideVectorsOff() noexcept;
  ~WideVectorsOff();
  WideVectorsOff(const WideVectorsOff&) = delete;
  WideVectorsOff& operator=(const WideVectorsOff&) = delete;

 private:
  bool previous_;
};

}  // namespace orvane
