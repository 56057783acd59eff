// The data of one scatter chart: points (2D and 3D), point groups (how a point is drawn), the
// axis points of a 3D chart and the settings that steer a 3D projection.
//
// Lists have a capacity fixed in advance, so adding never reallocates while a chart fills; an
// add beyond the capacity (or to a list without one) returns -1 and changes nothing.
//
// Plain values, no Qt: used by the painting, the hit test and the benchmarks alike. Not
// thread-safe (the chart's owner thread only).
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace orvane {

template <class T>
class BoundedList {
 public:
  std::size_t capacity() const noexcept { return capacity_; }
  std::size_t size() const noexcept { return items_.size(); }
  bool empty() const noexcept { return items_.empty(); }
  const std::vector<T>& items() const noexcept { return items_; }
  const T& operator[](std::size_t i) const noexcept { return items_[i]; }

  // Keeps the first min(size, n) items; a capacity of 0 leaves the list empty.
  void setCapacity(std::size_t n) {
    std::vector<T> kept;
    kept.reserve(n);
    for (std::size_t i = 0; i < items_.size() && i < n; ++i) kept.push_back(items_[i]);
    items_ = std::move(kept);
    capacity_ = n;
  }
  // The index of the new item, -1 when the list is full.
  std::int32_t add(const T& item) {
    if (items_.size() >= capacity_) return -1;
    items_.push_back(item);
    return static_cast<std::int32_t>(items_.size() - 1);
  }
  void clear() noexcept { items_.clear(); }
  // Puts items in the list's place in one step (the first `capacity` of them), and hands the
  // list's own over, its memory for reuse.
  std::vector<T> replace(std::vector<T>&& items) {
    if (items.size() > capacity_) items.resize(capacity_);
    std::swap(items_, items);
    return std::move(items);
  }

 private:
  std::vector<T> items_;
  std::size_t capacity_ = 0;
};

struct ChartPoint {
  double x = 0;
  double y = 0;
  std::int32_t group = 0;
};

struct ChartPoint3D {
  double x = 0;
  double y = 0;
  double z = 0;
  std::int32_t group = 0;
};

enum class MarkShape : std::int32_t { Ellipse = 0, Square = 1 };

// How the points of a group are drawn. A smooth group is antialiased and honours alpha; a
// plain one is drawn opaque with hard edges (it wins the hit test over smooth ones).
struct ChartGroup {
  std::uint8_t red = 0, green = 0, blue = 0, alpha = 255;
  std::int32_t size = 1;  // pixels
  MarkShape shape = MarkShape::Ellipse;
  bool smooth = false;
};

// The half sizes of a mark of size s: it covers [p - h1, p + h2] on each axis.
struct MarkExtent {
  std::int32_t h1;
  std::int32_t h2;
};
constexpr MarkExtent markExtent(std::int32_t size) noexcept {
  const std::int32_t s = size - 1;
  return {s / 2 + s % 2, s / 2};
}

struct AxisPoint {
  double x = 0;
  double y = 0;
};
inline constexpr std::size_t kMaxAxisPoints = 4;

// The record a 3D chart is steered by: rotation centre, Euler angles in degrees and the scaling
// of the drawing (pixels of the client area; an Auto flag makes that direction follow the
// client area).
struct RotationSettings {
  double centerX = 0, centerY = 0, centerZ = 0;
  std::int32_t angleX = 0, angleY = 0, angleZ = 0;
  std::int32_t horAuto = 0, left = 0, right = 0;
  std::int32_t verAuto = 0, top = 0, bottom = 0;

  bool operator==(const RotationSettings&) const = default;
};

}  // namespace orvane
