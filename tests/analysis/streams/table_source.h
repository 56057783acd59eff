// A row stream over a table held in memory, for the analyser tests, and helpers for event times.
#pragma once

#include "platform/oleaut/variant.h"
#include "tests/support/rows_in_order_source.h"

namespace orvane::testing {

// Rows in the order given; see tests/support/rows_in_order_source.h.
using TableSource = RowsInOrderSource;

// 1 March 2026 00:00 as an automation date, plus seconds.
inline constexpr double kDay0 = 46082.0;
inline Variant at(double seconds) { return Variant::fromDate(kDay0 + seconds / 86400.0); }

}  // namespace orvane::testing
