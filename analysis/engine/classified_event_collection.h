// ClassifiedEventCollection: the sink of classified events. The classifier hands every event
// on with its membership, verdict, chart and polar coordinates and per-column impacts; the Jet
// store, the exhaustive collector, the XML store and the result views implement it.
//
// Thread rule: one thread at a time (the thread that classifies).
#pragma once

#include <cstdint>

#include "analysis/engine/topmost_result.h"

namespace orvane {

class EventAccessor;

// Where a classified event stands: its point on the three chart axes, and the polar point in
// the same direction at about the square root of its distance from the cluster.
struct EventCoordinates {
  float chartX = 0.0f, chartY = 0.0f, chartZ = 0.0f;
  float polarX = 0.0f, polarY = 0.0f, polarZ = 0.0f;
};

struct ClassifiedEventCollection {
  explicit ClassifiedEventCollection(const StandardTopmostNames& names_p) : names(names_p) {}
  virtual ~ClassifiedEventCollection() = default;

  // Receives one classified event. event: the compiled event bound to what decodes it;
  // membership: in [0, 1], or -1 when nothing could classify the event; verdict: one of the
  // three markers or a result valid only during the call; coordinates: all 0 when the model
  // has no chart axes; impacts: null or one float per model column, valid only during the
  // call. Implementations must not keep the verdict or impacts pointers. The base only counts
  // the event; every implementation calls it first.
  virtual void add(const EventAccessor& event, float membership, const TopmostResult* verdict,
                   const EventCoordinates& coordinates, const float* impacts);
  // Called by whoever ran the classification once its last event is added (after a stop as
  // well): a collection that writes events behind the caller writes the rest and throws what
  // that writing met, so no failure goes unseen. The base does nothing.
  virtual void finish() {}

  std::int32_t count = 0;  // events received; only grows
  StandardTopmostNames names;
};

}  // namespace orvane
