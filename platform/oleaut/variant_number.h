// The number a Variant stands for, in the widest form that holds it exactly. Internal to the
// conversion code (conversion.cpp, var_cmp.cpp).
#pragma once

#include <cstdint>

#include "platform/oleaut/exact_number.h"
#include "platform/oleaut/locale.h"
#include "platform/oleaut/variant.h"

namespace orvane {

// A numeric source value in the widest form that holds it exactly.
struct VariantNumber {
  enum Kind { Int, UInt, Real, Exact } kind = Int;
  std::int64_t i = 0;
  std::uint64_t u = 0;
  double r = 0;
  ExactNumber e;
};

// EMPTY is 0, BOOL -1/0, CY, DECIMAL and text (read in the locale) are exact, R4/R8/DATE real.
// DISP_E_TYPEMISMATCH for a value that stands for no number (or text that is not one); the
// locale is only read for text.
HRESULT numberOf(const Variant& v, const LocaleInfo* locale, VariantNumber& n);

// The nearest double.
double doubleOf(const VariantNumber& n);

}  // namespace orvane
