// SequenceValues: what a filter reads of a compiled event sequence. The engine's EventAccessor
// implements it; the filter sees only positions and decoded values, never how events are
// compiled or decoded.
//
// Thread rules: as the implementation's (EventAccessor: one thread at a time).
#pragma once

#include <cstdint>

#include "platform/oleaut/safe_array.h"
#include "platform/oleaut/variant.h"

namespace orvane {

class SequenceValues {
 public:
  virtual ~SequenceValues() = default;

  // Events in the sequence (1 for a plain event), model columns and raw columns per row.
  virtual std::int32_t rowCount() const noexcept = 0;
  virtual std::int32_t columnCount() const noexcept = 0;
  virtual std::int32_t rawColumnCount() const noexcept = 0;

  // The decoded value of model column c (or raw column j) in row r. A position outside the
  // sequence throws std::out_of_range; what else is thrown is the implementation's.
  virtual Variant value(std::int32_t r, std::int32_t c) const = 0;
  virtual Variant rawValue(std::int32_t r, std::int32_t j) const = 0;

 protected:
  SequenceValues() = default;
  SequenceValues(const SequenceValues&) = default;
  SequenceValues& operator=(const SequenceValues&) = default;
};

}  // namespace orvane
