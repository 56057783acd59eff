// runAhead: items made on a thread of their own while the calling thread uses earlier ones.
//
//   produce(k)  on the producing thread, in item order: makes item k; false when there is none
//   consume(k)  on the calling thread, in item order, once item k is made
//
// At most `depth` items are made and not yet consumed, so callers keep item k in slot
// k % depth of their own ring and the memory the items take does not grow with their number.
// The producing thread works inside the calling thread's interruption scope
// (platform/win32/interruption.h): what interrupts the caller's reading interrupts it there too.
//
// Thread promise: produce runs on one thread other than the caller's, consume on the caller's;
// what produce(k) wrote is visible to consume(k), and what consume(k) did before returning is
// visible to produce(k + depth).
#pragma once

#include <cstddef>
#include <functional>

namespace orvane {

struct AheadStages {
  std::function<bool(std::size_t k)> produce;
  // False ends the run with item k not counted as consumed.
  std::function<bool(std::size_t k)> consume;
};

// Runs the stages until produce finds no further item or consume ends the run. Returns the
// number of items consumed. depth must be positive (std::invalid_argument). An exception from
// produce(k) is rethrown on the calling thread in place of consume(k), after every earlier item
// was consumed; one from consume propagates at once. However the run ends, the producing
// thread has finished the item it was making and been joined before runAhead returns or throws.
std::size_t runAhead(std::size_t depth, const AheadStages& stages);

}  // namespace orvane
