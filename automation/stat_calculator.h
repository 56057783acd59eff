// CStatCalculator: count, average, population standard deviation, minimum and maximum of a
// stream of values, added with the automation arithmetic (platform/oleaut/var_arith.h) so
// that integers, doubles, currency and dates mix.
//
// processNumber always counts the value; when the arithmetic fails it throws a bare ComError
// with the arithmetic's code (the sum stays as it was). average and dispersion convert the
// sums to double and so fail with the conversion's ComError when they are text (after text
// values were added). No member runs under the method guard. Single-apartment.
#pragma once

#include <cstdint>

#include "idl/automation.h"
#include "platform/com/dispatch_object.h"

namespace orvane {

class CStatCalculator : public DispatchObject<CStatCalculator, idl::StatCalculatorClass> {
 public:
  void processNumber(const Variant& value);
  // 0.0 before the first value; else the sum divided by the count.
  double average() const;
  // 0.0 for fewer than two values; else sqrt((q - s*s/n) / n), and the machine epsilon when
  // rounding makes q - s*s/n negative.
  double dispersion() const;
  Variant maxValue() const { return maximum_; }
  Variant minValue() const { return minimum_; }
  std::int32_t count() const noexcept { return count_; }

 private:
  std::int32_t count_ = 0;
  Variant sum_;
  Variant sumOfSquares_;
  Variant minimum_;
  Variant maximum_;
};

}  // namespace orvane
