/*
 * Widens a column's requested width so that a sample text fits in the application font.
 */
#include "console/pages/common/column_widths.h"

#include <QApplication>
#include <QFontMetrics>
#include <algorithm>

#include "platform/ui/qt_text.h"

namespace orvane {

std::int32_t fittedColumnWidth(std::int32_t width, const std::wstring& widestText) {
  const QFontMetrics metrics(QApplication::font());
  // The margin added is two average character widths of that font.
  return std::max(width, metrics.horizontalAdvance(toQString(widestText)) + 2 * metrics.averageCharWidth());
}

}  // namespace orvane
