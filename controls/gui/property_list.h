// PropertyList: the property grid of the console's configuration pages.
//
// One row per visible category and per enabled item of the property object model
// (property_items.h), filled by a page controller through `categories` (property_objects.h). The
// row under the cursor or the keyboard selection becomes the current row, and its in-place editor
// (property_editors.h) opens over its value cell; the value the user commits is written to the
// row and reported to the observer, whose true answer lists the rows below the changed row again.
//
// Keyboard: arrows, Page Up/Down, Home/End move the selection; on a category Enter toggles it,
// + / Right expand and - / Left collapse it, Space ticks its check box; on an item Tab and Enter
// move into its editor and Space ticks a check box; a letter selects the next row whose name
// starts with it. In an editor, Tab, Enter and Escape commit and return to the grid.
//
// Errors raised while handling the user's input (an observer that fails, a value that does not
// convert) are shown in a warning box through the user-dialog service (platform/ui) and stop
// that operation only. Secret values never appear in any message. The path editor's file
// chooser is that service's too.
//
// GUI-thread only.
#pragma once

#include <QAbstractScrollArea>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "controls/gui/property_manager.h"
#include "controls/gui/property_objects.h"

namespace orvane {

class InPlaceEditor;
class TextEditor;
class DateTimeEditor;
class ChoiceEditor;
class ButtonEditor;

class PropertyList : public QAbstractScrollArea {
  Q_OBJECT
 public:
  explicit PropertyList(QWidget* parent = nullptr);
  ~PropertyList() override;

  // A new PropCategorySet over the current categories.
  ComPtr<PropCategorySet> categories();

  // Connects an observer to the current categories (ClearAll drops that connection); `object`
  // is what `observer` reads back. A null observer disconnects.
  void setObserver(std::shared_ptr<PropertyListObserver> observer, ComPtr<Dispatch> object = {});
  // Only what `observer` reads back, the connection left as it is (an object that could not be
  // connected still reads back as the observer).
  void setObserverObject(ComPtr<Dispatch> object) { observerObject_ = std::move(object); }
  const ComPtr<Dispatch>& observerObject() const noexcept { return observerObject_; }

  // Nested wait cursor: shown from the first true to the matching false (the count may go below
  // zero; it then takes as many trues to show again).
  void setWaitingCursor(bool on);
  bool waitingCursor() const noexcept { return waitCursorShown_; }

  // Lists the rows again now (all visible categories expanded); the current row index is kept,
  // clamped to the rows, and its editor reloaded.
  void refreshNow();
  // The same once the event loop runs; each call refreshes once.
  void refreshLater();
  // Drops every category and item (older wrappers then report that they are stale), the rows
  // and the observer connection.
  void clearAll();

  // What pages and tests read of the rows.
  int rowCount() const noexcept { return static_cast<int>(rows_.size()); }
  PropertyItem* rowAt(int index) const;
  int currentRow() const noexcept { return current_; }
  int rowHeight() const;
  QRect rowRect(int index) const;  // in the viewport's coordinates
  InPlaceEditor* currentEditor() const noexcept { return currentEditor_; }
  TextEditor* textEditor() const noexcept { return textEditor_; }
  TextEditor* secretEditor() const noexcept { return secretEditor_; }
  DateTimeEditor* dateTimeEditor() const noexcept { return dateEditor_; }
  ChoiceEditor* choiceEditor() const noexcept { return choiceEditor_; }
  ButtonEditor* pathEditor() const noexcept { return pathEditor_; }
  ButtonEditor* popupEditor() const noexcept { return popupEditor_; }

  // Makes a row current (as a click or the keyboard does) and opens its editor.
  void selectRow(int index);
  // Expands a collapsed or collapses an expanded category row (an open editor is committed
  // first); nothing for an item row or a category without enabled items.
  void toggleRow(int index);
  // Commits the current editor's value into its row and tells the observer.
  void commitCurrent();

  // Used by the wrappers.
  const std::shared_ptr<PropertyItemManager>& manager() const noexcept { return manager_; }
  void expandCategory(PropertyItemCategory& category);
  // After a wrapper wrote a row's value: the row's open editor shows it (what the user typed
  // there gives way to it) and the row is painted again.
  void showValue(PropertyItem& item);
  // After a wrapper's UndoChange: shows the restored value as showValue does and, for a choice,
  // tells the observer about that item.
  void itemUndone(PropertyItem& item);


 protected:
  bool event(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  int rowAtY(int y) const;
  int indexOf(const PropertyItem* row) const;
  void setRows(PropertyRows rows, const PropertyItem* keepCurrent);
  void updateScrollBars();
  void ensureVisible(int index);
  static void removeItemRows(PropertyRows& rows, int categoryRow);
  void connectEditor(InPlaceEditor* editor);
  void placeEditor(bool load);
  // The editor of each kind of row over its value cell; load fills it with the row's value.
  void placeTextEditor(PropertyItemString& text, const QRect& cell, bool load);
  void placePathEditor(PropertyItemPath& path, const QRect& cell, bool load);
  void placePopupEditor(PropertyItemEditPopup& popup, const QRect& cell, bool load);
  void placeChoiceEditor(PropertyItemList& choice, const QRect& cell, bool load);
  void hideEditor();
  void showEditor(InPlaceEditor* editor, const QRect& cell);
  void onItemChanged(PropertyItem& row, int index);
  int dropdownRequest();
  void flipCheckbox(int index);
  // The button editor of the current row when its button lies under at (viewport coordinates).
  ButtonEditor* cellButtonAt(const QPoint& at) const;
  bool searchByLetter(QChar letter);
  template <class F>
  void guarded(F&& f);

  std::shared_ptr<PropertyItemManager> manager_;
  ComPtr<Dispatch> observerObject_;
  std::shared_ptr<PropertyListObserver> observer_;
  PropertyRows rows_;
  int current_ = -1;
  InPlaceEditor* currentEditor_ = nullptr;
  PropertyItem* editorRow_ = nullptr;  // the row the current editor was placed for
  bool quiet_ = false;                 // editors losing the focus commit nothing meanwhile
  bool committing_ = false;
  int waitNesting_ = 0;
  bool waitCursorShown_ = false;
  TextEditor* textEditor_ = nullptr;
  TextEditor* secretEditor_ = nullptr;
  DateTimeEditor* dateEditor_ = nullptr;
  ChoiceEditor* choiceEditor_ = nullptr;
  ButtonEditor* pathEditor_ = nullptr;
  ButtonEditor* popupEditor_ = nullptr;
  // The press that selected a row fell on the button its cell paints; the release over the
  // button, which appeared under the cursor only then, presses it.
  ButtonEditor* pressedCellButton_ = nullptr;
};

}  // namespace orvane
