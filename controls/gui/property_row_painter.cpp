/*
 * Paints one row of a property grid: the grid lines, a category's expand box, the name cell and a
 * value cell whose look depends on the row's kind. paintPropertyRow works out the divider and the
 * cells with the geometry helpers. Those helpers are also exported, so callers get the same
 * rectangles the painter draws into. The name and the value are each drawn inside their own
 * save/restore pair, and the value is clipped to its cell. drawValue picks the drawing by the
 * row's kind and casts the row to the matching item type.
 */
#include "controls/gui/property_row_painter.h"

#include <QPainter>
#include <QStyle>
#include <QStyleOptionButton>
#include <QWidget>

#include "controls/gui/property_items.h"
#include "platform/ui/plain_text.h"

namespace orvane {
namespace {

// A property's value (a path, a column's name, a value typed or read from the data) and its
// name are drawn on one line, so every character that would act instead of showing shows.
QString qs(const std::wstring& text) { return plainOneLine(text); }

}  // namespace

// A base lightness of 128 or more counts as a light theme. Otherwise the colour is 3/5 base and
// 2/5 text per channel: base (30,30,30) with text (220,220,220) gives (90+440)/5 = 106 grey.
QColor propertyGridColour(const QPalette& palette) {
  const QColor base = palette.color(QPalette::Base);
  if (base.lightness() >= 128) return QColor(198, 198, 198);
  // On a dark theme the light grey would glare; a blend keeps the lines quiet but visible.
  const QColor text = palette.color(QPalette::Text);
  return QColor((base.red() * 3 + text.red() * 2) / 5, (base.green() * 3 + text.green() * 2) / 5,
                (base.blue() * 3 + text.blue() * 2) / 5);
}

namespace {

// Flags shared by every one-line text drawn in a cell: vertically centred, left aligned, never
// wrapped.
constexpr int kSingleLine = Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine;

// The box is a square of side cell height minus 2, set in half a side from the left and 1 pixel
// down; the caption starts 5/3 of a side in. For a 20-pixel cell: side 18, box from left+9 to
// left+27, caption from left+30 to the cell's right edge.
void drawCheckbox(QPainter& painter, const QWidget& widget, const QRect& cell, bool ticked,
                  const std::wstring& caption) {
  const int side = cell.height() - 2;
  QStyleOptionButton option;
  option.initFrom(&widget);
  option.rect = QRect(cell.left() + side / 2, cell.top() + 1, side, side);
  option.state |= ticked ? QStyle::State_On : QStyle::State_Off;
  // The focus bit is cleared so no focus frame is painted into the grid.
  option.state &= ~QStyle::State_HasFocus;
  widget.style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &option, &painter, &widget);
  if (!caption.empty()) {
    const QRect text(cell.left() + side * 5 / 3, cell.top(), cell.right() - (cell.left() + side * 5 / 3) + 1,
                     cell.height());
    painter.drawText(text, kSingleLine, qs(caption));
  }
}

// The button is twice as wide as its text's advance and sits flush with the cell's right edge,
// over the end of the value text already drawn.
void drawCellButton(QPainter& painter, const QWidget& widget, const QRect& cell, const QString& text) {
  const int width = 2 * painter.fontMetrics().horizontalAdvance(text);
  const QRect button(cell.right() + 1 - width, cell.top(), width, cell.height());
  QStyleOptionButton option;
  option.initFrom(&widget);
  option.rect = button;
  option.state |= QStyle::State_Raised;
  widget.style()->drawPrimitive(QStyle::PE_PanelButtonCommand, &option, &painter, &widget);
  painter.save();
  painter.setPen(widget.palette().color(QPalette::ButtonText));
  painter.drawText(button.adjusted(0, 2, 0, -4), Qt::AlignCenter | Qt::TextSingleLine, text);
  painter.restore();
}

void drawValue(QPainter& painter, const QWidget& widget, const PropertyItem& row, const QRect& cell) {
  switch (row.kind()) {
    case PropertyKind::Category: {
      const auto& category = static_cast<const PropertyItemCategory&>(row);
      if (category.showCheckbox()) {
        drawCheckbox(painter, widget, cell, category.checked(), category.checkboxCaption());
      } else if (!category.checkboxCaption().empty()) {
        const int side = cell.height() - 2;
        painter.drawText(cell.adjusted(side * 5 / 3, 0, 0, 0), kSingleLine, qs(category.checkboxCaption()));
      }
      break;
    }
    case PropertyKind::String:
      painter.drawText(cell, kSingleLine, qs(static_cast<const PropertyItemString&>(row).value()));
      break;
    case PropertyKind::Secret: {
      // Only the length of a secret shows, never its characters.
      const auto length = static_cast<const PropertyItemString&>(row).value().size();
      painter.drawText(cell, kSingleLine, QString(static_cast<qsizetype>(length), QLatin1Char('*')));
      break;
    }
    case PropertyKind::Path:
      painter.drawText(cell, kSingleLine, qs(static_cast<const PropertyItemString&>(row).value()));
      drawCellButton(painter, widget, cell, QStringLiteral("..."));
      break;
    case PropertyKind::PopupEdit: {
      const auto& popup = static_cast<const PropertyItemEditPopup&>(row);
      painter.drawText(cell, kSingleLine, qs(popup.value()));
      drawCellButton(painter, widget, cell, qs(popup.buttonText()));
      break;
    }
    case PropertyKind::Choice: {
      const auto& choice = static_cast<const PropertyItemList&>(row);
      // When itemText gives no text for the selected index, only the arrow button is drawn.
      if (const std::wstring* text = choice.itemText(choice.selectedIndex())) {
        painter.drawText(cell, kSingleLine | Qt::TextShowMnemonic, qs(*text));
      }
      // The arrow button is as wide as a scroll bar, right-aligned, and the arrow is drawn 3
      // pixels inside it.
      const int arrow = widget.style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, &widget);
      QStyleOptionButton option;
      option.initFrom(&widget);
      option.rect = QRect(cell.right() + 1 - arrow, cell.top(), arrow, cell.height());
      option.state |= QStyle::State_Raised;
      widget.style()->drawPrimitive(QStyle::PE_PanelButtonCommand, &option, &painter, &widget);
      option.rect = option.rect.adjusted(3, 3, -3, -3);
      widget.style()->drawPrimitive(QStyle::PE_IndicatorArrowDown, &option, &painter, &widget);
      break;
    }
    case PropertyKind::Bool: {
      const auto& box = static_cast<const PropertyCheckbox&>(row);
      drawCheckbox(painter, widget, cell, box.value(), box.caption());
      break;
    }
  }
}

}  // namespace

// The divider sits halfway between the margin line and the row's right edge. With client and row
// both at left 0 and a row width of 200: x0 = 16, (200 − 16) / 2 = 92, so the divider is at 108.
int propertyDividerX(const QRect& row, const QRect& client) {
  const int x0 = client.left() + kPropertyMargin;
  const int rowRight = row.left() + row.width();  // exclusive right edge
  return x0 + (rowRight - (row.left() + kPropertyMargin)) / 2;
}

// The cell runs from 3 pixels right of the divider to the row's right edge and stops 1 pixel short
// of the bottom grid line. In the example above it is 111 wide 89.
QRect propertyValueCell(const QRect& row, const QRect& client) {
  const int left = propertyDividerX(row, client) + 3;
  return QRect(left, row.top(), row.left() + row.width() - left, row.height() - 1);
}

// The box is inset 4 pixels from the row's top, left and bottom and from the margin line. A box
// taller than wide is trimmed evenly top and bottom. For a 20-pixel row: 9 wide, 13 tall, trimmed
// 2 each side to 9 by 9. An odd difference leaves it one pixel taller.
QRect propertyExpandBox(const QRect& row, const QRect& client) {
  const int x0 = client.left() + kPropertyMargin;
  int left = row.left() + 4, right = x0 - 4 + 1;  // exclusive right, widened by 1
  int top = row.top() + 4, bottom = row.top() + row.height() - 4 + 1;
  const int width = right - left, height = bottom - top;
  if (height > width) {
    top += (height - width) / 2;
    bottom -= (height - width) / 2;
  }
  return QRect(left, top, right - left, bottom - top);
}

// This matches propertyValueCell's left edge for a row that spans the client's width: a client of
// width 200 at left 0 gives 16 + 92 + 3 = 111.
int propertyValueColumnLeft(const QRect& client) {
  return client.left() + kPropertyMargin + (client.width() - kPropertyMargin) / 2 + 3;
}

void paintPropertyRow(QPainter& painter, const QWidget& widget, const RowPaint& paint) {
  const PropertyItem& row = *paint.row;
  const QRect& r = paint.rect;
  const QPalette& palette = widget.palette();
  const int x0 = paint.client.left() + kPropertyMargin;
  const int divider = propertyDividerX(r, paint.client);
  const int bottom = r.top() + r.height() - 1;  // the row's bottom line
  painter.save();

  if (row.isCategory()) {
    const QRect box = propertyExpandBox(r, paint.client);
    painter.fillRect(box, palette.color(QPalette::Base));
    painter.setPen(palette.color(QPalette::Text));
    painter.drawRect(box.adjusted(0, 0, -1, -1));
    // The box's centre; the minus is always drawn, and the vertical stroke turns it into a plus
    // only while the category is collapsed.
    const QPoint c((box.left() + box.left() + box.width()) / 2, (box.top() + box.top() + box.height()) / 2);
    painter.drawLine(c.x() - 2, c.y(), c.x() + 2, c.y());
    if (!static_cast<const PropertyItemCategory&>(row).expanded()) {
      painter.drawLine(c.x(), c.y() - 2, c.x(), c.y() + 2);
    }
  }

  painter.setPen(QPen(propertyGridColour(palette), 1));
  // The margin line spans the whole client height, not just this row.
  painter.drawLine(x0, paint.client.top(), x0, paint.client.bottom());
  painter.drawLine(x0, bottom, r.left() + r.width() - 1, bottom);
  // The divider stops above the bottom line so it does not cross it.
  painter.drawLine(divider, r.top(), divider, bottom - 1);

  // Category rows never show the selection highlight.
  const bool highlighted = paint.selected && !row.isCategory();
  const QRect nameCell(x0 + 1, r.top(), divider - (x0 + 1), r.height() - 1);
  painter.fillRect(nameCell, palette.color(highlighted ? QPalette::Highlight : QPalette::Base));
  painter.setPen(palette.color(highlighted ? QPalette::HighlightedText : QPalette::Text));
  QFont font = widget.font();
  if (row.isCategory()) font.setWeight(QFont::Bold);
  painter.setFont(font);
  painter.drawText(nameCell.adjusted(2, 0, -2, 0), kSingleLine | Qt::TextShowMnemonic, qs(row.name()));
  painter.restore();

  // The value is skipped while an editor covers the cell, so the painter does not draw under it.
  if (!paint.valueCovered) {
    painter.save();
    painter.setPen(palette.color(QPalette::Text));
    painter.setFont(widget.font());
    const QRect cell = propertyValueCell(r, paint.client);
    // The clip keeps long values and the cell buttons from spilling past the row's right edge.
    painter.setClipRect(cell);
    drawValue(painter, widget, row, cell);
    painter.restore();
  }
}

}  // namespace orvane
