#include "controls/chart/chart_painter.h"

#include <QFontMetrics>
#include <QPainter>
#include <algorithm>
#include <charconv>
#include <cstdint>

#include "platform/ui/qt_text.h"

namespace orvane {
namespace {

const QColor kGridColour(160, 160, 160);
const QColor kTextColour(64, 64, 64);
constexpr int kFrame = 2;         // the frame lies this far inside the client area
constexpr int kTickRoom = 8;      // ticks stand outside the plot
constexpr int kLabelGap = 3;

QFont chartFont() {
  QFont font(QStringLiteral("Sans Serif"));
  font.setStyleHint(QFont::SansSerif);
  font.setPixelSize(11);
  return font;
}

// Axis numbers in one form under every locale: the chart's own fixed style, as the tests see it.
std::wstring number(double v) {
  char text[400];
  const auto written = std::to_chars(text, text + sizeof text, v, std::chars_format::fixed, 3);
  if (written.ec != std::errc()) return L"?";
  return std::wstring(text, written.ptr);
}

bool usesGrid(const ChartScene& scene) { return scene.look.displayAxis && scene.axes.size() < 2; }

// A group's mark drawn once; every point of the group copies it. The image's top left lies at
// (-h1 - 1, -h1 - 1) from the point's pixel.
QImage markImage(const ChartGroup& g) {
  const int s = std::max(1, g.size);
  const MarkExtent e = markExtent(s);
  QImage mark(s + 2, s + 2, QImage::Format_ARGB32_Premultiplied);
  mark.fill(Qt::transparent);
  QPainter p(&mark);
  const QColor colour(g.red, g.green, g.blue, g.smooth ? g.alpha : 255);
  const int o = 1;  // the point's pixel minus h1 lies at (1, 1)
  if (g.shape == MarkShape::Square) {
    p.fillRect(o, o, s, s, colour);
  } else if (g.smooth) {
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawEllipse(QRectF(0, 0, s + 1, s + 1));
  } else {
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawEllipse(QRect(o, o, e.h1 + e.h2 + 1, e.h1 + e.h2 + 1));
  }
  return mark;
}

void drawGrid(QPainter& p, const ChartScene& scene, const PixelRect& plot) {
  const QFontMetrics metrics(p.font());
  const int W = plot.width(), H = plot.height();
  const std::vector<std::wstring> left = leftAxisNumbers(scene.view);
  const std::vector<std::wstring> bottom = bottomAxisNumbers(scene.view);
  int lastLabelTop = -1000;
  for (int k = 1; k <= 10; ++k) {
    const int y = plot.top + (H - 1) * k / 10;
    p.setPen(kGridColour);
    p.drawLine(plot.left - 5, y, plot.left - kTickRoom, y);
    if (!scene.look.displayNumbers) continue;
    const int textTop = y - metrics.ascent() / 2 - 1;
    if (textTop - lastLabelTop < metrics.height()) continue;  // a short plot shows fewer numbers
    lastLabelTop = textTop;
    p.setPen(kTextColour);
    p.drawText(QRect(0, textTop, plot.left - kTickRoom - kLabelGap, metrics.height()),
               Qt::AlignRight | Qt::AlignTop, toQString(left[static_cast<std::size_t>(k - 1)]));
  }
  int lastLabelRight = -1000;
  for (int k = 1; k <= 9; ++k) {
    const int x = plot.left + (W - 1) * k / 10;
    p.setPen(kGridColour);
    p.drawLine(x, plot.bottom + 3, x, plot.bottom + 7);
    if (!scene.look.displayNumbers) continue;
    const QString text = toQString(bottom[static_cast<std::size_t>(k - 1)]);
    const int width = metrics.horizontalAdvance(text);
    const int textLeft = x - width / 2;
    if (textLeft - lastLabelRight < 8) continue;  // never let two numbers touch
    lastLabelRight = textLeft + width;
    p.drawText(QRect(textLeft, plot.bottom + kTickRoom + 1, width + 2, metrics.height()),
               Qt::AlignLeft | Qt::AlignTop, text);
  }
  p.setPen(kGridColour);
  p.setClipRect(QRect(plot.left, plot.top, W, H));
  const Pixel zero = pixelOf(scene.view, plot, scene.scale, 0, 0);
  p.drawLine(plot.left, zero.y, plot.right - 1, zero.y);
  p.drawLine(zero.x, plot.top, zero.x, plot.bottom - 1);
}

void drawAxes(QPainter& p, const ChartScene& scene, const PixelRect& plot) {
  p.setClipRect(QRect(plot.left - 2, plot.top + 1, plot.width() + 1, plot.height() + 1));
  p.setPen(kGridColour);
  const Pixel origin = pixelOf(scene.view, plot, scene.scale, scene.axes[0].x, scene.axes[0].y);
  for (std::size_t i = 1; i < scene.axes.size() && i <= 3; ++i) {
    const Pixel end = pixelOf(scene.view, plot, scene.scale, scene.axes[i].x, scene.axes[i].y);
    p.drawLine(origin.x, origin.y, end.x, end.y);
  }
}

// Where the labels of a 3D chart's axes go: beside each axis end, kept inside the plot.
std::vector<QRect> axisLabelBoxes(const ChartScene& scene, const PixelRect& plot) {
  std::vector<QRect> boxes;
  if (!scene.look.displayAxis || usesGrid(scene)) return boxes;
  for (std::size_t i = 1; i < scene.axes.size() && i <= 3; ++i) {
    const Pixel end = pixelOf(scene.view, plot, scene.scale, scene.axes[i].x, scene.axes[i].y);
    const int x = std::clamp(end.x + 2, plot.left + 1, plot.right - 15);
    const int y = std::clamp(end.y - 14, plot.top + 1, plot.bottom - 15);
    boxes.emplace_back(x, y, 14, 14);
  }
  return boxes;
}

// Drawn last, so that no point hides which axis is which.
void drawAxisLabels(QPainter& p, const std::vector<QRect>& boxes) {
  static const QString names[] = {QStringLiteral("X"), QStringLiteral("Y"), QStringLiteral("Z")};
  p.setClipping(false);
  p.setPen(kTextColour);
  for (std::size_t i = 0; i < boxes.size(); ++i) {
    p.fillRect(boxes[i].adjusted(1, 1, -1, -1), Qt::white);
    p.drawText(boxes[i], Qt::AlignCenter, names[i]);
  }
}

// A mark of a plain group is opaque, and the same at every point of the group: drawn again at
// the same pixel it covers the earlier one whole, whatever was drawn between them. Of the points
// of a plain group that fall on one pixel only the last is drawn, so the picture is the one every
// point would give, and a chart of a million points draws at most a mark per pixel and group.
// Smooth groups blend, so each of their points is drawn.
std::size_t drawPoints(QPainter& p, const ChartScene& scene, const PixelRect& plot, const QSize& image) {
  std::vector<QImage> marks;
  std::vector<MarkExtent> extents;
  for (const ChartGroup& g : scene.groups) {
    marks.push_back(markImage(g));
    extents.push_back(markExtent(std::max(1, g.size)));
  }
  const auto groupCount = static_cast<std::int32_t>(scene.groups.size());
  // Found from the last point back: a point is drawn unless of no group, out of the view, or
  // covered by a later point of its plain group at its pixel. Kept last point first, with where
  // its mark goes, and drawn from the end so that later points cover earlier ones.
  struct Drawn {
    int left, top;
    std::uint32_t group;
  };
  std::vector<Drawn> drawn;
  std::vector<std::vector<bool>> covered(scene.groups.size());  // by group, a flag a pixel
  const int width = image.width(), height = image.height();
  for (std::size_t i = scene.points.size(); i-- > 0;) {
    const ChartPoint& point = scene.points[i];
    if (point.group < 0 || point.group >= groupCount || !scene.view.shows(point.x, point.y)) continue;
    const auto g = static_cast<std::size_t>(point.group);
    const Pixel at = pixelOf(scene.view, plot, scene.scale, point.x, point.y);
    if (!scene.groups[g].smooth && at.x >= 0 && at.x < width && at.y >= 0 && at.y < height) {
      std::vector<bool>& seen = covered[g];
      if (seen.empty()) seen.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
      const std::size_t pixel = static_cast<std::size_t>(at.y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(at.x);
      if (seen[pixel]) continue;
      seen[pixel] = true;
    }
    drawn.push_back({at.x - extents[g].h1 - 1, at.y - extents[g].h1 - 1, static_cast<std::uint32_t>(g)});
  }
  for (auto mark = drawn.rbegin(); mark != drawn.rend(); ++mark) p.drawImage(mark->left, mark->top, marks[mark->group]);
  return drawn.size();
}

// Groups are told apart by shape as well as colour, so the legend shows each group's mark.
void drawLegend(QPainter& p, const ChartScene& scene, const PixelRect& plot, const std::vector<QRect>& avoid) {
  const std::size_t count = scene.groups.size();
  if (count < 2 || count > 12) return;
  const QFontMetrics metrics(p.font());
  const int line = metrics.height() + 2;
  const int width = metrics.horizontalAdvance(QStringLiteral("Group 00")) + 30;
  const int height = static_cast<int>(count) * line + 6;
  if (width + 50 > plot.width() || height + 10 > plot.height()) return;  // no room: leave the points free
  // The first corner (top right, top left, bottom right, bottom left) free of axis labels.
  const QRect corners[] = {QRect(plot.right - width - 6, plot.top + 6, width, height),
                           QRect(plot.left + 6, plot.top + 6, width, height),
                           QRect(plot.right - width - 6, plot.bottom - height - 6, width, height),
                           QRect(plot.left + 6, plot.bottom - height - 6, width, height)};
  QRect box = corners[0];
  for (const QRect& corner : corners) {
    if (std::none_of(avoid.begin(), avoid.end(), [&](const QRect& r) { return r.intersects(corner); })) {
      box = corner;
      break;
    }
  }
  p.setClipping(false);
  p.setPen(kGridColour);
  p.setBrush(QColor(255, 255, 255, 230));
  p.drawRect(box);
  p.setPen(kTextColour);
  for (std::size_t i = 0; i < count; ++i) {
    ChartGroup g = scene.groups[i];
    g.size = std::clamp(g.size, 5, 9);
    const int y = box.top() + 3 + static_cast<int>(i) * line;
    const QImage mark = markImage(g);
    p.drawImage(box.left() + 6 + (11 - mark.width()) / 2, y + (line - mark.height()) / 2, mark);
    p.drawText(QRect(box.left() + 22, y, width - 24, line), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("Group %1").arg(i + 1));
  }
}

}  // namespace

std::vector<std::wstring> leftAxisNumbers(const ChartViewport& view) {
  std::vector<std::wstring> texts;
  for (int k = 1; k <= 10; ++k)
    texts.push_back(number(view.viewY + view.effectiveHeight() - view.effectiveHeight() * k / 10));
  return texts;
}

std::vector<std::wstring> bottomAxisNumbers(const ChartViewport& view) {
  std::vector<std::wstring> texts;
  for (int k = 1; k <= 9; ++k) texts.push_back(number(view.viewX + view.effectiveWidth() * k / 10));
  return texts;
}

PixelRect plotRectOf(const PixelRect& client, const ChartScene& scene) {
  const PixelRect inner = client.shrunk(kFrame, kFrame, kFrame, kFrame);
  if (!usesGrid(scene)) return inner;
  if (!scene.look.displayNumbers) return inner.shrunk(kTickRoom, 0, 0, kTickRoom);
  const QFontMetrics metrics(chartFont());
  int widest = 0;
  for (const std::wstring& text : leftAxisNumbers(scene.view))
    widest = std::max(widest, metrics.horizontalAdvance(toQString(text)));
  return inner.shrunk(widest + kTickRoom + kLabelGap + 2, metrics.height() / 2, metrics.horizontalAdvance(QStringLiteral("0000")),
                      kTickRoom + metrics.height() + 2);
}

PixelRect paintChart(QImage& image, const ChartScene& scene, std::size_t* marksDrawn) {
  const PixelRect client{0, 0, image.width(), image.height()};
  if (marksDrawn) *marksDrawn = 0;
  QPainter p(&image);
  p.fillRect(image.rect(), Qt::white);
  p.setFont(chartFont());
  p.setPen(kGridColour);
  const PixelRect frame = client.shrunk(kFrame, kFrame, kFrame, kFrame);
  p.drawRect(QRect(frame.left, frame.top, frame.width() - 1, frame.height() - 1));
  const PixelRect plot = plotRectOf(client, scene);
  if (plot.width() <= 0 || plot.height() <= 0) return plot;
  if (!scene.look.displayAxis) {
    p.setClipRect(QRect(plot.left + 1, plot.top + 1, plot.width() - 2, plot.height() - 2));
  } else if (usesGrid(scene)) {
    drawGrid(p, scene, plot);
  } else {
    drawAxes(p, scene, plot);
  }
  const std::size_t marks = drawPoints(p, scene, plot, image.size());
  if (marksDrawn) *marksDrawn = marks;
  const std::vector<QRect> labels = axisLabelBoxes(scene, plot);
  drawLegend(p, scene, plot, labels);
  drawAxisLabels(p, labels);
  return plot;
}

}  // namespace orvane
