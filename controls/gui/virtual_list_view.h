// VirtualListView: the report-style list of the list controls, drawn row by row from a
// VirtualListModel. Only the rows on screen are asked for, row by row, so a paint costs one
// fetchRow per painted row; nothing in the view grows with the row count (a table view would
// keep a header section per row).
//
// Behaviour (the list protocol): one current row and a set of selected rows, shown selected
// whether or not the view has the focus. A click or a key move selects the new current row
// alone; a Ctrl click adds or removes its row, a Shift click selects the rows from the current
// one to its row, and a right click on a selected row keeps the selection for its menu. Space or a click on the check box toggles the current row's check; a double click
// on a row, or Enter on the current row, calls onDblClick; a right click (or the menu key) asks onRightClick with a fresh
// MenuDefinition, tracks it when the source answers true and hands a chosen command with the
// row (-1 below the last row) to handleMenuCommand; a header click shows the image that
// onHeaderColumnClick answers. A cell whose text its column cuts shows the whole text as its
// tooltip (label tips), as plain text. Errors of the source in these handlers are caught and shown
// through platform/ui; none escapes into the event loop.
//
// GUI thread only. The view owns its model.
#pragma once

#include <QAbstractScrollArea>
#include <QStyledItemDelegate>
#include <functional>
#include <set>
#include <vector>

#include "controls/gui/virtual_list_model.h"

class QHeaderView;

namespace orvane {

class VirtualListView : public QAbstractScrollArea {
  Q_OBJECT

 public:
  explicit VirtualListView(QWidget* parent = nullptr);

  VirtualListModel& model() noexcept { return model_; }
  QHeaderView* header() const noexcept { return header_; }

  // Replaces the columns with these names and widths in pixels (equal lengths). A width is the
  // least a column gets: one narrower than its header's text, or (at the first paint that shows
  // rows after the columns or the source change) than a painted cell's text, is widened to fit
  // it, so that no date or name is cut; a width the user drags is kept through refreshes.
  void setColumns(std::vector<std::wstring> names, const std::vector<int>& widths);

  // The images of column 0 (shared with their owner; null for none); rows grow to fit them.
  void setItemImages(ComPtr<ImageList> images);

  int currentRow() const noexcept { return current_; }
  // Makes row current and the one selected row (clamped to the rows; -1 for none) and scrolls
  // it into view.
  void setCurrentRow(int row);
  // The selected rows in ascending order.
  std::vector<int> selectedRows() const { return {selected_.begin(), selected_.end()}; }
  // Unselects every row; the current row stays.
  void clearSelection();
  int topRow() const;
  int rowHeight() const noexcept { return rowHeight_; }
  // Rows that fit on the page completely (at least 1).
  int rowsPerPage() const;
  // The row at a point of the viewport, -1 below the last row.
  int rowAt(QPoint viewportPosition) const;
  // Where the check box of row is drawn in the viewport (empty without check boxes).
  QRect checkBoxRect(int row) const;
  // Scrolls so that row is on the page.
  void scrollToRow(int row);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void changeEvent(QEvent* event) override;
  bool viewportEvent(QEvent* event) override;

 private:
  class Delegate : public QStyledItemDelegate {
   public:
    using QStyledItemDelegate::initStyleOption;
  };

  QStyleOptionViewItem cellOption(int row, int column, const QRect& rect) const;
  QRect cellRect(int row, int column) const;
  // The selection a mouse press on row makes, by its button and modifiers.
  void clickRow(int row, Qt::MouseButton button, Qt::KeyboardModifiers modifiers);
  void showContextMenu(int row, QPoint globalPosition);
  void headerClicked(int column);
  // The tooltip of the cell under a viewport point: its whole text when its column cuts it.
  void showCutCellText(QPoint viewportPosition, QPoint globalPosition);
  void updateRowHeight();
  void updateGeometries();
  // Runs handler; a failure is shown to the user instead of reaching the event loop.
  void guarded(const std::function<void()>& handler);

  VirtualListModel model_;
  Delegate delegate_;
  QHeaderView* header_;
  int current_ = -1;
  std::set<int> selected_;
  int rowHeight_ = 20;
  // The next paint that shows rows widens the columns to the texts it paints (set by new
  // columns and by a model reset, not by a refresh).
  bool fitPending_ = true;
};

}  // namespace orvane
