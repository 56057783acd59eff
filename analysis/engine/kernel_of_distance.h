// exp(-distance): the Gaussian kernel of a summed, scaled distance, the same float std::exp gives.
//
// Most pairs of an event and a basis event lie far apart, where the kernel is 0 in float: e^-x
// for x above 103.9722... (0x1.9fe368p6) is below 2^-150, half the smallest subnormal, and rounds
// to +0 under any correctly rounded exp. The C library reaches that 0 through its underflow path,
// which raises the floating-point flags, sets errno and costs the processor a slow assist: on a
// scored day about a tenth of every scoring thread's time. Those pairs are answered here instead.
#pragma once

#include <cmath>

namespace orvane {

inline float kernelOfDistance(float distance) noexcept {
  constexpr float kZeroBeyond = 0x1.9fe368p6f;
  return distance > kZeroBeyond ? 0.0f : std::exp(-distance);
}

}  // namespace orvane
