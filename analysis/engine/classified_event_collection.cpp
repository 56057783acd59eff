#include "analysis/engine/classified_event_collection.h"

namespace orvane {

void ClassifiedEventCollection::add(const EventAccessor&, float, const TopmostResult*, float,
                                    float, float, float, float, float, const float*) {
  ++count;
}

}  // namespace orvane
