#include "analysis/engine/classified_event_collection.h"

#include <atomic>

namespace orvane {

ClassifiedEventCollection::ClassifiedEventCollection(const StandardTopmostNames& names_p) : names(names_p) {
  static std::atomic<std::uint64_t> made{0};
  identity_ = ++made;
}

void ClassifiedEventCollection::addPrepared(PreparedEvent&) { ++count; }

void ClassifiedEventCollection::add(const EventAccessor&, float, const TopmostResult*,
                                    const EventCoordinates&, const float*) {
  ++count;
}

}  // namespace orvane
