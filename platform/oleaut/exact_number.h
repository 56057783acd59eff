// Exact decimal numbers: the common form through which text, currency, DECIMAL and integer
// values are converted, so that no conversion between them passes through binary floating
// point and loses digits.
//
// Internal to the conversion code (conversion.cpp, var_cmp.cpp, text_to_number.cpp).
#pragma once

#include <cstdint>
#include <string>

#include "platform/oleaut/hresult.h"
#include "platform/oleaut/safe_array.h"

namespace orvane {

// The value (negative ? -1 : 1) * digits * 10^exponent. Normalised: digits has no leading or
// trailing '0'; zero is the empty digits with negative false and exponent 0.
struct ExactNumber {
  bool negative = false;
  std::string digits;
  int exponent = 0;

  bool isZero() const noexcept { return digits.empty(); }
  void normalise();
};

ExactNumber exactFromInt(std::int64_t v);
ExactNumber exactFromUInt(std::uint64_t v);
// Currency scaled by 10 000.
ExactNumber exactFromCurrency(Currency v);
ExactNumber exactFromDecimal(const Decimal& v);
// The double rounded to significantDigits; kAllDigits gives its exact value (every finite
// double is a finite decimal). NaN and infinities are not allowed.
constexpr int kAllDigits = 800;
ExactNumber exactFromDouble(double v, int significantDigits);

// The nearest double (infinite when the value is beyond the double range).
double exactToDouble(const ExactNumber& v);

// Rounded half to even to an integer; DISP_E_OVERFLOW outside the target range.
HRESULT exactToInt64(const ExactNumber& v, std::int64_t& out);
HRESULT exactToUInt64(const ExactNumber& v, std::uint64_t& out);
// Rounded half to even to 4 decimal places; DISP_E_OVERFLOW outside the currency range.
HRESULT exactToCurrency(const ExactNumber& v, Currency& out);
// Keeps as many decimal places (at most 28) as fit in 96 bits, rounding half to even;
// DISP_E_OVERFLOW when the integer part does not fit.
HRESULT exactToDecimal(const ExactNumber& v, Decimal& out);

// -1, 0 or 1 as a is less than, equal to or greater than b.
int compareExact(const ExactNumber& a, const ExactNumber& b) noexcept;

}  // namespace orvane
