/*
 * Sets up the two generators and applies the sampling rule. The constructor turns sampling on and
 * starts each state at its seed. From state 0, draw gives state 2531011, then 2531011 >> 16 = 38,
 * so r = 38/32767, about 0.00116.
 */
#include "analysis/engine/event_sampler.h"

namespace orvane {

EventSampler::EventSampler(float samplingFraction, std::uint32_t seed1, float holdoutFraction,
                           std::uint32_t seed2) noexcept
    : samplingOff_(false),
      samplingFraction_(samplingFraction),
      state1_(seed1),
      seed1_(seed1),
      holdoutFraction_(holdoutFraction),
      state2_(seed2),
      seed2_(seed2) {}

float EventSampler::draw(std::uint32_t& state) noexcept {
  state = state * 214013u + 2531011u;
  const std::uint32_t value = (state >> 16) & 0x7FFFu;
  return static_cast<float>(value / 32767.0);
}

bool EventSampler::accept() noexcept {
  if (samplingOff_) return true;
  const float r1 = draw(state1_);
  // An unordered comparison (a NaN fraction) rejects the row as well.
  if (!(r1 <= samplingFraction_)) return false;
  if (holdoutFraction_ == 0.0f) return true;
  const float r2 = draw(state2_);
  // The comparison is strict, so a holdout fraction of 1.0 rejects every row, since r2 is at most
  // 1.0.
  return holdoutFraction_ < r2;
}

}  // namespace orvane
