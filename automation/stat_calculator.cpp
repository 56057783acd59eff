/*
 * Keeps a running count, sum, sum of squares, minimum and maximum in automation variants, and
 * derives the mean and population deviation from them.
 */
#include "automation/stat_calculator.h"

#include <cmath>
#include <limits>

#include "platform/oleaut/conversion.h"
#include "platform/oleaut/var_arith.h"

namespace orvane {

void CStatCalculator::processNumber(const Variant& argument) {
  const Variant& value = argument.deref();
  HRESULT hr = S_OK;
  if (count_ == 0) {
    hr = varMul(value, value, sumOfSquares_);
    sum_ = minimum_ = maximum_ = value;
  } else {
    // Text compares with case here, in the system locale, as the statistics always did.
    if (varCmp(minimum_, value, LOCALE_SYSTEM_DEFAULT, 0) == VARCMP_GT) minimum_ = value;
    if (varCmp(maximum_, value, LOCALE_SYSTEM_DEFAULT, 0) == VARCMP_LT) maximum_ = value;
    hr = varAdd(sum_, value, sum_);
    Variant square;
    if (SUCCEEDED(hr)) hr = varMul(value, value, square);
    if (SUCCEEDED(hr)) hr = varAdd(sumOfSquares_, square, sumOfSquares_);
  }
  // The value is counted even when the arithmetic failed and the call throws.
  ++count_;
  if (FAILED(hr)) throw ComError(hr);
}

double CStatCalculator::average() const {
  if (count_ == 0) return 0.0;
  return toDouble(sum_) / count_;
}

double CStatCalculator::dispersion() const {
  if (count_ <= 1) return 0.0;
  const double n = count_;
  const double s = toDouble(sum_);
  // For the values 1, 2 and 3: q = 14, s = 6 and n = 3, so d = 14 − 12 = 2 and the result is
  // sqrt(2/3), about 0.816.
  const double d = toDouble(sumOfSquares_) - s * s / n;
  if (d < 0) return std::numeric_limits<double>::epsilon();
  return std::sqrt(d / n);
}

}  // namespace orvane
