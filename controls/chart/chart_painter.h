// Painting a scatter chart into an image: white background, a grey frame, the 2D grid (ticks,
// optional numbers, the lines x = 0 and y = 0) or the three labelled axes of a 3D chart, the
// points with their group's mark, and a legend of the groups.
//
// The layout reserves room for the axis numbers outside the plot, so labels never lie under
// points. GUI thread only (fonts).
#pragma once

#include <QImage>
#include <span>

#include "controls/chart/chart_geometry.h"

class QFontMetrics;

namespace orvane {

struct ChartLook {
  bool displayAxis = true;
  bool displayNumbers = false;
};

// What one paint shows; the spans stay their owner's.
struct ChartScene {
  std::span<const ChartPoint> points;
  std::span<const ChartGroup> groups;
  std::span<const AxisPoint> axes;  // two or more: a 3D chart's axes instead of the grid
  ChartViewport view;
  DrawScale scale;
  ChartLook look;
};

// The tick numbers of the grid: the left axis from the top tick (k = 1) down, the bottom axis
// from the left (k = 1 to 9), "%.3f".
std::vector<std::wstring> leftAxisNumbers(const ChartViewport& view);
std::vector<std::wstring> bottomAxisNumbers(const ChartViewport& view);

// The rectangle that maps the data in a client area of this size.
PixelRect plotRectOf(const PixelRect& client, const ChartScene& scene);

// Paints the scene over the whole image (ARGB32 premultiplied) and returns the plot rectangle.
// The picture is the one every point drawn in order gives, but a plain (opaque) group's points
// that fall on one pixel are drawn once, the last of them: marksDrawn, when given, gets how many
// marks were drawn, at most a pixel's worth a plain group however many points the chart holds.
PixelRect paintChart(QImage& image, const ChartScene& scene, std::size_t* marksDrawn = nullptr);

}  // namespace orvane
