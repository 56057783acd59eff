// ChartPoints3D: the points of a 3D chart in one object, which DotfieldView's AddPoints3D
// appends in one call as AddPoint3D would append each in turn. A report listed whole charts
// hundreds of thousands of events, and an automation call for each kept the window from its
// events for seconds; the list of them is made beside the chart and handed over at once.
//
// The maker owns and fills it (on any thread: it holds no window) and hands it to the control,
// which only reads it during the call. It has no members of its own.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/com/dispatch_object.h"

namespace orvane {

class ChartPoints3D final : public DispatchObject<ChartPoints3D> {
 public:
  struct Point {
    double x = 0;
    double y = 0;
    double z = 0;
    std::int32_t group = 0;
  };

  static MemberTable<ChartPoints3D> members() { return MemberTable<ChartPoints3D>(); }

  std::vector<Point> points;
};

}  // namespace orvane
