/*
 * Maps chart data coordinates to client pixels and keeps the viewport state that mapping uses:
 * area, aspect factors, zoom and view origin. setArea resets it, fitAspect matches the plot's
 * shape, and showAll, zoomTo and pan move the view. project rotates 3D points into 2D with an area
 * holding them and the axes, and hitTest finds the point under a pixel by the painting's mapping.
 */
#include "controls/chart/chart_geometry.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace orvane {
namespace {

// Far outside any screen, but inside int: a point far off the view must not overflow.
int toPixel(double v) noexcept { return static_cast<int>(std::clamp(v, -1e9, 1e9)); }

// Pixels per unit over the client span less 4: width 404 with left 0 and right 100 gives 4. Equal
// bounds or a zero result give 1, so pixelOf never divides by 0.
double scaleOf(int clientSpan, int low, int high) noexcept {
  if (high == low) return 1;
  const double scale = static_cast<double>(clientSpan - 4) / (high - low);
  return scale == 0 ? 1 : scale;
}

}  // namespace

DrawScale drawScaleOf(const RotationSettings& s, const PixelRect& client) noexcept {
  DrawScale scale;
  scale.originX = s.left;
  scale.originY = s.top;
  scale.scaleX = s.horAuto ? 1 : scaleOf(client.width(), s.left, s.right);
  scale.scaleY = s.verAuto ? 1 : scaleOf(client.height(), s.top, s.bottom);
  return scale;
}

Pixel pixelOf(const ChartViewport& view, const PixelRect& plot, const DrawScale& scale, double x, double y) noexcept {
  const double px = plot.left + plot.width() * (x - view.viewX) / view.effectiveWidth();
  const double py = plot.bottom - plot.height() * (y - view.viewY) / view.effectiveHeight();
  // Pixel y grows downward, hence the subtraction from plot.bottom; the draw scale is then undone.
  return {toPixel((px - scale.originX) / scale.scaleX), toPixel((py - scale.originY) / scale.scaleY)};
}

void setArea(ChartViewport& view, double x, double y, double width, double height, bool dynamic) noexcept {
  view.widthFactor = view.heightFactor = 1;
  view.areaX = x;
  view.areaY = y;
  view.areaWidth = std::isfinite(width) && width >= kMinimumAreaSpan ? width : kMinimumAreaSpan;
  view.areaHeight = std::isfinite(height) && height >= kMinimumAreaSpan ? height : kMinimumAreaSpan;
  view.viewX = x;
  view.viewY = y;
  view.zoom = 1;
  view.dynamic = dynamic;
}

void fitAspect(ChartViewport& view, const PixelRect& plot) noexcept {
  if (!view.dynamic || plot.width() <= 0 || plot.height() <= 0) return;
  const double kx = view.areaWidth / plot.width();
  const double ky = view.areaHeight / plot.height();
  const double oldWidth = view.areaWidth * view.widthFactor;
  const double oldHeight = view.areaHeight * view.heightFactor;
  // Stretches the side that needs fewer units per pixel: area 100 × 100 on a 200 × 100 plot gives
  // kx 0.5 and ky 1, so widthFactor 2 and heightFactor 1.
  if (kx < ky) {
    view.widthFactor = plot.width() * ky / view.areaWidth;
    view.heightFactor = 1;
  } else {
    view.heightFactor = plot.height() * kx / view.areaHeight;
    view.widthFactor = 1;
  }
  // Shifting by half the change in extent keeps the view centred; in the example viewX moves by
  // -50 × zoom.
  view.viewX += (oldWidth - view.areaWidth * view.widthFactor) / 2 * view.zoom;
  view.viewY += (oldHeight - view.areaHeight * view.heightFactor) / 2 * view.zoom;
}

void showAll(ChartViewport& view) noexcept {
  view.viewX = (1 - view.widthFactor) * view.areaWidth / 2 + view.areaX;
  view.viewY = (1 - view.heightFactor) * view.areaHeight / 2 + view.areaY;
  view.zoom = 1;
}

void zoomTo(ChartViewport& view, const PixelRect& plot, double factor, int px, int py) noexcept {
  // Written negated so NaN is rejected along with zero and negative factors; zoom is set, not
  // multiplied, and capped at kMaximumZoom.
  if (!(factor > 0)) return;
  if (plot.width() <= 0 || plot.height() <= 0) {
    view.zoom = std::min(factor, kMaximumZoom);
    return;
  }
  const double kx = view.effectiveWidth() / plot.width();
  const double ky = view.effectiveHeight() / plot.height();
  view.zoom = std::min(factor, kMaximumZoom);
  // kx is taken at the old zoom, so the first terms give the data x under the pixel; subtracting
  // half the new effective width centres that point.
  view.viewX = (px - plot.left) * kx + view.viewX - view.effectiveWidth() / 2;
  view.viewY = (plot.bottom - py) * ky + view.viewY - view.effectiveHeight() / 2;
}

double wheelZoomFactor(int notches) noexcept {
  // Zero notches give 1; each negative notch multiplies by the first base, each positive one by
  // the second.
  return notches <= 0 ? std::pow(1.18920711, -notches) : std::pow(0.84089641, notches);
}

void pan(ChartViewport& view, const PixelRect& plot, int dx, int dy) noexcept {
  if (plot.width() <= 0 || plot.height() <= 0) return;
  view.viewX -= dx * view.effectiveWidth() / plot.width();
  view.viewY += dy * view.effectiveHeight() / plot.height();
}

ProjectionRows projectionRows(int angleX, int angleY, int angleZ) noexcept {
  // This value of pi, not a closer one: stored views were made with it.
  constexpr double k = 3.14159 / 180;
  const double ca = std::cos(angleX * k), sa = std::sin(angleX * k);
  const double cb = std::cos(angleY * k), sb = std::sin(angleY * k);
  const double cc = std::cos(angleZ * k), sc = std::sin(angleZ * k);
  // All angles 0 give rows 1, 0, 0 and 0, 1, 0; only the x and y rows exist because only x and y
  // are drawn.
  return {ca * cc - sa * sc * cb, -ca * sc - sa * cc * cb, sa * sb,
          sa * cc + ca * sc * cb, -sa * sc + ca * cc * cb, -ca * sb};
}

Projection project(std::span<const ChartPoint3D> points, const RotationSettings& s, std::vector<ChartPoint> storage) {
  const ProjectionRows m = projectionRows(s.angleX, s.angleY, s.angleZ);
  const double cx = s.centerX, cy = s.centerY, cz = s.centerZ;
  Projection out{};
  out.points = std::move(storage);
  out.points.clear();
  out.points.reserve(points.size());
  double maxX = -1e300, maxY = -1e300, maxZ = -1e300;
  double lowX = 1e300, highX = -1e300, lowY = 1e300, highY = -1e300;
  for (const ChartPoint3D& p : points) {
    const double dx = p.x - cx, dy = p.y - cy, dz = p.z - cz;
    const double x = cx + m.m1 * dx + m.m2 * dy + m.m3 * dz;
    const double y = cy + m.m4 * dx + m.m5 * dy + m.m6 * dz;
    out.points.push_back({x, y, p.group});
    maxX = std::max(maxX, p.x);
    maxY = std::max(maxY, p.y);
    maxZ = std::max(maxZ, p.z);
    lowX = std::min(lowX, x);
    highX = std::max(highX, x);
    lowY = std::min(lowY, y);
    highY = std::max(highY, y);
  }
  if (points.empty()) lowX = highX = cx, lowY = highY = cy, maxX = maxY = maxZ = 0;
  // A zero maximum, as with no points, becomes 1, so no axis collapses onto the centre point.
  if (maxX == 0) maxX = 1;
  if (maxY == 0) maxY = 1;
  if (maxZ == 0) maxZ = 1;
  out.axes[0] = {cx, cy};
  out.axes[1] = {cx + m.m1 * maxX, cy + m.m4 * maxX};
  out.axes[2] = {cx + m.m2 * maxY, cy + m.m5 * maxY};
  out.axes[3] = {cx + m.m3 * maxZ, cy + m.m6 * maxZ};
  // The axes and their labels stay in view with the points.
  for (const AxisPoint& a : out.axes) {
    lowX = std::min(lowX, a.x);
    highX = std::max(highX, a.x);
    lowY = std::min(lowY, a.y);
    highY = std::max(highY, a.y);
  }
  double w = highX - lowX, h = highY - lowY;
  if (w == 0) w = 1;
  if (h == 0) h = 1;
  // Adds a margin of 5% of the span on each side: x from 0 to 10 gives areaX -0.5 and areaWidth
  // 11. A zero span counts as 1, giving width 0.1.
  out.areaX = lowX - w / 20;
  out.areaY = lowY - h / 20;
  out.areaWidth = (highX - lowX) + 0.1 * w;
  out.areaHeight = (highY - lowY) + 0.1 * h;
  return out;
}

std::int32_t hitTest(std::span<const ChartPoint> points, std::span<const ChartGroup> groups,
                     const ChartViewport& view, const PixelRect& plot, const DrawScale& scale, int x, int y) noexcept {
  std::int32_t smoothHit = -1;
  const auto groupCount = static_cast<std::int32_t>(groups.size());
  for (std::size_t i = 0; i < points.size(); ++i) {
    const ChartPoint& p = points[i];
    if (p.group < 0 || p.group >= groupCount || !view.shows(p.x, p.y)) continue;
    const ChartGroup& g = groups[static_cast<std::size_t>(p.group)];
    const MarkExtent e = markExtent(g.size);
    const Pixel at = pixelOf(view, plot, scale, p.x, p.y);
    const double dx = x - at.x, dy = y - at.y;
    bool hit;
    if (g.shape == MarkShape::Square) {
      // For whole-pixel offsets this means dx and dy within [-h1, h2], the square the mark covers;
      // size 4 gives [-2, 1].
      hit = dx > -(e.h1 + 1) && dx < e.h2 + 1 && dy > -(e.h1 + 1) && dy < e.h2 + 1;
    } else {
      const double radius = 1 + (e.h1 + e.h2) / 2.0;
      // Strictly inside a circle of radius 1 + (h1 + h2) / 2, which is 2.5 for size 4.
      hit = (dx * dx + dy * dy) / (radius * radius) < 1;
    }
    if (!hit) continue;
    // The first plain mark hit in list order wins at once; among smooth marks the last one hit is
    // kept.
    if (!g.smooth) return static_cast<std::int32_t>(i);
    smoothHit = static_cast<std::int32_t>(i);
  }
  return smoothHit;
}

}  // namespace orvane
