/*
 * Holds the chart's points, groups, axis points, viewport and look, and paints them through a
 * cached image. Every mutation goes through changed(), which marks the picture dirty and queues a
 * paint; render() rebuilds the image only when dirty or resized, first reprojecting 3D points if
 * the projection is stale, and keeps the plot rectangle that zooming, panning, hit tests and tips
 * then use. In 3D mode points_ holds the 2D projection that project() writes from points3D_, and
 * the rotation dialog and pad are created on first need. A left drag pans, the wheel zooms about
 * the plot centre, the context menu runs view commands, and a single-shot timer shows a tip for
 * the point under a resting cursor.
 */
#include "controls/chart/chart_widget.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QToolTip>
#include <QWheelEvent>

#include "controls/chart/rotation_pad.h"
#include "controls/chart/rotation_settings_dialog.h"
#include "platform/ui/plain_text.h"
#include "platform/ui/qt_text.h"
#include "platform/ui/user_dialogs.h"

namespace orvane {
namespace {

// Wheel units per notch, as wheelZoomFactor counts them.
constexpr int kWheelNotch = 120;
constexpr int kTipDelayMs = 1000;

// Zero or negative counts give capacity 0.
std::size_t capacityOf(std::int32_t n) { return n > 0 ? static_cast<std::size_t>(n) : 0; }

// True when the settings carry any scaling; setSettings records this so the first projection keeps
// it instead of setting default scaling.
bool hasScaling(const RotationSettings& s) {
  return s.horAuto || s.left || s.right || s.verAuto || s.top || s.bottom;
}

// Either part may be empty; both empty give an empty string. The title is bold on one line, and
// the text's newlines become <br> after escaping.
QString tipHtml(const std::wstring& title, const std::wstring& text) {
  QString html;
  // The tip quotes the event's verdict, which names its values.
  if (!title.empty()) html += QStringLiteral("<b>") + plainOneLine(title).toHtmlEscaped() + QStringLiteral("</b>");
  if (!title.empty() && !text.empty()) html += QStringLiteral("<br>");
  html += plainLines(text).toHtmlEscaped().replace(QLatin1Char('\n'), QStringLiteral("<br>"));
  return html;
}

}  // namespace

ChartWidget::ChartWidget(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_OpaquePaintEvent);  // the picture covers everything: nothing to erase
  setMouseTracking(true);
  setFocusPolicy(Qt::StrongFocus);
  setAccessibleName(QStringLiteral("Chart"));
  tipTimer_ = new QTimer(this);
  tipTimer_->setSingleShot(true);
  tipTimer_->setInterval(kTipDelayMs);
  // The tip is shown at wherever the cursor is when the delay ends, not where it was when the
  // timer started.
  connect(tipTimer_, &QTimer::timeout, this, [this] { showTipAt(mapFromGlobal(QCursor::pos())); });
}

ChartWidget::~ChartWidget() {
  delete pad_.data();
  delete dialog_.data();
}

// dirty_ makes the next render() paint a fresh picture; update() only queues the paint.
void ChartWidget::changed() {
  dirty_ = true;
  update();
}

// The 3D list gets a capacity only in 3D mode; setMode copies the 2D capacity across when
// switching.
void ChartWidget::setPointCapacity(std::int32_t n) {
  points_.setCapacity(capacityOf(n));
  if (mode3D_) points3D_.setCapacity(capacityOf(n));
  changed();
}

void ChartWidget::clearPoints() {
  points_.clear();
  if (mode3D_) {
    points3D_.clear();
    // A stale projection makes the next render reproject, which replaces points_ with the now
    // empty projection.
    projectionValid_ = false;
  }
  changed();
}

std::int32_t ChartWidget::addPoint(double x, double y, std::int32_t group) {
  const std::int32_t index = points_.add({x, y, group});
  // A negative index means the list took no point, so the picture is left as it is.
  if (index >= 0) changed();
  return index;
}

std::int32_t ChartWidget::addPoint3D(double x, double y, double z, std::int32_t group) {
  // Outside 3D mode nothing is stored and -1 is returned.
  if (!mode3D_) return -1;
  const std::int32_t index = points3D_.add({x, y, z, group});
  if (index >= 0) {
    projectionValid_ = false;
    changed();
  }
  return index;
}

void ChartWidget::setGroupCapacity(std::int32_t n) {
  groups_.setCapacity(capacityOf(n));
  changed();
}

void ChartWidget::clearGroups() {
  groups_.clear();
  changed();
}

std::int32_t ChartWidget::addGroup(const ChartGroup& group) {
  const std::int32_t index = groups_.add(group);
  if (index >= 0) changed();
  return index;
}

void ChartWidget::clearAxisPoints() {
  axes_.clear();
  changed();
}

std::int32_t ChartWidget::addAxisPoint(double x, double y) {
  // At most kMaxAxisPoints are kept; the return is the new point's index.
  if (axes_.size() >= kMaxAxisPoints) return -1;
  axes_.push_back({x, y});
  changed();
  return static_cast<std::int32_t>(axes_.size() - 1);
}

// setArea resets factors, zoom and origin; fitAspect then stretches for the plot this client area
// gets (dynamic mode only), and showAll must come last because it centres the effective span those
// factors set.
void ChartWidget::applyArea(double x, double y, double width, double height, bool dynamic) {
  orvane::setArea(view_, x, y, width, height, dynamic);
  fitAspect(view_, plotRectOf(clientRect(), scene()));
  showAll(view_);
  changed();
}

void ChartWidget::setArea(double x, double y, double width, double height) { applyArea(x, y, width, height, false); }

void ChartWidget::setDynamicArea(double x, double y, double width, double height) {
  applyArea(x, y, width, height, true);
}

void ChartWidget::setMode(std::int32_t mode) {
  // Any other value is ignored; once in 3D mode nothing here switches back.
  if (mode != 1) return;
  if (!mode3D_) points3D_.setCapacity(points_.capacity());
  mode3D_ = true;
  projectionValid_ = false;
  changed();
}

// Once the dialog exists it is the source of the settings; settings_ only seeds it.
RotationSettings ChartWidget::settings() const { return dialog_ ? dialog_->values() : settings_; }

void ChartWidget::setSettings(const RotationSettings& settings) {
  settings_ = settings;
  if (hasScaling(settings)) scalingRestored_ = true;
  if (dialog_) {
    dialog_->setValues(settings);
    dialog_->markPushed();
  }
  projectionValid_ = false;
  changed();
}

void ChartWidget::setDisplayAxis(bool on) {
  look_.displayAxis = on;
  changed();
}

void ChartWidget::setDisplayNumbers(bool on) {
  look_.displayNumbers = on;
  changed();
}

ChartScene ChartWidget::scene() const {
  ChartScene s;
  s.points = points_.items();
  s.groups = groups_.items();
  s.axes = axes_;
  s.view = view_;
  s.look = look_;
  // In 2D the scale stays the default (origin 0, scale 1). The scene's spans view the widget's
  // lists and hold only until these change.
  if (mode3D_) s.scale = drawScaleOf(settings(), clientRect());
  return s;
}

std::int32_t ChartWidget::hitTest(QPoint at) const {
  const ChartScene s = scene();
  // Uses the plot rectangle of the last render, so hits match what was painted.
  return orvane::hitTest(s.points, s.groups, view_, plot_, s.scale, at.x(), at.y());
}

// Creates the dialog, seeded from settings_, and the hidden pad once; any dialog change
// invalidates the projection.
void ChartWidget::ensureRotationControls() {
  if (dialog_) return;
  dialog_ = new RotationSettingsDialog(this);
  dialog_->setValues(settings_);
  dialog_->markPushed();
  connect(dialog_, &RotationSettingsDialog::settingsChanged, this, [this] {
    projectionValid_ = false;
    changed();
  });
  if (!pad_) {
    pad_ = new RotationPad(this);
    pad_->move(mapToGlobal(QPoint(0, 0)));
    pad_->hide();
    connect(pad_, &RotationPad::turn, this, &ChartWidget::turn);
  }
}

void ChartWidget::project() {
  ensureRotationControls();
  // Only the first projection sets the scaling range to the widget size and, unless settings with
  // scaling were restored, default scaling.
  if (!projectedOnce_) {
    projectedOnce_ = true;
    dialog_->setScalingRange(0, width(), 0, height());
    if (!scalingRestored_) dialog_->setScaling(1, 0, width(), 1, 0, height());
    dialog_->markPushed();
  }
  // Into the memory of the last projection, handed to the list in one step: a million points
  // are projected again at each turn of the chart.
  Projection projection = orvane::project(points3D_.items(), settings(), points_.replace({}));
  // The list emptied by the hand-over above receives the projected points.
  points_.replace(std::move(projection.points));
  // Four axis points make the painter draw labelled 3D axes instead of the grid.
  axes_.assign(std::begin(projection.axes), std::end(projection.axes));
  projectionValid_ = true;
  // Each projection resets zoom and pan to show the whole projected area, keeping the current
  // dynamic mode.
  applyArea(projection.areaX, projection.areaY, projection.areaWidth, projection.areaHeight, view_.dynamic);
}

void ChartWidget::turn(int axis, int degrees) {
  if (!dialog_) return;
  RotationSettings s = dialog_->values();
  int* angles[] = {&s.angleX, &s.angleY, &s.angleZ};
  *angles[axis] += degrees;
  dialog_->setAngles(s.angleX, s.angleY, s.angleZ);
  dialog_->markPushed();
  projectionValid_ = false;
  changed();
  // Paints at once instead of waiting for the queued update.
  repaint();
}

QImage ChartWidget::render() {
  // A size change alone also rebuilds; the image is at least 1x1, so a zero-sized widget still
  // gets a valid picture.
  if (dirty_ || picture_.size() != size()) {
    if (mode3D_ && !projectionValid_) project();
    QImage image(size().expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied);
    plot_ = paintChart(image, scene(), &marksDrawn_);
    picture_ = std::move(image);
    dirty_ = false;
  }
  return picture_;
}

void ChartWidget::paintEvent(QPaintEvent*) {
  const QImage picture = render();
  QPainter(this).drawImage(0, 0, picture);
}

void ChartWidget::resizeEvent(QResizeEvent*) {
  // In 3D the dialog's scaling range follows the widget size.
  if (mode3D_ && width() > 0 && height() > 0 && dialog_) dialog_->setScalingRange(0, width(), 0, height());
  fitAspect(view_, plotRectOf(clientRect(), scene()));
  changed();
}

void ChartWidget::zoomAt(double factor, QPoint at) {
  zoomTo(view_, plot_, factor, at.x(), at.y());
  changed();
}

// Zoom is the visible span over the area span, so halving it zooms in. Zoom Out doubles only while
// zoom <= kMaximumZoom and zoomTo caps the result: 8 gives 16, capped to 10; at 10 it would give
// 20, also capped to 10.
void ChartWidget::runCommand(int command) {
  switch (command) {
    case kZoomIn: zoomAt(view_.zoom * 0.5, menuPoint_); break;
    case kZoomOut:
      if (view_.zoom <= kMaximumZoom) zoomAt(view_.zoom * 2, menuPoint_);
      break;
    case kZoom100: zoomAt(1, menuPoint_); break;
    case kZoom200: zoomAt(0.5, menuPoint_); break;
    case kZoom400: zoomAt(0.25, menuPoint_); break;
    // A span of one sixth of the area is the 600 % view.
    case kZoom600: zoomAt(1.0 / 6, menuPoint_); break;
    case kZoom800: zoomAt(0.125, menuPoint_); break;
    case kZoom1000: zoomAt(0.1, menuPoint_); break;
    case kShowAll:
      showAll(view_);
      changed();
      break;
    // Both reapply the current area, resetting zoom and pan: Scale To Fit without the 1:1 stretch,
    // Aspect Ratio with it.
    case kScaleToFit: applyArea(view_.areaX, view_.areaY, view_.areaWidth, view_.areaHeight, false); break;
    case kAspectRatio: applyArea(view_.areaX, view_.areaY, view_.areaWidth, view_.areaHeight, true); break;
    case kRotationPad:
      if (pad_) pad_->setVisible(!pad_->isVisible());
      break;
    case kProperties:
      if (!mode3D_) break;
      ensureRotationControls();
      dialog_->show();
      dialog_->raise();
      dialog_->activateWindow();
      break;
    default: break;
  }
}

void ChartWidget::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  lastCursor_ = event->position().toPoint();
  setFocus();
  panning_ = true;
}

void ChartWidget::mouseMoveEvent(QMouseEvent* event) {
  const QPoint at = event->position().toPoint();
  if (panning_) {
    tipTimer_->stop();
    setCursor(Qt::SizeAllCursor);
    // Moves outside the widget leave lastCursor_ unchanged, so on coming back the view pans the
    // whole distance from the last inside position.
    if (rect().contains(at)) {
      pan(view_, plot_, at.x() - lastCursor_.x(), at.y() - lastCursor_.y());
      lastCursor_ = at;
      changed();
    }
    return;
  }
  // Each move restarts the delay, so a tip needs the cursor to rest kTipDelayMs; a visible tip
  // hides once the cursor leaves the point it was shown for.
  tipTimer_->start();
  if (QToolTip::isVisible() && at != lastTipPoint_) QToolTip::hideText();
}

void ChartWidget::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  setCursor(Qt::ArrowCursor);
  panning_ = false;
}

void ChartWidget::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  const std::int32_t point = hitTest(event->position().toPoint());
  if (point >= 0) emit pointDoubleClicked(point);
}

void ChartWidget::wheelEvent(QWheelEvent* event) {
  // Touchpads send fractions of a notch: they add up until a whole notch is reached.
  wheelRemainder_ += event->angleDelta().y();
  // Division truncates toward zero: 60 then 60 give 120, one notch, remainder 0; -200 gives -1
  // notch, remainder -80.
  const int notches = wheelRemainder_ / kWheelNotch;
  wheelRemainder_ %= kWheelNotch;
  event->accept();
  if (notches == 0) return;
  zoomAt(view_.zoom * wheelZoomFactor(notches),
         QPoint(plot_.left + plot_.width() / 2, plot_.top + plot_.height() / 2));
}

void ChartWidget::contextMenuEvent(QContextMenuEvent* event) {
  menuPoint_ = event->pos();
  QMenu menu(this);
  const auto add = [](QMenu& to, const QString& text, int command) {
    QAction* action = to.addAction(text);
    action->setData(command);
    return action;
  };
  add(menu, QStringLiteral("Zoom In"), kZoomIn);
  add(menu, QStringLiteral("Zoom Out"), kZoomOut);
  menu.addSeparator();
  QMenu* zoom = menu.addMenu(QStringLiteral("Zoom"));
  add(*zoom, QStringLiteral("100%"), kZoom100);
  add(*zoom, QStringLiteral("200%"), kZoom200);
  add(*zoom, QStringLiteral("400%"), kZoom400);
  add(*zoom, QStringLiteral("600%"), kZoom600);
  add(*zoom, QStringLiteral("800%"), kZoom800);
  add(*zoom, QStringLiteral("1000%"), kZoom1000);
  add(menu, QStringLiteral("Show All"), kShowAll);
  menu.addSeparator();
  add(menu, QStringLiteral("Scale To Fit"), kScaleToFit);
  add(menu, QStringLiteral("Aspect Ratio 1:1"), kAspectRatio);
  if (mode3D_) {
    menu.addSeparator();
    QAction* pad = add(menu, QStringLiteral("3D &Rotation"), kRotationPad);
    pad->setCheckable(true);
    pad->setChecked(pad_ && pad_->isVisible());
    add(menu, QStringLiteral("&Properties"), kProperties);
  }
  // A result that matches no command falls to the default case and does nothing.
  runCommand(userDialogs().trackMenu(menu, event->globalPos()));
}

void ChartWidget::hideEvent(QHideEvent*) {
  // A visible dialog is hidden along with the widget.
  if (dialog_ && dialog_->isVisible()) dialog_->hide();
}

bool ChartWidget::showTipAt(QPoint at) {
  tipTimer_->stop();
  // No tip while panning, outside the plot, without a provider, without a hit, or when the
  // provider returns false.
  if (panning_ || !plot_.contains(at.x(), at.y()) || !tipProvider_) return false;
  const std::int32_t point = hitTest(at);
  if (point < 0) return false;
  std::wstring title, text;
  if (!tipProvider_(point, title, text)) return false;
  lastTipPoint_ = at;
  QToolTip::showText(mapToGlobal(at + QPoint(12, 12)), tipHtml(title, text), this);
  return true;
}

}  // namespace orvane
