/*
 * Draws the rows of a VirtualListModel directly on a scroll area's viewport. The vertical scroll
 * bar counts rows, so its value is the top row, and every row is rowHeight_ pixels tall. Selection
 * is kept in selected_, a sorted set of rows, plus current_; the handler connected to the model's
 * row signals keeps both within the row count. Painting walks the visible rows and builds a style
 * option per cell through the delegate; when fitPending_ is set, it also widens columns to their
 * content. Mouse, keyboard, header and menu input reach the source through guarded, which reports
 * any exception instead of letting it leave the event handler.
 */
#include "controls/gui/virtual_list_view.h"

#include <QContextMenuEvent>
#include <QHelpEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QToolTip>
#include <algorithm>

#include "controls/gui/menu_definition.h"
#include "platform/ui/plain_text.h"
#include "platform/ui/user_dialogs.h"

namespace orvane {
namespace {

// Room above and below a row's text, so rows do not look cramped at any font size.
constexpr int kRowPaddingPx = 6;

// A header that draws a column's header image at the right of its name.
class ListHeader final : public QHeaderView {
 public:
  explicit ListHeader(QWidget* parent) : QHeaderView(Qt::Horizontal, parent) {}

 protected:
  void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override {
    // Saving and restoring isolates the base painting's painter state from the icon drawn
    // afterwards.
    painter->save();
    QHeaderView::paintSection(painter, rect, logicalIndex);
    painter->restore();
    // The image is asked of the model by the custom role, so the base class never draws it as a
    // leading decoration.
    const QIcon image =
        model()->headerData(logicalIndex, Qt::Horizontal, VirtualListModel::HeaderImageRole).value<QIcon>();
    if (image.isNull()) return;
    const int extent = style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, this);
    const int margin = style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, this);
    // The icon sits at the right, inside the header margin, centred vertically. For example, a
    // 100-px section at x 0 with a 4-px margin and 16-px icons places it at x 79, since
    // QRect::right() is 99.
    const QRect place(rect.right() - margin - extent, rect.center().y() - extent / 2, extent, extent);
    // Intersecting clips the icon to the section when the section is narrower than the icon plus
    // its margin.
    image.paint(painter, place.intersected(rect));
  }
  QSize sectionSizeFromContents(int logicalIndex) const override {
    QSize size = QHeaderView::sectionSizeFromContents(logicalIndex);
    // A section with a header image asks for one icon width more, so its name and image fit side
    // by side when sized to contents.
    if (model()->headerData(logicalIndex, Qt::Horizontal, VirtualListModel::HeaderImageRole).isValid())
      size.rwidth() += style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, this);
    return size;
  }
};

}  // namespace

VirtualListView::VirtualListView(QWidget* parent)
    : QAbstractScrollArea(parent), header_(new ListHeader(this)) {
  // The member model joins the view's object tree. Failures queued during painting are reported
  // against this view.
  model_.setParent(this);
  model_.setErrorOwner(this);
  header_->setModel(&model_);
  // Clickable sections are needed for sectionClicked to reach headerClicked.
  header_->setSectionsClickable(true);
  header_->setHighlightSections(false);
  header_->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  header_->setSectionResizeMode(QHeaderView::Interactive);
  viewport()->setBackgroundRole(QPalette::Base);
  viewport()->setAutoFillBackground(true);
  setFocusPolicy(Qt::StrongFocus);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);

  connect(header_, &QHeaderView::sectionClicked, this, &VirtualListView::headerClicked);
  // Resizing a section changes the header's length and therefore the horizontal scroll range.
  connect(header_, &QHeaderView::sectionResized, this, [this] { updateGeometries(); });
  connect(header_, &QHeaderView::sectionMoved, this, [this] { viewport()->update(); });
  // Runs after every change in row count. current_ is clamped (shrinking from 10 rows to 4 moves
  // current row 8 to 3), and selected rows at or past the new count are dropped.
  const auto changed = [this] {
    if (current_ >= model_.rowCount()) current_ = model_.rowCount() - 1;
    selected_.erase(selected_.lower_bound(model_.rowCount()), selected_.end());
    updateGeometries();
  };
  connect(&model_, &QAbstractItemModel::rowsInserted, this, changed);
  connect(&model_, &QAbstractItemModel::rowsRemoved, this, changed);
  // A reset comes from new columns, so the widths are fitted again at the next paint.
  connect(&model_, &QAbstractItemModel::modelReset, this, [this, changed] {
    fitPending_ = true;
    changed();
  });
  // Any data change repaints the whole viewport rather than just the changed cells.
  connect(&model_, &QAbstractItemModel::dataChanged, viewport(), [this] { viewport()->update(); });
  connect(&model_, &QAbstractItemModel::headerDataChanged, this, [this] {
    // A header image can change the header's size hint, so row height and header are redone
    // together.
    updateRowHeight();
    header_->viewport()->update();
  });
  updateRowHeight();
  updateGeometries();
}

void VirtualListView::setColumns(std::vector<std::wstring> names, const std::vector<int>& widths) {
  model_.setColumns(std::move(names));
  // Widths beyond the column count are ignored, and a column without a width keeps the size from
  // the reset. Each width is raised to at least 0 and the section's size hint; for example, 20 for
  // a name that needs 60 gives 60.
  for (int c = 0; c < model_.columnCount() && c < static_cast<int>(widths.size()); ++c)
    header_->resizeSection(c, std::max({0, widths[static_cast<std::size_t>(c)], header_->sectionSizeHint(c)}));
  // The next paint that has rows may still widen columns to fit their cells.
  fitPending_ = true;
  updateGeometries();
}

void VirtualListView::setItemImages(ComPtr<ImageList> images) {
  model_.setItemImages(std::move(images));
  // Row height depends on the image size, so it and the scroll ranges are recomputed.
  updateRowHeight();
  updateGeometries();
}

int VirtualListView::topRow() const { return verticalScrollBar()->value(); }

int VirtualListView::rowsPerPage() const {
  // At least 1, so paging still moves in a viewport shorter than one row; for example, 200 px at
  // 22-px rows gives 9 rows.
  return std::max(1, viewport()->height() / rowHeight_);
}

int VirtualListView::rowAt(QPoint viewportPosition) const {
  // Positions above the viewport, such as the header area, hit no row.
  if (viewportPosition.y() < 0) return -1;
  // For example, with top row 5, y 50 and 22-px rows, this gives row 7. Positions below the last
  // row give -1.
  const int row = topRow() + viewportPosition.y() / rowHeight_;
  return row < model_.rowCount() ? row : -1;
}

void VirtualListView::scrollToRow(int row) {
  if (row < 0) return;
  // Scrolls as little as possible: with top row 0 and 9 rows per page, row 12 sets the value to 4,
  // making row 12 the last visible row.
  if (row < topRow())
    verticalScrollBar()->setValue(row);
  else if (row >= topRow() + rowsPerPage())
    verticalScrollBar()->setValue(row - rowsPerPage() + 1);
}

void VirtualListView::setCurrentRow(int row) {
  // Clamping accepts -1 and any row that is too large: with 5 rows, 9 becomes 4, and with no rows
  // every value becomes -1.
  row = std::clamp(row, -1, model_.rowCount() - 1);
  current_ = row;
  selected_.clear();
  if (row >= 0) selected_.insert(row);
  scrollToRow(row);
  viewport()->update();
}

void VirtualListView::clearSelection() {
  selected_.clear();
  viewport()->update();
}

void VirtualListView::clickRow(int row, Qt::MouseButton button, Qt::KeyboardModifiers modifiers) {
  // A right click on a selected row keeps the whole selection and only moves the current row.
  if (button == Qt::RightButton && selected_.contains(row)) {
    current_ = row;
  } else if (modifiers & Qt::ControlModifier) {
    // erase returns 0 for a row that was not selected, so Ctrl+click toggles the row.
    if (!selected_.erase(row)) selected_.insert(row);
    current_ = row;
  } else if ((modifiers & Qt::ShiftModifier) && current_ >= 0) {
    selected_.clear();
    // Shift selects the inclusive range between the current row and the clicked row; for example,
    // current 3 and a click on 7 select 3..7. The clicked row then becomes current, so the next
    // Shift+click ranges from 7.
    for (int r = std::min(current_, row); r <= std::max(current_, row); ++r) selected_.insert(r);
    current_ = row;
  } else {
    // A plain click selects only that row; setCurrentRow already scrolls and repaints.
    setCurrentRow(row);
    return;
  }
  scrollToRow(row);
  viewport()->update();
}

QRect VirtualListView::cellRect(int row, int column) const {
  // x comes from the header's section position, which already includes the horizontal offset. y
  // comes from the row's distance to the top row, so rows above the top get negative positions.
  return QRect(header_->sectionViewportPosition(column), (row - topRow()) * rowHeight_,
               header_->sectionSize(column), rowHeight_);
}

QStyleOptionViewItem VirtualListView::cellOption(int row, int column, const QRect& rect) const {
  QStyleOptionViewItem option;
  option.initFrom(viewport());
  option.rect = rect;
  option.showDecorationSelected = true;
  // 16×16 is used until an item image list supplies its own size.
  option.decorationSize = QSize(16, 16);
  if (const ImageList* images = model_.itemImages()) option.decorationSize = images->imageSize();
  // Focus and active states are set here rather than taken from initFrom, so only the current row
  // shows focus, and the selection colour follows whether the list has focus.
  option.state &= ~QStyle::State_HasFocus;
  option.state |= QStyle::State_Enabled;
  if (hasFocus()) option.state |= QStyle::State_Active;
  else option.state &= ~QStyle::State_Active;
  if (selected_.contains(row)) option.state |= QStyle::State_Selected;
  if (row == current_ && hasFocus()) option.state |= QStyle::State_HasFocus;
  // Odd rows get the alternate background, counted from row 0 of the list rather than from the top
  // of the page.
  if (row % 2 == 1) option.features |= QStyleOptionViewItem::Alternate;
  const int visual = header_->visualIndex(column);
  const int last = model_.columnCount() - 1;
  // Positions use visual indices, so styles that round the ends of a row draw them at the visual
  // edges after columns are moved.
  option.viewItemPosition = last == 0                  ? QStyleOptionViewItem::OnlyOne
                            : visual == 0              ? QStyleOptionViewItem::Beginning
                            : visual == last           ? QStyleOptionViewItem::End
                                                       : QStyleOptionViewItem::Middle;
  // initStyleOption reads text, alignment, decoration and check state through the model's data,
  // which is where the row is fetched.
  delegate_.initStyleOption(&option, model_.index(row, column));
  return option;
}

void VirtualListView::paintEvent(QPaintEvent* event) {
  QPainter painter(viewport());
  const int rows = model_.rowCount();
  const int columns = model_.columnCount();
  // The painted range comes from the damaged rectangle; for example, top row 10 and a rectangle
  // from 30 to 100 px at 22-px rows paint rows 11 to 14.
  const int first = topRow() + std::max(0, event->rect().top()) / rowHeight_;
  const int last = std::min(rows - 1, topRow() + event->rect().bottom() / rowHeight_);
  // Row by row, then column by column: the model keeps one row, so this order fetches each
  // painted row once. The widths the texts need are taken from the same fetch.
  const bool fitting = fitPending_ && first <= last;
  // Fitting needs at least one visible row, so an empty list keeps fitPending_ until rows appear.
  // needed holds one width per logical column.
  std::vector<int> needed(fitting ? static_cast<std::size_t>(columns) : 0, 0);
  for (int row = first; row <= last; ++row) {
    for (int visual = 0; visual < columns; ++visual) {
      // Columns are painted in visual order, so moved sections draw in their new places.
      const int column = header_->logicalIndex(visual);
      if (header_->isSectionHidden(column)) continue;
      const QRect rect = cellRect(row, column);
      // Cells outside the damaged rectangle are skipped, but their rows were already counted in
      // first and last.
      if (!rect.intersects(event->rect())) continue;
      QStyleOptionViewItem option = cellOption(row, column, rect);
      style()->drawControl(QStyle::CE_ItemViewItem, &option, &painter, this);
      if (fitting) {
        int& width = needed[static_cast<std::size_t>(column)];
        // The width measured is the delegate's size hint for the very option just painted.
        width = std::max(width, delegate_.sizeHint(option, model_.index(row, column)).width());
      }
    }
  }
  if (!fitting) return;
  fitPending_ = false;
  // Widening repaints; it happens once per change of the rows, never narrowing what was set.
  for (int column = 0; column < columns; ++column)
    if (needed[static_cast<std::size_t>(column)] > header_->sectionSize(column))
      header_->resizeSection(column, needed[static_cast<std::size_t>(column)]);
}

bool VirtualListView::viewportEvent(QEvent* event) {
  // Only tooltips are handled here; every other viewport event goes to the base class.
  if (event->type() != QEvent::ToolTip) return QAbstractScrollArea::viewportEvent(event);
  const auto* help = static_cast<QHelpEvent*>(event);
  showCutCellText(help->pos(), help->globalPos());
  // The tooltip event is consumed whether or not a tip was shown.
  return true;
}

void VirtualListView::showCutCellText(QPoint viewportPosition, QPoint globalPosition) {
  const int row = rowAt(viewportPosition);
  // The header and viewport share the horizontal offset, so a viewport x maps straight to a header
  // section.
  const int column = header_->logicalIndexAt(viewportPosition.x());
  if (row >= 0 && column >= 0) {
    const QRect rect = cellRect(row, column);
    const QStyleOptionViewItem option = cellOption(row, column, rect);
    // What the delegate would need to show the cell whole, as the columns' fit measures it,
    // against what the list shows of the cell: its column, or the pane's edge that cuts a
    // column fitted wider than the pane (a Status table's long details).
    const int shownWidth = rect.intersected(viewport()->rect()).width();
    // For example, text needing 180 px in a 120-px column gets a tip. If a column is 300 px wide
    // but the pane shows only 150 px of it, the 150 is what is compared.
    if (!option.text.isEmpty() && delegate_.sizeHint(option, model_.index(row, column)).width() > shownWidth) {
      QToolTip::showText(globalPosition, plainToolTip(option.text), viewport(), rect);
      return;
    }
  }
  // Any tip already shown is hidden when the cell under the cursor is not cut, so no stale tip
  // stays on screen.
  QToolTip::hideText();
}

void VirtualListView::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  updateGeometries();
}

void VirtualListView::scrollContentsBy(int dx, int) {
  // Only horizontal scrolling moves the header. Vertical scrolling changes the top row, which
  // paintEvent reads on the update below.
  if (dx != 0) header_->setOffset(horizontalScrollBar()->value());
  viewport()->update();
}

void VirtualListView::updateRowHeight() {
  // Font height plus padding, raised to fit images plus 4 and the check indicator plus 4; for
  // example, a 16-px font, 16-px images and a 13-px indicator give 22.
  int height = fontMetrics().height() + kRowPaddingPx;
  if (const ImageList* images = model_.itemImages())
    height = std::max(height, images->imageSize().height() + 4);
  const int indicator = style()->pixelMetric(QStyle::PM_IndicatorHeight, nullptr, this);
  rowHeight_ = std::max(height, indicator + 4);
}

void VirtualListView::updateGeometries() {
  // The top viewport margin equals the header height, and the header is placed in that band just
  // above the viewport.
  const int headerHeight = header_->isHidden() ? 0 : header_->sizeHint().height();
  setViewportMargins(0, headerHeight, 0, 0);
  const QRect area = viewport()->geometry();
  header_->setGeometry(area.left(), area.top() - headerHeight, area.width(), headerHeight);

  QScrollBar* vertical = verticalScrollBar();
  // The value is the top row, so the maximum is the row count minus one page: 100 rows at 9 per
  // page give 0..91, and the last page is full.
  vertical->setRange(0, std::max(0, model_.rowCount() - rowsPerPage()));
  vertical->setPageStep(rowsPerPage());
  vertical->setSingleStep(1);
  QScrollBar* horizontal = horizontalScrollBar();
  // The horizontal range covers the header's total length beyond the visible width.
  horizontal->setRange(0, std::max(0, header_->length() - area.width()));
  horizontal->setPageStep(area.width());
  horizontal->setSingleStep(std::max(1, fontMetrics().averageCharWidth() * 4));
  // Keeps the header in step once the range change has clamped the scroll value.
  header_->setOffset(horizontal->value());
  viewport()->update();
}

void VirtualListView::guarded(const std::function<void()>& handler) {
  try {
    // Every source call made from input handlers runs here, so its failure is shown with the
    // row-source caption instead of leaving Qt's event handler.
    handler();
  } catch (...) {
    reportError(this, kRowSourceErrorCaption, std::current_exception());
  }
}

QRect VirtualListView::checkBoxRect(int row) const {
  // An empty rectangle contains no point, so callers can test a click against it without checking
  // for check boxes.
  if (!model_.checkboxes() || row < 0 || row >= model_.rowCount() || model_.columnCount() == 0)
    return {};
  const QStyleOptionViewItem option = cellOption(row, 0, cellRect(row, 0));
  // The style decides where the indicator sits within the cell, using the same option that
  // painting uses.
  return style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, this);
}

void VirtualListView::keyPressEvent(QKeyEvent* event) {
  const int rows = model_.rowCount();
  switch (event->key()) {
    // Up from row 0 or from no current row lands on row 0.
    case Qt::Key_Up: setCurrentRow(std::max(0, current_ - 1)); break;
    // Down from no current row selects row 0; past the last row, setCurrentRow clamps.
    case Qt::Key_Down: setCurrentRow(current_ + 1); break;
    case Qt::Key_PageUp: setCurrentRow(std::max(0, current_ - rowsPerPage())); break;
    // Page Down from no current row counts from 0; for example, current row 3 with 9 rows per page
    // goes to 12, clamped to the rows.
    case Qt::Key_PageDown: setCurrentRow(std::max(0, current_) + rowsPerPage()); break;
    case Qt::Key_Home: setCurrentRow(0); break;
    // With no rows, End gives -1 after the clamp.
    case Qt::Key_End: setCurrentRow(rows - 1); break;
    case Qt::Key_Space:
      // The model ignores the toggle when the list is read-only or has no source.
      if (current_ >= 0) guarded([&] { model_.toggleCheck(current_); });
      break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      // The keyboard's double click, so that opening a row needs no mouse.
      if (current_ >= 0 && model_.source()) guarded([&] { model_.source()->onDblClick(current_); });
      break;
    // Returns without accepting, so unhandled keys follow the base class's handling.
    default: QAbstractScrollArea::keyPressEvent(event); return;
  }
  event->accept();
}

void VirtualListView::mousePressEvent(QMouseEvent* event) {
  // Presses are accepted even below the last row, so they do not propagate to a parent.
  event->accept();
  const int row = rowAt(event->position().toPoint());
  if (row < 0) return;
  clickRow(row, event->button(), event->modifiers());
  // Selection comes first, so clicking a check box also makes that row current and selected.
  if (event->button() == Qt::LeftButton && checkBoxRect(row).contains(event->position().toPoint()))
    guarded([&] { model_.toggleCheck(row); });
}

void VirtualListView::mouseReleaseEvent(QMouseEvent* event) { event->accept(); }

void VirtualListView::mouseDoubleClickEvent(QMouseEvent* event) {
  const int row = rowAt(event->position().toPoint());
  // Only left double clicks on a row with a source bound act.
  if (row < 0 || event->button() != Qt::LeftButton || !model_.source()) return;
  // A double click on the check box is two toggles for the user, not an activation.
  if (checkBoxRect(row).contains(event->position().toPoint())) {
    guarded([&] { model_.toggleCheck(row); });
    return;
  }
  guarded([&] { model_.source()->onDblClick(row); });
}

void VirtualListView::contextMenuEvent(QContextMenuEvent* event) {
  if (event->reason() == QContextMenuEvent::Keyboard) {
    // A keyboard menu is anchored at the centre of the current row's first visual cell, or near
    // the viewport's top-left when no row is current.
    const QRect rect = current_ >= 0 ? cellRect(current_, header_->logicalIndex(0))
                                     : QRect(QPoint(0, 0), QSize(1, 1));
    showContextMenu(current_, viewport()->mapToGlobal(rect.center()));
  } else {
    const int row = rowAt(event->pos());
    // A right click on a row selects it as clickRow does; a click below the rows still offers the
    // menu with row -1.
    if (row >= 0) clickRow(row, Qt::RightButton, {});
    showContextMenu(row, event->globalPos());
  }
  event->accept();
}

void VirtualListView::showContextMenu(int row, QPoint globalPosition) {
  // Holding its own reference keeps the source alive for the whole menu exchange, even if the
  // model's source is replaced meanwhile.
  const std::shared_ptr<RowSource> source = model_.source();
  if (!source) return;
  guarded([&] {
    const ComPtr<MenuDefinition> menu = makeCom<MenuDefinition>();
    if (!source->onRightClick(menu)) return;
    // The source fills the menu during onRightClick, and track shows it and returns the chosen
    // command.
    const int command = menu->track(globalPosition, this);
    // A command of 0 is never passed on; the row given with a command may be -1.
    if (command != 0) source->handleMenuCommand(command, row);
  });
}

void VirtualListView::headerClicked(int column) {
  const std::shared_ptr<RowSource> source = model_.source();
  if (!source) return;
  guarded([&] {
    // The source answers an image index for the clicked column, and a negative answer clears the
    // header image.
    model_.setHeaderImage(column, source->onHeaderColumnClick(column));
    viewport()->update();
  });
}

void VirtualListView::focusInEvent(QFocusEvent* event) {
  QAbstractScrollArea::focusInEvent(event);
  // Selection colours and the focus mark depend on hasFocus, so both focus changes repaint.
  viewport()->update();
}

void VirtualListView::focusOutEvent(QFocusEvent* event) {
  QAbstractScrollArea::focusOutEvent(event);
  viewport()->update();
}

void VirtualListView::changeEvent(QEvent* event) {
  QAbstractScrollArea::changeEvent(event);
  // Font and style changes alter font metrics and indicator size, so row height and scroll ranges
  // are recomputed.
  if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
    updateRowHeight();
    updateGeometries();
  }
}

}  // namespace orvane
