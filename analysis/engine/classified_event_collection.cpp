/*
 * Base bookkeeping for every collection: a process-wide identity at construction, plus counts of
 * events and of rated events on both add paths.
 */
#include "analysis/engine/classified_event_collection.h"

#include <atomic>

namespace orvane {

ClassifiedEventCollection::ClassifiedEventCollection(const StandardTopmostNames& names_p) : names(names_p) {
  static std::atomic<std::uint64_t> made{0};
  // Pre-increment makes the first identity 1, and the atomic keeps concurrent constructions
  // distinct.
  identity_ = ++made;
}

void ClassifiedEventCollection::addPrepared(PreparedEvent& prepared) {
  ++count;
  if (prepared.rated) ++rated;
}

void ClassifiedEventCollection::add(const EventAccessor&, float membership, const TopmostResult*,
                                    const EventCoordinates&, const float*) {
  ++count;
  if (membership >= 0.0f) ++rated;
}

}  // namespace orvane
