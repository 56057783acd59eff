// The arithmetic of a scatter chart as pure functions: which data span is shown (area, aspect
// factors, zoom and view origin), where a data point lands on screen, zooming and panning, the
// 3D projection and the hit test. The chart widget keeps the state and calls these; tests and
// benchmarks call them directly.
//
// Nothing here throws; degenerate inputs (zero spans, an empty plot, a zero scale divisor) are
// replaced by the smallest sane values stated per function.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "controls/chart/chart_data.h"

namespace orvane {

// A rectangle of pixels; right and bottom are exclusive, so width = right - left.
struct PixelRect {
  int left = 0, top = 0, right = 0, bottom = 0;
  int width() const noexcept { return right - left; }
  int height() const noexcept { return bottom - top; }
  PixelRect shrunk(int l, int t, int r, int b) const noexcept { return {left + l, top + t, right - r, bottom - b}; }
  bool contains(int x, int y) const noexcept { return x >= left && x < right && y >= top && y < bottom; }
};

inline constexpr double kMinimumAreaSpan = 1e-6;
inline constexpr double kMaximumZoom = 10;

// The data span a chart shows. zoom is the visible span over the area span (0.5 shows half of
// it, a 200 % view); the aspect factors stretch one side to keep 1:1 in dynamic mode.
struct ChartViewport {
  double areaX = 0, areaY = 0, areaWidth = 1, areaHeight = 1;
  double widthFactor = 1, heightFactor = 1;
  double viewX = 0, viewY = 0;  // data coordinates of the plot's left and bottom edges
  double zoom = 1;
  bool dynamic = false;

  double effectiveWidth() const noexcept { return areaWidth * widthFactor * zoom; }
  double effectiveHeight() const noexcept { return areaHeight * heightFactor * zoom; }
  bool shows(double x, double y) const noexcept {
    return x >= viewX && x <= viewX + effectiveWidth() && y >= viewY && y <= viewY + effectiveHeight();
  }
};

// The 3D scaling of the drawing: screen pixel = (plot pixel - origin) / scale.
struct DrawScale {
  int originX = 0, originY = 0;
  double scaleX = 1, scaleY = 1;
};

// The scaling of a 3D chart's settings for a client area: with Auto off a direction maps the
// settings' [left, right] (or [top, bottom]) onto the client area shrunk by 2 pixels; a zero
// span or a zero result gives the scale 1.
DrawScale drawScaleOf(const RotationSettings& settings, const PixelRect& client) noexcept;

// Where data point (x, y) is drawn (truncated to whole pixels).
struct Pixel {
  int x, y;
};
Pixel pixelOf(const ChartViewport& view, const PixelRect& plot, const DrawScale& scale, double x, double y) noexcept;

// Set area / set dynamic area: spans below kMinimumAreaSpan are raised to it; aspect factors 1,
// zoom 1, view origin at the area's corner. The caller then fits (fitAspect) and shows all.
void setArea(ChartViewport& view, double x, double y, double width, double height, bool dynamic) noexcept;

// In dynamic mode stretches the shorter side so that a data unit is as long on both axes of
// the plot a client area of this size gets, keeping the view centred. Nothing otherwise, or
// for an empty client area.
void fitAspect(ChartViewport& view, const PixelRect& client) noexcept;

// Centres the effective span on the area at zoom 1.
void showAll(ChartViewport& view) noexcept;

// Sets the zoom (at most kMaximumZoom) so that the data point under pixel (px, py) becomes the
// centre of the view. An empty plot changes only the zoom.
void zoomTo(ChartViewport& view, const PixelRect& plot, double factor, int px, int py) noexcept;

// The zoom factor of a wheel turn of whole notches (120 units each): 2^(1/4) per notch back,
// 2^(-1/4) per notch forward.
double wheelZoomFactor(int notches) noexcept;

// Moves the view by a cursor movement of (dx, dy) pixels, so the data follow the cursor.
void pan(ChartViewport& view, const PixelRect& plot, int dx, int dy) noexcept;

// The first two rows of the z-x-z Euler rotation for angles in degrees (x angle first, y the
// tilt, z last).
struct ProjectionRows {
  double m1, m2, m3, m4, m5, m6;
};
ProjectionRows projectionRows(int angleX, int angleY, int angleZ) noexcept;

// The outcome of projecting 3D points onto the screen plane: one 2D point per 3D point (same
// order and group), the four axis points (origin, then the ends of X, Y and Z) and the area
// that shows every projected point and axis point with a 5 % margin.
struct Projection {
  std::vector<ChartPoint> points;
  AxisPoint axes[kMaxAxisPoints];
  double areaX, areaY, areaWidth, areaHeight;
};
// The axes start at the projected rotation centre and run along each world axis by the
// largest coordinate on it (1 when that is 0).
// storage: a list whose memory the projected points reuse (a chart's earlier projection), so
// that a million points projected again touch no fresh memory.
Projection project(std::span<const ChartPoint3D> points, const RotationSettings& settings,
                   std::vector<ChartPoint> storage = {});

// The index of the point drawn under pixel (x, y), -1 when none. A hit is a pixel inside a
// mark's drawn footprint widened by one pixel; points outside the view or of unknown groups are
// never hit. A plain group's hit wins at once; among smooth ones the last (topmost) wins.
std::int32_t hitTest(std::span<const ChartPoint> points, std::span<const ChartGroup> groups,
                     const ChartViewport& view, const PixelRect& plot, const DrawScale& scale, int x, int y) noexcept;

}  // namespace orvane
