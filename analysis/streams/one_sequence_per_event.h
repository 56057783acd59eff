// Of one group's periodic sequences, those that hold each event once. A beacon calling every
// minute is also a sequence every two minutes (twice, one for each phase), every three, and so
// on up to the longest period searched; a caller that reports a beacon once keeps, for each
// event, the longest sequence holding it. On a day of beacons the multiples are most of what
// the search finds: choosing here, before the sequences leave the search, spares handing them
// on one by one.
//
// Thread rules: none (a plain function).
#pragma once

#include <cstdint>
#include <vector>

namespace orvane {

struct found_sequence {
  std::vector<std::int32_t> recordIds;  // in time order
  double periodSeconds = 0.0;
};

// The sequences in the order of choice: the longest first, of equally long ones the one of the
// shorter period, then the one whose first record id is lower (sequences equal in all three
// keep the order they were given in). A sequence is kept when none of its events is in a
// sequence kept before it.
std::vector<found_sequence> oneSequencePerEvent(std::vector<found_sequence> sequences);

}  // namespace orvane
