// How one row of a property grid is painted: the grid lines, the expand box of a category, the
// name cell and the value cell of each row kind.
//
// Geometry follows the grid's fixed layout: a 16-pixel margin holding the expand box, a divider
// halfway across the rest, the value cell 3 pixels right of the divider and 1 pixel above the
// row's bottom line. Colours come from the widget's palette, so light and dark desktop themes
// both read well; the grid lines keep their light grey on light themes.
//
// GUI-thread only (painting).
#pragma once

#include <QColor>
#include <QPalette>
#include <QRect>

class QPainter;
class QWidget;

namespace orvane {

class PropertyItem;

constexpr int kPropertyMargin = 16;

// x of the divider between name and value, for the row rectangle `row` of a client area `client`.
int propertyDividerX(const QRect& row, const QRect& client);
// The value cell of a row: what the row's value is drawn in and what editors cover.
QRect propertyValueCell(const QRect& row, const QRect& client);
// The square expand box of a category row.
QRect propertyExpandBox(const QRect& row, const QRect& client);
// The left edge of the value column, right of which clicks reach a row's check box.
int propertyValueColumnLeft(const QRect& client);

// RGB(198, 198, 198) on light themes; a quiet blend of text and base on dark ones.
QColor propertyGridColour(const QPalette& palette);

struct RowPaint {
  const PropertyItem* row = nullptr;
  QRect rect;    // the row, in the widget's coordinates
  QRect client;  // the widget's client area
  bool selected = false;
  bool valueCovered = false;  // an editor is over the value cell
};

void paintPropertyRow(QPainter& painter, const QWidget& widget, const RowPaint& paint);

}  // namespace orvane
