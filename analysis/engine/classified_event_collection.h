// ClassifiedEventCollection: the sink of classified events. The classifier hands every event
// on with its membership, verdict, chart and polar coordinates and per-column impacts; the Jet
// store, the exhaustive collector, the XML store and the result views implement it.
//
// Thread rule: one thread at a time (the thread that classifies).
#pragma once

#include <cstdint>
#include <memory>

#include "analysis/engine/topmost_result.h"

namespace orvane {

class EventAccessor;

// Where a classified event stands: its point on the three chart axes, and the polar point in
// the same direction at about the square root of its distance from the cluster.
struct EventCoordinates {
  float chartX = 0.0f, chartY = 0.0f, chartZ = 0.0f;
  float polarX = 0.0f, polarY = 0.0f, polarZ = 0.0f;
};

// What a collection makes of one event before it is handed on (see prepare()); each collection
// that prepares events derives its own.
struct PreparedEvent {
  virtual ~PreparedEvent() = default;
  // Set by whoever prepares the event: its membership is not -1 (something classified it).
  bool rated = false;
};

struct ClassifiedEventCollection {
  explicit ClassifiedEventCollection(const StandardTopmostNames& names_p);
  virtual ~ClassifiedEventCollection() = default;

  // Receives one classified event. event: the compiled event bound to what decodes it;
  // membership: in [0, 1], or -1 when nothing could classify the event; verdict: one of the
  // three markers or a result valid only during the call; coordinates: all 0 when the model
  // has no chart axes; impacts: null or one float per model column, valid only during the
  // call. Implementations must not keep the verdict or impacts pointers. The base only counts
  // the event (and whether it is rated); every implementation calls it first.
  virtual void add(const EventAccessor& event, float membership, const TopmostResult* verdict,
                   const EventCoordinates& coordinates, const float* impacts);
  // Called by whoever ran the classification once its last event is added (after a stop as
  // well): a collection that writes events behind the caller writes the rest and throws what
  // that writing met, so no failure goes unseen. The base does nothing.
  virtual void finish() {}

  // Collections that can turn an event into what they keep on any thread give an empty
  // PreparedEvent of theirs here; the base gives none, and then every event comes by add().
  // The classifier keeps what this gives, filled and handed on again and again, for later
  // runs into the same collection.
  virtual std::unique_ptr<PreparedEvent> newPrepared() const { return nullptr; }
  // Fills out (one of newPrepared's) with what add() would make of the event, the arguments
  // as there. Called on any thread, several at once and while addPrepared runs: it reads only
  // what the collection fixed at its construction. Throws what add() would throw.
  virtual void prepare(const EventAccessor&, float /*membership*/, const TopmostResult* /*verdict*/,
                       const EventCoordinates&, const float* /*impacts*/, PreparedEvent& /*out*/) const {}
  // Receives an event prepared before, in the order add() would have received it, on the
  // thread that adds; the content of prepared may be taken (it is filled again before its
  // next use). The base only counts the event; every implementation calls it first.
  virtual void addPrepared(PreparedEvent& prepared);
  // Tells this collection from every other one of the process, also from one made later at
  // the same address: what a classifier kept from newPrepared is for this one alone.
  std::uint64_t identity() const noexcept { return identity_; }

  std::int32_t count = 0;  // events received; only grows
  std::int32_t rated = 0;  // of them, those with a membership (not -1); only grows
  StandardTopmostNames names;

 private:
  std::uint64_t identity_;
};

}  // namespace orvane
