/*
 * A floating tool window of six auto-repeating buttons, each emitting turn with an axis and a
 * one-degree step, which the user can also drag by its background. A left press starts the drag
 * and grabs the mouse, each move shifts the window by the cursor's travel, and the release applies
 * the last step and ends the drag.
 */
#include "controls/chart/rotation_pad.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QToolButton>

namespace orvane {

RotationPad::RotationPad(QWidget* owner) : QWidget(owner, Qt::Tool) {
  setWindowTitle(QStringLiteral("3D Rotation"));
  setCursor(Qt::ArrowCursor);
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(3, 3, 3, 3);
  layout->setSpacing(2);
  static const char* const axes[] = {"X", "Y", "Z"};
  // Buttons come in pairs per axis, minus first: i = 3 gives axis 3 / 2 = 1 (Y) and, being odd,
  // +1, so this is Y+.
  for (int i = 0; i < 6; ++i) {
    const int axis = i / 2;
    const int degrees = i % 2 == 0 ? -1 : 1;
    auto* button = new QToolButton(this);
    // U+2212 (minus sign) reads better than a hyphen next to the axis letter.
    button->setText(QString::fromLatin1(axes[axis]) + (degrees < 0 ? QStringLiteral("\u2212") : QStringLiteral("+")));
    button->setToolTip(QStringLiteral("Turn about %1 by %2 degree").arg(QLatin1String(axes[axis])).arg(degrees));
    button->setAccessibleName(button->toolTip());
    button->setAutoRepeat(true);
    button->setMinimumSize(33, 30);
    connect(button, &QToolButton::clicked, this, [this, axis, degrees] { emit turn(axis, degrees); });
    layout->addWidget(button);
    buttons_[i] = button;
  }
}

void RotationPad::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  dragging_ = true;
  // Global positions are used because the window moves under the cursor, so positions local to it
  // would shift with every step.
  lastCursor_ = event->globalPosition().toPoint();
  setCursor(Qt::SizeAllCursor);
  grabMouse();
}

void RotationPad::mouseMoveEvent(QMouseEvent* event) {
  if (!dragging_) return;
  const QPoint now = event->globalPosition().toPoint();
  move(pos() + (now - lastCursor_));
  lastCursor_ = now;
}

void RotationPad::mouseReleaseEvent(QMouseEvent* event) {
  if (!dragging_ || event->button() != Qt::LeftButton) return;
  mouseMoveEvent(event);
  dragging_ = false;
  setCursor(Qt::ArrowCursor);
  releaseMouse();
}

}  // namespace orvane
