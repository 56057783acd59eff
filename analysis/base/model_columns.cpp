/*
 * Implements power codes, the default kind factor and name look-ups over ModelColumns. Look-ups
 * scan the definitions in order with a case-insensitive compare, so the first of two names that
 * differ only in case wins.
 */
#include "analysis/base/model_columns.h"

#include <cmath>
#include <stdexcept>

#include "platform/win32/text_case.h"

namespace orvane {

float applyPowerDegree(float x, std::int32_t code) {
  switch (code) {
    case StandardPowerDegrees::kSquare:
      return x * x;
    case StandardPowerDegrees::kCube: {
      const float square = x * x;
      return square * x;
    }
    // The square is squared rather than multiplying x four times, keeping the rounding steps the
    // header's formula names.
    case StandardPowerDegrees::kFourth: {
      const float square = x * x;
      return square * square;
    }
    case StandardPowerDegrees::kSquareRoot:
      // A negative x gives NaN for this code and for kOneAndHalf.
      return std::sqrt(x);
    case StandardPowerDegrees::kOneAndHalf: {
      const float root = std::sqrt(x);
      return x * root;
    }
    default:
      return x;
  }
}

float defaultKindFactor(std::int32_t type) noexcept {
  // Example: kDiscreteText (0x108) has the flag and gets 0.2; kContinuousFloat (0x202) gets 0.5.
  return (type & MiningDataType::kDiscreteFlag) != 0 ? 0.2f : 0.5f;
}

bool ModelColumns::hasColumn(const std::wstring& name) const noexcept {
  for (const ColumnDefinition& column : columns_) {
    if (equalNoCase(column.name, name)) return true;
  }
  return false;
}

std::int32_t ModelColumns::columnIndex(const std::wstring& name) const {
  for (std::size_t i = 0; i < columns_.size(); ++i) {
    if (equalNoCase(columns_[i].name, name)) return static_cast<std::int32_t>(i);
  }
  // hasColumn answers the same question without throwing.
  throw std::runtime_error("Unknown column name");
}

}  // namespace orvane
