// CoordinateSamples: an optional collector of what the classifier computes per event (chart
// and polar coordinates, membership and, on request, the per-column impacts), in the order the
// events were classified.
//
// Thread rule: one thread at a time (the worker thread of a classification run).
#pragma once

#include <vector>

namespace orvane {

struct CoordinateSamples {
  explicit CoordinateSamples(bool keepCoordinates_p) : keepCoordinates(keepCoordinates_p) {}

  std::vector<float> chartX;
  std::vector<float> chartY;
  std::vector<float> chartZ;
  std::vector<float> polarX;
  std::vector<float> polarY;
  std::vector<float> polarZ;
  std::vector<float> membership;
  // One array per event, one float per model column; owned by the collector.
  std::vector<std::vector<float>> impacts;
  bool keepImpacts = false;
  bool keepCoordinates;
};

}  // namespace orvane
