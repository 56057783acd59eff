// A model column as the settings page sets one up: its name, its type and the kind factor
// that type gets by default.
#pragma once

#include <cstdint>

#include "analysis/base/model_columns.h"

namespace orvane::bench {

inline ColumnDefinition modelColumn(const wchar_t* name, std::int32_t type) {
  ColumnDefinition d;
  d.name = name;
  d.type = type;
  d.kindFactor = defaultKindFactor(type);
  return d;
}

}  // namespace orvane::bench
