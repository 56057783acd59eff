// The order in which the sequence recogniser reads a group's intervals: by Distance, then firstID,
// then SecondID (IntervalInfo's operator<=>).
//
// Distances are whole seconds within the search's bounds, so they span few values beside a busy
// group's intervals: the intervals are distributed by Distance with a count per Distance (at most
// a sixth of the table's size), keeping their collected order within a Distance, and a
// Distance's run is sorted by ids only when it is not already in order, as the grouper's arrival
// order usually leaves it. Short tables and widely spread Distances are sorted by comparison.
//
// Thread rules: one thread at a time per table.
#pragma once

#include <span>
#include <vector>

#include "analysis/streams/interval_grouper.h"

namespace orvane {

// Appends the intervals of the pieces to the table in the order of IntervalInfo's operator<=>
// (the table's earlier rows are left as they are). The table grows once, by exactly their count.
void appendSortedByDistance(std::span<const std::vector<IntervalInfo>> pieces,
                            std::vector<IntervalInfo>& table);

}  // namespace orvane
