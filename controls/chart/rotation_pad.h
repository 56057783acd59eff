// The rotation pad of a 3D chart: a small floating tool window with six buttons that turn the
// chart by one degree about the X, Y or Z axis (minus and plus each). It can be dragged by its
// background. The pad only reports turns; the chart applies them and redraws at once.
// GUI thread only.
#pragma once

#include <QPoint>
#include <QWidget>

class QToolButton;

namespace orvane {

class RotationPad : public QWidget {
  Q_OBJECT

 public:
  explicit RotationPad(QWidget* owner);

  // Button i (0 to 5): X-, X+, Y-, Y+, Z-, Z+.
  QToolButton* button(int i) const { return buttons_[i]; }

 signals:
  // axis 0, 1, 2 for X, Y, Z; degrees -1 or +1.
  void turn(int axis, int degrees);

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  QToolButton* buttons_[6];
  bool dragging_ = false;
  QPoint lastCursor_;
};

}  // namespace orvane
