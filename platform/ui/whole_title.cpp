#include "platform/ui/whole_title.h"

#include <QFont>
#include <QFontMetrics>
#include <QWidget>
#include <algorithm>

namespace orvane {

namespace {

// The title bar's icon and buttons, each about two lines of text square.
constexpr int kTitleBarItems = 5;

}  // namespace

int widthForWholeTitle(const QWidget& window) {
  QFont font = window.font();
  font.setBold(true);
  if (font.pointSizeF() > 0)
    font.setPointSizeF(font.pointSizeF() * 1.25);
  else
    font.setPixelSize(font.pixelSize() * 5 / 4);
  const QFontMetrics metrics(font);
  return metrics.horizontalAdvance(window.windowTitle()) + kTitleBarItems * 2 * metrics.height();
}

void keepTitleWhole(QWidget& window) {
  window.setMinimumWidth(std::max(window.minimumWidth(), widthForWholeTitle(window)));
}

}  // namespace orvane
