// An AggregationCalculator as the calculator tests configure it: rows grouped by host, timed by
// time, centres named by id, a 10-second interval (5 seconds on either side), no handler yet.
#pragma once

#include "automation/aggregation_calculator.h"
#include "platform/com/call_by_name.h"
#include "platform/oleaut/safe_array.h"

namespace orvane::testing {

inline ComPtr<CAggregationCalculator> hostTimeIdCalculator() {
  auto object = makeCom<CAggregationCalculator>();
  SafeArray columns = SafeArray::vector(1);
  columns.data()[0] = Variant(L"host");
  putProperty(*object, L"groupingColumns", Variant::fromArray(columns));
  putProperty(*object, L"timeColumnName", Variant(L"time"));
  putProperty(*object, L"primaryKey", Variant(L"id"));
  putProperty(*object, L"timeInterval", Variant(10));
  return object;
}

}  // namespace orvane::testing
