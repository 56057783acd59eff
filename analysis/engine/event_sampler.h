// EventSampler: decides which rows start events, drawing from two linear congruential
// generators (x <- x * 214013 + 2531011 mod 2^32; draw = (x >> 16) & 0x7FFF, r = draw / 32767):
// the first keeps a row when r1 <= samplingFraction; of the rows kept, the second sends a
// row to the holdout (rejects it) unless holdoutFraction < r2. With the same seeds the same
// rows are chosen on every run.
//
// Thread rule: accept() advances the generators; one thread at a time.
#pragma once

#include <cstdint>

namespace orvane {

class EventSampler {
 public:
  // Sampling off: every row is accepted.
  EventSampler() = default;
  EventSampler(float samplingFraction, std::uint32_t seed1, float holdoutFraction,
               std::uint32_t seed2) noexcept;

  // True when the row offered is to start an event. The first generator advances for every
  // row offered, the second only for rows the first one kept (and only with a holdout).
  bool accept() noexcept;

  // One draw of the generator: advances state and returns r in [0, 1].
  static float draw(std::uint32_t& state) noexcept;

 private:
  bool samplingOff_ = true;
  float samplingFraction_ = 0.0f;
  std::uint32_t state1_ = 0;
  std::uint32_t seed1_ = 0;
  float holdoutFraction_ = 0.0f;
  std::uint32_t state2_ = 0;
  std::uint32_t seed2_ = 0;
};

}  // namespace orvane
