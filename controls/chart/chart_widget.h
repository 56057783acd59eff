// ChartWidget: the window of one "Chart" tab: a scatter chart of points drawn by group, with a
// grid or the axes of a 3D chart. The user pans with the left button, zooms with the wheel and
// the context menu, double-clicks a point and rests the cursor on one for its tooltip.
//
// In 3D mode it holds 3D points and projects them with the Euler angles and rotation centre of
// its RotationSettings; the "3D Rotation" dialog (RotationSettingsDialog) and the rotation pad
// (RotationPad) exist from the first projection and steer it. While the dialog exists its
// fields are the settings.
//
// Painting goes to an image that is kept until something changes; a redraw of an unchanged
// chart only copies it. Lists have fixed capacities (chart_data.h): adding beyond them is
// ignored (-1).
//
// Signals: pointDoubleClicked (queued to the owner) for a double click on a point. The tooltip
// asks the TipProvider synchronously; it answers whether a tip is to be shown. GUI thread only.
#pragma once

#include <QImage>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <string>

#include "controls/chart/chart_data.h"
#include "controls/chart/chart_geometry.h"
#include "controls/chart/chart_painter.h"
#include "controls/chart/rotation_pad.h"
#include "controls/chart/rotation_settings_dialog.h"

class QTimer;

namespace orvane {

// Menu commands of the chart (their numbers are those the menus have always used).
enum ChartCommand : int {
  kZoomIn = 32768,
  kZoomOut = 32769,
  kShowAll = 32771,
  kScaleToFit = 32772,
  kAspectRatio = 32773,
  kZoom100 = 32774,
  kZoom200 = 32775,
  kZoom400 = 32776,
  kZoom600 = 32777,
  kZoom800 = 32778,
  kZoom1000 = 32779,
  kProperties = 32780,
  kRotationPad = 32782,
};

class ChartWidget : public QWidget {
  Q_OBJECT

 public:
  using TipProvider = std::function<bool(std::int32_t point, std::wstring& title, std::wstring& text)>;

  explicit ChartWidget(QWidget* parent = nullptr);
  ~ChartWidget() override;

  // Points: one capacity for the 2D and 3D lists.
  void setPointCapacity(std::int32_t n);
  std::int32_t pointCapacity() const { return static_cast<std::int32_t>(points_.capacity()); }
  std::int32_t pointCount() const { return static_cast<std::int32_t>(points_.size()); }
  // Empties the 2D points and, in 3D mode, the 3D points (a refill replaces both).
  void clearPoints();
  std::int32_t addPoint(double x, double y, std::int32_t group);
  // -1 unless in 3D mode; a new point makes the next paint project again.
  std::int32_t addPoint3D(double x, double y, double z, std::int32_t group);
  // As addPoint3D for each of points in turn, as toChartPoint gives it (those past the capacity
  // are left out), projected and drawn once: no copy of a million points is made on the way.
  template <class Points, class ToChartPoint>
  void addPoints3D(const Points& points, ToChartPoint toChartPoint) {
    if (!mode3D_) return;
    const std::size_t before = points3D_.size();
    for (const auto& point : points)
      if (points3D_.add(toChartPoint(point)) < 0) break;  // full: the rest are refused as well
    if (points3D_.size() == before) return;
    projectionValid_ = false;
    changed();
  }
  const BoundedList<ChartPoint>& points() const { return points_; }
  const BoundedList<ChartPoint3D>& points3D() const { return points3D_; }

  void setGroupCapacity(std::int32_t n);
  std::int32_t groupCapacity() const { return static_cast<std::int32_t>(groups_.capacity()); }
  std::int32_t groupCount() const { return static_cast<std::int32_t>(groups_.size()); }
  void clearGroups();
  std::int32_t addGroup(const ChartGroup& group);

  void clearAxisPoints();
  std::int32_t addAxisPoint(double x, double y);
  const std::vector<AxisPoint>& axisPoints() const { return axes_; }

  void setArea(double x, double y, double width, double height);
  void setDynamicArea(double x, double y, double width, double height);
  void setDynamic(bool on) { view_.dynamic = on; }
  const ChartViewport& viewport() const { return view_; }

  // Mode 1 turns the chart 3D for good; other modes change nothing.
  void setMode(std::int32_t mode);
  bool is3D() const { return mode3D_; }

  // The settings (the dialog's fields while it exists).
  RotationSettings settings() const;
  // Takes a whole record (a restored view keeps its scaling) and projects again.
  void setSettings(const RotationSettings& settings);

  void setDisplayAxis(bool on);
  void setDisplayNumbers(bool on);

  // The point drawn at a client pixel, -1 for none.
  std::int32_t hitTest(QPoint at) const;
  // The plot rectangle of the last paint.
  PixelRect plotRect() const { return plot_; }

  void setTipProvider(TipProvider provider) { tipProvider_ = std::move(provider); }
  // Shows the tooltip of the point under at (what the rest timer does). True when shown.
  bool showTipAt(QPoint at);

  // Runs a menu command.
  void runCommand(int command);
  // The picture as the next paint shows it: kept and shown again until something it shows
  // changes.
  QImage render();
  // The marks the last drawing of the picture drew: a plain group's points on one pixel are
  // drawn once (chart_painter.h).
  std::size_t marksDrawn() const { return marksDrawn_; }

  RotationSettingsDialog* settingsDialog() const { return dialog_; }
  RotationPad* rotationPad() const { return pad_; }

 signals:
  void pointDoubleClicked(int point);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  void changed();  // the picture must be drawn again
  void applyArea(double x, double y, double width, double height, bool dynamic);
  void project();
  void ensureRotationControls();
  void turn(int axis, int degrees);
  PixelRect clientRect() const { return {0, 0, width(), height()}; }
  ChartScene scene() const;
  void zoomAt(double factor, QPoint at);

  BoundedList<ChartPoint> points_;
  BoundedList<ChartPoint3D> points3D_;
  BoundedList<ChartGroup> groups_;
  std::vector<AxisPoint> axes_;
  ChartViewport view_;
  ChartLook look_;
  bool mode3D_ = false;
  bool projectionValid_ = false;
  bool projectedOnce_ = false;
  bool scalingRestored_ = false;
  RotationSettings settings_;
  PixelRect plot_;
  QImage picture_;
  std::size_t marksDrawn_ = 0;
  bool dirty_ = true;
  bool panning_ = false;
  QPoint lastCursor_;
  QPoint menuPoint_;
  int wheelRemainder_ = 0;
  QTimer* tipTimer_;
  QPoint lastTipPoint_;
  TipProvider tipProvider_;
  QPointer<RotationSettingsDialog> dialog_;
  QPointer<RotationPad> pad_;
};

}  // namespace orvane
