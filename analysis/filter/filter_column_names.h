// The names of the columns a filter's conditions read, for callers that must make sure a row
// holds them before the filter is evaluated on it (a statement that selects only some columns).
// Thread-safe: reads the tree only.
#pragma once

#include <string>
#include <vector>

#include "analysis/filter/event_filter_clause.h"

namespace orvane {

// Each name once (names compared ignoring case, the first spelling kept), in the order the
// conditions come in the tree; empty for the empty filter.
std::vector<std::wstring> filterColumnNames(const EventFilterClausePtr& filter);

}  // namespace orvane
