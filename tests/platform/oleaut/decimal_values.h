// DECIMAL values for the conversion and comparison tables.
#pragma once

#include <cstdint>

#include "platform/oleaut/variant.h"

namespace orvane {

inline Decimal decimal(std::uint64_t lo, std::uint8_t scale, bool negative = false) {
  Decimal d{};
  d.lo64 = lo;
  d.scale = scale;
  d.negative = negative;
  return d;
}

// A DECIMAL whose 96-bit mantissa is written in decimal digits.
inline Decimal decimalOf(const char* mantissa, std::uint8_t scale) {
  unsigned __int128 m = 0;
  for (const char* p = mantissa; *p; ++p) m = m * 10 + static_cast<unsigned>(*p - '0');
  Decimal d{};
  d.hi32 = static_cast<std::uint32_t>(m >> 64);
  d.lo64 = static_cast<std::uint64_t>(m);
  d.scale = scale;
  return d;
}

inline Decimal maxDecimal() {
  Decimal d{};
  d.hi32 = 0xFFFFFFFFu;
  d.lo64 = ~std::uint64_t{0};
  return d;
}

}  // namespace orvane
