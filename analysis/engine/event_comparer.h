// EventComparerImpl: the order in which the exhaustive collector keeps classified events,
// decided by their memberships. DefaultEventComparerImpl puts the least typical events (lowest
// membership) first.
//
// Stateless implementations; safe on any thread.
#pragma once

#include <cmath>

namespace orvane {

class EventComparerImpl {
 public:
  virtual ~EventComparerImpl() = default;
  // True when an event of membership a is to stand before one of membership b. Must be a
  // strict weak ordering.
  virtual bool operator()(float a, float b) const = 0;
};

class DefaultEventComparerImpl final : public EventComparerImpl {
 public:
  // Ascending membership. NaN (never a valid membership) sorts after every number so the
  // ordering stays strict and weak.
  bool operator()(float a, float b) const override {
    if (std::isnan(b)) return !std::isnan(a);
    return a < b;
  }
};

}  // namespace orvane
