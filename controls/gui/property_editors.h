// The in-place editors a property grid opens over the value cell of its current row: a text edit
// (masked for secrets, digits only for integer rows), a date-time picker with a "no date" box, a
// drop-down choice editor, and an edit field with a button (path browsing, popup action).
//
// Editors never write rows: they ask the grid to commit (commitRequested), and the grid reads
// their value back. Tab, Enter and Escape in a text field hand the focus back to the grid, which
// makes the field lose the focus and commit (Escape keeps the typed text, as the grid's users
// expect from this control); the choice and popup editors commit only through their list or
// button, a path editor also with its typed text.
//
// GUI-thread only.
#pragma once

#include <QDateTimeEdit>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QWidget>

#include <functional>
#include <optional>

class QCheckBox;

namespace orvane {

class InPlaceEditor : public QWidget {
  Q_OBJECT
 public:
  explicit InPlaceEditor(QWidget* parent);
  // Places the editor over `cell` (in the parent's coordinates) and shows it.
  virtual void place(const QRect& cell);
  // The field that takes the focus when the grid hands it over.
  virtual QWidget* focusField() = 0;

 signals:
  void commitRequested();
  // Tab, Enter or Escape: the grid should take the focus back.
  void focusReturnRequested();

 protected:
  // Routes Tab/Enter/Escape of `field` to focusReturnRequested; returns true when consumed.
  bool handleReturnKeys(QKeyEvent* event);
};

// Text and secret rows.
class TextEditor : public InPlaceEditor {
  Q_OBJECT
 public:
  TextEditor(QWidget* parent, bool masked);
  void load(const QString& text);
  void setIntegerOnly(bool on);
  QString text() const { return edit_->text(); }
  QLineEdit* edit() const { return edit_; }
  QWidget* focusField() override { return edit_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void resizeEvent(QResizeEvent*) override;

 private:
  QLineEdit* edit_;
};

// Text rows edited as a date and time; an empty value is "no date" (the box unticked).
class DateTimeEditor : public InPlaceEditor {
  Q_OBJECT
 public:
  explicit DateTimeEditor(QWidget* parent);
  // Empty text: no date. Other text is read as an automation date in the user locale; text
  // that is not a date throws the conversion's ComError.
  void load(const std::wstring& text);
  // "" without a date, else the date as the picker shows it (the user locale's short date, a
  // space and its time format).
  std::wstring text() const;
  QWidget* focusField() override { return edit_; }
  QDateTimeEdit* picker() const { return edit_; }
  QCheckBox* dateBox() const { return hasDate_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void resizeEvent(QResizeEvent*) override;

 private:
  QCheckBox* hasDate_;
  QDateTimeEdit* edit_;
  bool loading_ = false;
};

// Choice rows: a read-only field, an arrow strip and a pop-up list.
class ChoiceEditor : public InPlaceEditor {
  Q_OBJECT
 public:
  // `dropdown` is asked just before the list opens: it may refill the list (setChoices) and
  // answers the index to select.
  ChoiceEditor(QWidget* parent, std::function<int()> dropdown);
  void setChoices(const QStringList& choices);
  // Selects an index (ignored at or beyond the count): the field shows its text; with `notify`
  // the editor asks for a commit.
  void select(int index, bool notify);
  int currentIndex() const { return current_; }
  bool listShown() const { return list_->isVisible(); }
  QListWidget* list() const { return list_; }
  QLineEdit* edit() const { return edit_; }
  // Up (-1) or Down (+1) in the field: moves the selection and commits.
  void step(int delta);
  void openOrCloseList();
  // The list's choice taken (Enter or a click): closes it and commits when it differs from the
  // index selected when the list opened.
  void takeListChoice();
  void closeList();
  QWidget* focusField() override { return edit_; }
  // Height of one list row; the list shows at most 8 and at least 1.
  int listRowHeight() const;
  void place(const QRect& cell) override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void paintEvent(QPaintEvent*) override;
  void resizeEvent(QResizeEvent*) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  QRect stripRect() const;
  void fitList();
  std::function<int()> dropdown_;
  QLineEdit* edit_;
  QListWidget* list_;
  int current_ = -1;
  int indexAtOpening_ = -1;
};

// Path and popup-edit rows: an edit field and a button. The button sets the value the grid
// reads back (a browsed path, the action's answer). Text typed into a popup's field is handed to
// its action by Enter; text typed into a path's field (setTakesTypedText) is the value itself.
class ButtonEditor : public InPlaceEditor {
  Q_OBJECT
 public:
  // `pressed` runs when the button is pressed (or Enter is pressed in the field) with the
  // field's text; an answer becomes the value and the field's text and is committed.
  using Handler = std::function<std::optional<QString>(const QString& fieldText)>;
  ButtonEditor(QWidget* parent, Handler pressed);
  void load(const QString& value, const QString& buttonText);
  void setButtonText(const QString& text);
  void setHandler(Handler pressed) { pressed_ = std::move(pressed); }
  // On: text typed into the field becomes the value and is committed when the focus leaves the
  // editor, which Enter, Tab and Escape hand back to the grid, as in a text row; Enter on the
  // text as loaded runs the button instead, so browsing stays one key away. Off (the default): typing changes
  // nothing the grid reads, and Enter runs the button with the field's text.
  void setTakesTypedText(bool on) { takesTypedText_ = on; }
  // Sets the field (and the value) without a commit.
  void setFieldText(const QString& text);
  const QString& value() const { return value_; }
  QLineEdit* edit() const { return edit_; }
  QPushButton* button() const { return button_; }
  QWidget* focusField() override { return edit_; }
  void press();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void resizeEvent(QResizeEvent*) override;

 private:
  // Takes the field's text as the value when it was changed; true when it did.
  bool takeTypedText();

  Handler pressed_;
  QLineEdit* edit_;
  QPushButton* button_;
  QString value_;
  bool takesTypedText_ = false;
};

}  // namespace orvane
