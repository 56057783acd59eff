/*
 * Implements the property grid: a scroll area that paints a flat list of row pointers built by the
 * item manager, and lays one reused in-place editor per kind over the current row's value cell.
 * Keys and clicks go through selectRow, toggleRow and flipCheckbox. Editors signal commitCurrent,
 * which writes the row and calls onItemChanged; the observer's true answer rebuilds the rows below
 * the changed row. quiet_ stops hidden editors from committing during rebuilds, and editorRow_
 * binds the editor to the row it was placed for. Observer and action calls run inside guarded,
 * which turns any exception into an error box.
 */
#include "controls/gui/property_list.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>

#include "controls/gui/property_editors.h"
#include "controls/gui/property_row_painter.h"
#include "platform/oleaut/com_error.h"
#include "platform/oleaut/conversion.h"
#include "platform/ui/plain_text.h"
#include "platform/ui/user_dialogs.h"

namespace orvane {
namespace {

// Converts the model's wide strings for Qt; every value shown in an editor passes through here.
QString qs(const std::wstring& text) { return QString::fromStdWString(text); }

// A choice's texts as its editor lists them, each on one line: the editor answers with the
// index chosen, never with the text it showed.
QStringList choiceTexts(const PropertyItemList& choice) {
  QStringList texts;
  for (const std::wstring& text : choice.choices()) texts << plainOneLine(text);
  return texts;
}

// The row's filter text ("Access Files (*.mdb)|*.mdb|All Files (*.*)|*.*||") as a Qt filter list.
QString qtFilters(const PropertyItemPath& row) {
  QStringList filters;
  for (const auto& [description, pattern] : row.filterPairs()) {
    // Several patterns in one pair, such as "*.mdb;*.accdb", become "*.mdb *.accdb", because Qt's
    // filter syntax separates patterns within one filter by spaces.
    QString patterns = qs(pattern).replace(QLatin1Char(';'), QLatin1Char(' '));
    // "*.*" means any file, also one without an extension.
    patterns.replace(QStringLiteral("*.*"), QStringLiteral("*"));
    // Example: the pair ("All Files", "*.*") becomes "All Files (*)".
    filters << qs(description) + QStringLiteral(" (") + patterns + QLatin1Char(')');
  }
  // Qt's file dialogs separate whole filters with ";;".
  return filters.join(QStringLiteral(";;"));
}

// Caption of every error box that guarded raises.
constexpr const wchar_t* kErrorCaption = L"Operation failed";

}  // namespace

PropertyList::PropertyList(QWidget* parent)
    : QAbstractScrollArea(parent), manager_(std::make_shared<PropertyItemManager>()) {
  // The grid itself must take focus by tab and click to receive the navigation keys that
  // keyPressEvent handles.
  setFocusPolicy(Qt::StrongFocus);
  setAccessibleName(QStringLiteral("Property list"));
  // Rows always span the viewport width, which rowRect takes as each row's width.
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  viewport()->setBackgroundRole(QPalette::Base);
}

PropertyList::~PropertyList() {
  // Set first so that no editor losing focus while the widgets are torn down can start a commit.
  quiet_ = true;
  // Editors die with the viewport after this object's own part is gone: they must not reach it.
  for (QObject* editor : {static_cast<QObject*>(textEditor_), static_cast<QObject*>(secretEditor_),
                          static_cast<QObject*>(dateEditor_), static_cast<QObject*>(choiceEditor_),
                          static_cast<QObject*>(pathEditor_), static_cast<QObject*>(popupEditor_)}) {
    if (editor) editor->disconnect(this);
  }
  // The override cursor is application-wide, so a wait cursor still shown here would otherwise
  // outlive the grid.
  if (waitCursorShown_) QApplication::restoreOverrideCursor();
}

ComPtr<PropCategorySet> PropertyList::categories() {
  // Each call makes a new set that shares this list's current manager and points back at the list.
  return makeCom<PropCategorySet>(manager_, this);
}

void PropertyList::setObserver(std::shared_ptr<PropertyListObserver> observer, ComPtr<Dispatch> object) {
  observer_ = std::move(observer);
  observerObject_ = std::move(object);
  // onItemChanged and dropdownRequest read the observer from the manager, so clearAll, which
  // replaces the manager, drops the connection even though observer_ still holds it.
  manager_->setObserver(observer_);
}

void PropertyList::setWaitingCursor(bool on) {
  // Example: true, true, false leaves nesting at 1 and the cursor shown; a second false reaches 0
  // and restores it. A false first gives -1, so one true only returns to 0 and a second true shows
  // the cursor.
  waitNesting_ += on ? 1 : -1;
  if (on && waitNesting_ == 1 && !waitCursorShown_) {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    waitCursorShown_ = true;
  } else if (!on && waitNesting_ == 0 && waitCursorShown_) {
    QApplication::restoreOverrideCursor();
    waitCursorShown_ = false;
  }
}

// ---- rows ----

PropertyItem* PropertyList::rowAt(int index) const {
  // Out-of-range indexes, including -1 when nothing is current, give null, so callers may pass
  // current_ unchecked.
  if (index < 0 || index >= rowCount()) return nullptr;
  return rows_[static_cast<std::size_t>(index)];
}

int PropertyList::indexOf(const PropertyItem* row) const {
  // Linear search by pointer identity; -1 when the item is not listed.
  for (int i = 0; i < rowCount(); ++i) {
    if (rows_[static_cast<std::size_t>(i)] == row) return i;
  }
  return -1;
}

// Font height plus 4 px of padding, never under 18 px: a font height of 13 gives 18, one of 16
// gives 20.
int PropertyList::rowHeight() const { return std::max(fontMetrics().height() + 4, 18); }

QRect PropertyList::rowRect(int index) const {
  // Rows stack from 0 in content coordinates and shift up by the scroll value: with height 20 and
  // scroll 30, index 2 has its top at 10.
  return QRect(0, index * rowHeight() - verticalScrollBar()->value(), viewport()->width(), rowHeight());
}

int PropertyList::rowAtY(int y) const {
  // Example: y 5 with scroll 30 and height 20 gives index 1. Negative y is refused separately,
  // because integer division truncates toward zero and y -5 at scroll 0 would give 0.
  const int index = (y + verticalScrollBar()->value()) / rowHeight();
  return y >= 0 && index < rowCount() ? index : -1;
}

void PropertyList::setRows(PropertyRows rows, const PropertyItem* keepCurrent) {
  rows_ = std::move(rows);
  if (keepCurrent) {
    const int moved = indexOf(keepCurrent);
    // When the kept item is no longer listed, current_ stays at its old index number.
    if (moved >= 0) current_ = moved;
  }
  // A current row that fell off the end is clamped, never left pointing past the rows.
  if (current_ >= rowCount()) current_ = rowCount() - 1;
  updateScrollBars();
  viewport()->update();
}

void PropertyList::updateScrollBars() {
  QScrollBar* bar = verticalScrollBar();
  bar->setSingleStep(rowHeight());
  bar->setPageStep(viewport()->height());
  // The range is the content height beyond the viewport: 10 rows of 20 px in a 150 px viewport
  // give 0 to 50.
  bar->setRange(0, std::max(0, rowCount() * rowHeight() - viewport()->height()));
}

void PropertyList::ensureVisible(int index) {
  if (index < 0) return;
  QScrollBar* bar = verticalScrollBar();
  // Scrolls as little as possible: a row above the view is aligned to the top, a row below it to
  // the bottom.
  const int top = index * rowHeight();
  if (top < bar->value()) {
    bar->setValue(top);
  } else if (top + rowHeight() > bar->value() + viewport()->height()) {
    bar->setValue(top + rowHeight() - viewport()->height());
  }
}

void PropertyList::refreshNow() {
  // Hiding the editor quietly discards anything typed into it; nothing is committed.
  quiet_ = true;
  hideEditor();
  // The current row is kept by index, not by item, and is clamped by setRows.
  setRows(manager_->fillRows(), nullptr);
  quiet_ = false;
  // The editor reopens and reloads only after quiet_ is cleared, so it can commit again.
  if (current_ >= 0) placeEditor(true);
}

void PropertyList::refreshLater() {
  // Queued, so the refresh runs after the current event has been handled; each call posts its own
  // invocation.
  QMetaObject::invokeMethod(this, &PropertyList::refreshNow, Qt::QueuedConnection);
}

void PropertyList::clearAll() {
  quiet_ = true;
  hideEditor();
  rows_.clear();
  // The fresh manager has no observer, so wrappers and the observer of the old manager no longer
  // reach this list's rows.
  manager_ = std::make_shared<PropertyItemManager>();
  quiet_ = false;
  // Lists the rows of the empty manager; with no rows, current_ is clamped to -1.
  refreshNow();
}

void PropertyList::removeItemRows(PropertyRows& rows, int categoryRow) {
  // The category's own item rows, whatever was enabled or disabled since they were listed.
  const PropertyItem* category = rows[static_cast<std::size_t>(categoryRow)];
  auto first = rows.begin() + categoryRow + 1;
  auto last = first;
  while (last != rows.end() && !(*last)->isCategory() && (*last)->parent() == category) ++last;
  rows.erase(first, last);
}

void PropertyList::toggleRow(int index) {
  PropertyItem* row = rowAt(index);
  if (!row || !row->isCategory()) return;
  if (currentEditor_) {
    // The typed value is committed before the rows change, so it is not lost. The hide that
    // follows is quiet so that the editor's focus loss does not commit a second time.
    commitCurrent();
    quiet_ = true;
    hideEditor();
    quiet_ = false;
  }
  row = rowAt(index);  // the observer may have rebuilt the rows
  if (!row || !row->isCategory()) return;
  // From here the row is a category, checked again against the possibly rebuilt rows.
  auto& category = static_cast<PropertyItemCategory&>(*row);
  const std::vector<PropertyItem*> items = PropertyItemManager::enabledItems(category);
  // A category with no enabled items is never toggled and keeps its expanded flag.
  if (items.empty()) return;
  const PropertyItem* current = rowAt(current_);
  // Works on a copy and installs it through setRows, which keeps the current item where it still
  // appears.
  PropertyRows rows = rows_;
  removeItemRows(rows, index);
  // Read before the flag flips: a collapsed category gets its enabled items inserted right after
  // it.
  if (!category.expanded()) {
    rows.insert(rows.begin() + index + 1, items.begin(), items.end());
  }
  category.setExpanded(!category.expanded());
  setRows(std::move(rows), current);
  // When the current item was hidden by collapsing, the category row becomes current.
  if (current && indexOf(current) < 0) current_ = index;
  // The current row keeps a working editor, wherever the toggle moved it.
  if (current_ >= 0) placeEditor(true);
}

void PropertyList::expandCategory(PropertyItemCategory& category) {
  // The flag is set even when the category is not listed, so a later refresh shows it expanded.
  category.setExpanded(true);
  const int index = indexOf(&category);
  if (index < 0) return;  // not listed: its items show with it at the next refresh
  const PropertyItem* current = rowAt(current_);
  PropertyRows rows = rows_;
  // The old item rows are removed and then the enabled ones inserted, so an already expanded
  // category is not listed twice and shows its items as enabled now.
  removeItemRows(rows, index);
  const std::vector<PropertyItem*> items = PropertyItemManager::enabledItems(category);
  rows.insert(rows.begin() + index + 1, items.begin(), items.end());
  setRows(std::move(rows), current);
  // The editor is reopened only when the current index now holds a different item than the one it
  // was placed for.
  if (current_ >= 0 && rowAt(current_) != editorRow_) placeEditor(true);
}

// ---- editors ----

void PropertyList::hideEditor() {
  if (currentEditor_) {
    // Focus is checked before hiding, because hiding the focused editor would move focus
    // elsewhere; handing it back to the grid keeps the keyboard working.
    const bool hadFocus = currentEditor_->isAncestorOf(QApplication::focusWidget());
    currentEditor_->hide();
    if (hadFocus) setFocus();
  }
  // Both pointers are cleared even when no editor was shown.
  currentEditor_ = nullptr;
  editorRow_ = nullptr;
}

void PropertyList::showEditor(InPlaceEditor* editor, const QRect& cell) {
  // Switching kinds hides the previous editor quietly and then restores the caller's quiet_ value,
  // which may already have been true.
  if (currentEditor_ && currentEditor_ != editor) {
    const bool wasQuiet = std::exchange(quiet_, true);
    hideEditor();
    quiet_ = wasQuiet;
  }
  editor->place(cell);
  currentEditor_ = editor;
}

void PropertyList::connectEditor(InPlaceEditor* editor) {
  // Every commit request is routed through commitCurrent's guards against quiet, re-entrant or
  // stale commits.
  connect(editor, &InPlaceEditor::commitRequested, this, &PropertyList::commitCurrent);
  connect(editor, &InPlaceEditor::focusReturnRequested, this, [this] { setFocus(); });
}

void PropertyList::placeEditor(bool load) {
  PropertyItem* row = rowAt(current_);
  if (!row) {
    hideEditor();
    return;
  }
  const QRect cell = propertyValueCell(rowRect(current_), viewport()->rect());
  // Read-only is checked only on text kinds.
  const bool readOnly = row->isTextKind() && static_cast<PropertyItemString*>(row)->readOnly();
  // Categories and check boxes have no editor (flipCheckbox ticks them in place), and read-only
  // text shows its value only. Any open editor is hidden quietly.
  if (row->isCategory() || row->kind() == PropertyKind::Bool || readOnly) {
    const bool wasQuiet = std::exchange(quiet_, true);
    hideEditor();
    quiet_ = wasQuiet;
    return;
  }
  // A failure while placing or loading an editor is reported in a box instead of propagating.
  guarded([&] {
    switch (row->kind()) {
      case PropertyKind::String:
      case PropertyKind::Secret:
        placeTextEditor(static_cast<PropertyItemString&>(*row), cell, load);
        break;
      case PropertyKind::Path:
        placePathEditor(static_cast<PropertyItemPath&>(*row), cell, load);
        break;
      case PropertyKind::PopupEdit:
        placePopupEditor(static_cast<PropertyItemEditPopup&>(*row), cell, load);
        break;
      case PropertyKind::Choice:
        placeChoiceEditor(static_cast<PropertyItemList&>(*row), cell, load);
        break;
      default:
        break;
    }
    // commitCurrent and showValue compare against this row to tell whether the editor still speaks
    // for it.
    editorRow_ = row;
  });
  viewport()->update();
}

void PropertyList::placeTextEditor(PropertyItemString& text, const QRect& cell, bool load) {
  // Date-time rows use the picker, placed 2 px taller on each side than the cell.
  if (text.dateTime()) {
    if (!dateEditor_) {
      dateEditor_ = new DateTimeEditor(viewport());
      connectEditor(dateEditor_);
    }
    showEditor(dateEditor_, cell.adjusted(0, -2, 0, 2));
    if (load) dateEditor_->load(text.value());
    return;
  }
  const bool masked = text.kind() == PropertyKind::Secret;
  // Secret and plain text rows use separate editors, each created on first use and reused. The
  // reference lets the new editor be stored in the right member.
  TextEditor*& editor = masked ? secretEditor_ : textEditor_;
  if (!editor) {
    editor = new TextEditor(viewport(), masked);
    editor->edit()->setAccessibleName(masked ? QStringLiteral("Secret value") : QStringLiteral("Value"));
    connectEditor(editor);
  }
  showEditor(editor, cell.adjusted(0, 1, 0, -1));
  if (load) editor->load(qs(text.value()));
  // Applied on every placement, even without load, because one editor serves rows with and without
  // the integer restriction.
  editor->setIntegerOnly(text.integerOnly());
}

void PropertyList::placePathEditor(PropertyItemPath& path, const QRect& cell, bool load) {
  if (!pathEditor_) {
    pathEditor_ = new ButtonEditor(viewport(), {});
    pathEditor_->edit()->setAccessibleName(QStringLiteral("Path"));
    pathEditor_->setTakesTypedText(true);
    connectEditor(pathEditor_);
  }
  // The handler holds only a weak reference: once the row is dropped, for example by clearAll,
  // pressing the button chooses nothing.
  std::weak_ptr<PropertyItem> weak = path.shared_from_this();
  // The handler is replaced on each placement, so it always serves the current path row. nullopt
  // leaves the field as it is.
  pathEditor_->setHandler([this, weak](const QString& fieldText) -> std::optional<QString> {
    const auto alive = weak.lock();
    if (!alive) return std::nullopt;
    // The chooser opens where the field points, typed or chosen before.
    const auto chosen = userDialogs().chooseOpenFile(
        this, L"", fieldText.toStdWString(), qtFilters(static_cast<const PropertyItemPath&>(*alive)).toStdWString());
    if (!chosen) return std::nullopt;
    return qs(*chosen);
  });
  showEditor(pathEditor_, cell);
  if (load) pathEditor_->load(qs(path.value()), QStringLiteral("..."));
}

void PropertyList::placePopupEditor(PropertyItemEditPopup& popup, const QRect& cell, bool load) {
  if (!popupEditor_) {
    popupEditor_ = new ButtonEditor(viewport(), {});
    connectEditor(popupEditor_);
  }
  // A row without an action keeps its value: pressing the button does nothing.
  PopupAction action = popup.action();
  const std::int32_t id = popup.uniqueId();
  popupEditor_->setHandler([this, action, id](const QString& text) -> std::optional<QString> {
    if (!action) return std::nullopt;
    std::optional<QString> answer;
    guarded([&] {
      const Variant result = action(text.toStdWString(), id);
      // A null result leaves the field unchanged. A failing action shows a box and also leaves the
      // field unchanged.
      if (!result.deref().isNull()) answer = qs(toText(result));
    });
    return answer;
  });
  popupEditor_->setButtonText(qs(popup.buttonText()));
  showEditor(popupEditor_, cell);
  if (load) popupEditor_->setFieldText(qs(popup.value()));
}

void PropertyList::placeChoiceEditor(PropertyItemList& choice, const QRect& cell, bool load) {
  if (!choiceEditor_) {
    choiceEditor_ = new ChoiceEditor(viewport(), [this] { return dropdownRequest(); });
    choiceEditor_->edit()->setAccessibleName(QStringLiteral("Choice"));
    connectEditor(choiceEditor_);
  }
  // The choice texts are reloaded only on load; the selection is set on every placement.
  if (load) {
    choiceEditor_->setChoices(choiceTexts(choice));
  }
  showEditor(choiceEditor_, cell);
  choiceEditor_->select(choice.selectedIndex(), false);
}

void PropertyList::selectRow(int index) {
  // Selecting the current row again does nothing, so clicking it keeps the text typed into its
  // editor.
  if (index < 0 || index >= rowCount() || index == current_) return;
  current_ = index;
  ensureVisible(index);
  placeEditor(true);
  viewport()->update();
}

void PropertyList::commitCurrent() {
  // A box the observer opens takes the focus from the editor, which would commit once more.
  if (quiet_ || committing_ || !currentEditor_ || current_ < 0) return;
  PropertyItem* row = rowAt(current_);
  // The editor speaks for the row it was opened on; after a rebuild that may not be this index.
  if (!row || row != editorRow_) return;
  // committing_ stays set while this commit runs, so a nested commit returns at the check above.
  FlagScope committing(committing_);
  guarded([&] {
    switch (row->kind()) {
      case PropertyKind::String:
      case PropertyKind::Secret: {
        auto& text = static_cast<PropertyItemString&>(*row);
        // Each kind except Choice records its value before the new one is set.
        text.rememberBeforeEdit();
        if (currentEditor_ == dateEditor_) {
          text.setValue(dateEditor_->text());
        } else {
          text.setValue(static_cast<TextEditor*>(currentEditor_)->text().toStdWString());
        }
        break;
      }
      case PropertyKind::Path: {
        auto& path = static_cast<PropertyItemPath&>(*row);
        path.rememberBeforeEdit();
        path.setValue(pathEditor_->value().toStdWString());
        break;
      }
      case PropertyKind::PopupEdit: {
        auto& popup = static_cast<PropertyItemString&>(*row);
        popup.rememberBeforeEdit();
        popup.setValue(popupEditor_->value().toStdWString());
        break;
      }
      case PropertyKind::Choice: {
        auto& choice = static_cast<PropertyItemList&>(*row);
        // While an undo restores a choice, the editor's selection change is not taken back. return
        // leaves the lambda and skips onItemChanged.
        if (choice.undoing()) return;
        choice.takeFromEditor(choiceEditor_->currentIndex());
        break;
      }
      default:
        return;
    }
    // Reached only when a value was taken; the default case returns before it.
    onItemChanged(*row, current_);
  });
  viewport()->update();
}

void PropertyList::onItemChanged(PropertyItem& row, int index) {
  // The observer may clear the list; the rows stay alive until this call is done with them.
  const std::shared_ptr<PropertyItemManager> keep = manager_;
  PropertyListObserver* observer = keep->observer();
  if (!observer) return;
  ComPtr<Dispatch> wrapper = wrapRow(row, this);
  if (!wrapper) return;
  const bool rebuild = toBool(observer->onDataChanged(wrapper));
  // Rows are rebuilt only on a true answer, and only while the manager is unchanged and the
  // changed row still sits at its index.
  if (!rebuild || manager_ != keep || index < 0 || rowAt(index) != &row) return;
  const PropertyItem* current = rowAt(current_);
  PropertyRows rows = rows_;
  manager_->rebuildRowsBelow(rows, index);
  setRows(std::move(rows), nullptr);
  // If the rebuild put a different item at the current index, the editor reloads. Otherwise it is
  // only repositioned, keeping what the user typed.
  if (current_ >= 0 && rowAt(current_) != current) {
    placeEditor(true);
  } else if (current_ >= 0) {
    placeEditor(false);
  }
}

// The choice editor calls this when its list is requested. It returns the index to select, or -1
// when the current row is not the editor's choice row.
int PropertyList::dropdownRequest() {
  PropertyItem* row = rowAt(current_);
  if (!row || row != editorRow_ || row->kind() != PropertyKind::Choice) return -1;
  auto& choice = static_cast<PropertyItemList&>(*row);
  const std::shared_ptr<PropertyItemManager> keep = manager_;
  guarded([&] {
    PropertyListObserver* observer = keep->observer();
    if (!observer) return;
    const Variant answer = observer->onDropdownRequest(wrapRow(choice, this));
    // Only an array answer replaces the choices; any other answer keeps them.
    if (answer.deref().isArray()) choice.setChoicesFromArray(answer);
  });
  // The editor's texts are refreshed even when there is no observer or the observer failed.
  choiceEditor_->setChoices(choiceTexts(choice));
  return choice.selectedIndex();
}

void PropertyList::showValue(PropertyItem& item) {
  viewport()->update();
  // The row is always repainted, but an open editor is updated only when it belongs to this item.
  if (editorRow_ != &item || !currentEditor_) return;
  switch (item.kind()) {
    case PropertyKind::String:
    case PropertyKind::Secret: {
      const auto& text = static_cast<PropertyItemString&>(item);
      if (currentEditor_ == dateEditor_) {
        // A text that is no date leaves the picker as it was; the cell shows the text.
        try {
          dateEditor_->load(text.value());
        } catch (const ComError&) {
        }
      } else if (auto* editor = dynamic_cast<TextEditor*>(currentEditor_)) {
        editor->load(qs(text.value()));
      }
      break;
    }
    case PropertyKind::Path:
    case PropertyKind::PopupEdit:
      // The cast makes sure the open editor really is a button editor before its field is set.
      if (auto* editor = dynamic_cast<ButtonEditor*>(currentEditor_))
        editor->setFieldText(qs(static_cast<PropertyItemString&>(item).value()));
      break;
    case PropertyKind::Choice:
      if (currentEditor_ == choiceEditor_)
        choiceEditor_->select(static_cast<PropertyItemList&>(item).selectedIndex(), false);
      break;
    default:
      break;
  }
}

void PropertyList::itemUndone(PropertyItem& item) {
  if (item.kind() != PropertyKind::Choice) {
    showValue(item);
    return;
  }
  auto& choice = static_cast<PropertyItemList&>(item);
  // While undoing, commitCurrent's Choice case returns early, so moving the editor's selection in
  // showValue commits nothing.
  choice.whileUndoing([&] {
    showValue(item);
    // The observer hears of the undone item itself, whichever row is current now.
    guarded([&] { onItemChanged(item, indexOf(&item)); });
  });
  viewport()->update();
}

void PropertyList::flipCheckbox(int index) {
  PropertyItem* row = rowAt(index);
  if (!row) return;
  if (row->isCategory()) {
    auto& category = static_cast<PropertyItemCategory&>(*row);
    // Category check boxes count only when shown; read-only boxes below are ignored.
    if (!category.showCheckbox()) return;
    category.rememberBeforeEdit();
    category.setChecked(!category.checked());
  } else if (row->kind() == PropertyKind::Bool) {
    auto& box = static_cast<PropertyCheckbox&>(*row);
    if (box.readOnly()) return;
    box.rememberBeforeEdit();
    box.setValue(!box.value());
  } else {
    return;
  }
  // Only the flipped row is repainted; a rebuild requested by the observer repaints everything.
  viewport()->update(rowRect(index));
  guarded([&] { onItemChanged(*row, index); });
}

// ---- errors ----

template <class F>
void PropertyList::guarded(F&& f) {
  try {
    // Nothing may escape into Qt's event loop; any exception is reported through reportError.
    f();
  } catch (...) {
    // Nothing may escape into Qt's event loop; the user learns what failed.
    reportError(this, kErrorCaption, std::current_exception());
  }
}

// ---- events ----

bool PropertyList::event(QEvent* event) {
  if (event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    // Tab on an item with an editor goes into the editor, not to the next widget.
    if (key->key() == Qt::Key_Tab && !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
      PropertyItem* row = rowAt(current_);
      if (row && !row->isCategory() && currentEditor_) {
        currentEditor_->focusField()->setFocus(Qt::TabFocusReason);
        return true;
      }
    }
  }
  return QAbstractScrollArea::event(event);
}

void PropertyList::keyPressEvent(QKeyEvent* event) {
  PropertyItem* row = rowAt(current_);
  const int key = event->key();
  // On a category, Enter toggles it, while + and Right only expand and - and Left only collapse.
  if (row && row->isCategory()) {
    auto& category = static_cast<PropertyItemCategory&>(*row);
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      toggleRow(current_);
      return;
    }
    if (key == Qt::Key_Plus || key == Qt::Key_Right) {
      if (!category.expanded()) toggleRow(current_);
      return;
    }
    if (key == Qt::Key_Minus || key == Qt::Key_Left) {
      if (category.expanded()) toggleRow(current_);
      return;
    }
  } else if (row) {
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      if (currentEditor_) currentEditor_->focusField()->setFocus(Qt::OtherFocusReason);
      return;
    }
  }
  // Space is handled for categories and items alike; flipCheckbox ignores rows without a check
  // box.
  if (key == Qt::Key_Space && row) {
    flipCheckbox(current_);
    return;
  }
  // Whole rows that fit in the view, at least 1: a 100 px viewport with 20 px rows gives 5.
  const int pageRows = std::max(1, viewport()->height() / rowHeight());
  const int last = rowCount() - 1;
  std::optional<int> target;
  switch (key) {
    case Qt::Key_Up: target = current_ - 1; break;
    case Qt::Key_Down: target = current_ + 1; break;
    case Qt::Key_PageUp: target = current_ - pageRows; break;
    // With no current row (-1), Page Down counts from row 0.
    case Qt::Key_PageDown: target = std::max(0, current_) + pageRows; break;
    case Qt::Key_Home: target = 0; break;
    case Qt::Key_End: target = last; break;
    default: break;
  }
  if (target) {
    // Targets are clamped to the rows: Up from -1 reaches row 0. With no rows, the key is consumed
    // and does nothing.
    if (last >= 0) selectRow(std::clamp(*target, 0, last));
    return;
  }
  const QString text = event->text();
  if (text.size() == 1 && text[0].isLetter()) {
    searchByLetter(text[0]);
    return;
  }
  QAbstractScrollArea::keyPressEvent(event);
}

bool PropertyList::searchByLetter(QChar letter) {
  if (rowCount() == 0) return false;
  const QChar wanted = letter.toLower();
  auto matches = [&](int i) {
    const std::wstring& name = rows_[static_cast<std::size_t>(i)]->name();
    return !name.empty() && QChar(static_cast<char16_t>(name[0])).toLower() == wanted;
  };
  // The search starts after the current row and wraps to the top. The current row is checked last,
  // so pressing the same letter again cycles through the matches.
  const int start = current_ >= rowCount() - 1 ? 0 : current_ + 1;
  for (int i = start; i < rowCount(); ++i) {
    if (matches(i)) {
      selectRow(i);
      return true;
    }
  }
  // With no current row the first loop has already covered every row, and this loop runs zero
  // times.
  for (int i = 0; i <= std::min(current_, rowCount() - 1); ++i) {
    if (matches(i)) {
      selectRow(i);
      return true;
    }
  }
  return false;
}

void PropertyList::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  const QPoint at = event->position().toPoint();
  // Clicks act on the row under the cursor; below the last row they do nothing.
  const int index = rowAtY(at.y());
  // A press that hits no cell button clears any earlier one.
  pressedCellButton_ = nullptr;
  if (index < 0) return;
  selectRow(index);
  // A click in the left margin toggles the category; a click in the value column flips a check
  // box.
  if (at.x() <= kPropertyMargin) {
    toggleRow(index);
  } else if (at.x() > propertyValueColumnLeft(viewport()->rect())) {
    flipCheckbox(index);
    // The editor opened by selectRow may now show a button under the cursor; the release presses
    // it.
    pressedCellButton_ = cellButtonAt(at);
  }
}

void PropertyList::mouseReleaseEvent(QMouseEvent* event) {
  event->accept();
  // Cleared in every case. The button is pressed only when the release falls on the same button.
  ButtonEditor* pressed = std::exchange(pressedCellButton_, nullptr);
  if (event->button() == Qt::LeftButton && pressed && pressed == cellButtonAt(event->position().toPoint()))
    pressed->press();
}

ButtonEditor* PropertyList::cellButtonAt(const QPoint& at) const {
  // Only the path and popup editors have a button.
  ButtonEditor* const editor = currentEditor_ == pathEditor_    ? pathEditor_
                               : currentEditor_ == popupEditor_ ? popupEditor_
                                                                : nullptr;
  if (!editor) return nullptr;
  const QPushButton* button = editor->button();
  if (!editor->isVisible() || !button->isVisible() || !button->isEnabled()) return nullptr;
  // The viewport point is mapped into the button's own coordinates before testing.
  return button->rect().contains(button->mapFrom(viewport(), at)) ? editor : nullptr;
}

void PropertyList::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  const QPoint at = event->position().toPoint();
  const int index = rowAtY(at.y());
  if (index < 0) return;
  // The first click of a double click on the expand box has toggled already.
  if (at.x() > kPropertyMargin && at.x() <= propertyValueColumnLeft(viewport()->rect())) {
    toggleRow(index);
  } else if (at.x() > propertyValueColumnLeft(viewport()->rect())) {
    flipCheckbox(index);
  }
}

void PropertyList::paintEvent(QPaintEvent* event) {
  QPainter painter(viewport());
  painter.fillRect(event->rect(), palette().color(QPalette::Base));
  const QRect client = viewport()->rect();
  {
    // The margin line runs to the bottom, below the last row too.
    painter.save();
    painter.setPen(propertyGridColour(palette()));
    painter.drawLine(client.left() + kPropertyMargin, client.top(), client.left() + kPropertyMargin,
                     client.bottom());
    painter.restore();
  }
  // Painting starts at the first row the scroll value reaches and stops once a row's top lies
  // below the viewport.
  const int first = std::max(0, verticalScrollBar()->value() / rowHeight());
  for (int i = first; i < rowCount(); ++i) {
    const QRect rect = rowRect(i);
    if (rect.top() > client.bottom()) break;
    RowPaint paint;
    paint.row = rows_[static_cast<std::size_t>(i)];
    paint.rect = rect;
    paint.client = client;
    paint.selected = i == current_;
    // Marks the value cell that an open editor covers, so the painter can treat it apart from the
    // other cells.
    paint.valueCovered = paint.selected && currentEditor_ && editorRow_ == paint.row;
    paintPropertyRow(painter, *this, paint);
  }
}

void PropertyList::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  updateScrollBars();
  // Repositioned without reloading, so what the user typed stays.
  if (currentEditor_) placeEditor(false);
}

void PropertyList::scrollContentsBy(int, int) {
  viewport()->update();
  // The editor follows its row as the view scrolls, without reloading.
  if (currentEditor_) placeEditor(false);
}

void PropertyList::changeEvent(QEvent* event) {
  QAbstractScrollArea::changeEvent(event);
  if (event->type() == QEvent::FontChange) {
    updateScrollBars();
    // A font change alters rowHeight, so the scroll range and the editor's cell are recomputed.
    if (currentEditor_) placeEditor(false);
  }
}

}  // namespace orvane
