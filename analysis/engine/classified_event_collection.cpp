#include "analysis/engine/classified_event_collection.h"

namespace orvane {

void ClassifiedEventCollection::add(const EventAccessor&, float, const TopmostResult*,
                                    const EventCoordinates&, const float*) {
  ++count;
}

}  // namespace orvane
