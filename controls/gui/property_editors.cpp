/*
 * Implements the grid's in-place editors as child widgets whose event filters watch their own
 * inner fields. Each editor turns Tab, Enter and Escape into focusReturnRequested. It emits
 * commitRequested when the focus leaves the whole editor or when a picker, list or button produces
 * a value, and the grid then reads the value back. The date editor moves between automation date
 * text and a picker that holds civil time as UTC, using the user locale's pattern in both
 * directions. The choice editor drives a separate pop-up list and compares against the index held
 * when the list opened to decide whether to commit.
 */
#include "controls/gui/property_editors.h"

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QPainter>
#include <QRegularExpressionValidator>
#include <QStyle>
#include <QStyleOptionButton>

#include "controls/gui/property_items.h"
#include "platform/oleaut/conversion.h"
#include "platform/oleaut/ole_date.h"

namespace orvane {
namespace {

bool isReturnKey(int key) {
  // Backtab counts as well: each of these keys hands the focus back to the grid instead of acting
  // inside the field.
  return key == Qt::Key_Tab || key == Qt::Key_Backtab || key == Qt::Key_Return ||
         key == Qt::Key_Enter || key == Qt::Key_Escape;
}

// True when the focus has left `editor` (not just moved between its own parts).
bool focusLeft(const QWidget* editor) {
  const QWidget* now = QApplication::focusWidget();
  // A null focus widget counts as having left; a focus on any child of the editor does not.
  return !now || (now != editor && !editor->isAncestorOf(now));
}

// A date pattern of the locale settings (d, M, y, h, H, m, s, tt) as a Qt display format.
QString qtDisplayFormat(const std::wstring& pattern) {
  QString out;
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    const wchar_t c = pattern[i];
    // Only the AM/PM letters differ between the two syntaxes: "t" becomes "A" and "tt" becomes
    // "AP", so "h:mm tt" turns into "h:mm AP". Every other character, d, M, y, H, m and s
    // included, is copied unchanged.
    if (c == L't') {
      const bool twice = i + 1 < pattern.size() && pattern[i + 1] == L't';
      out += twice ? QStringLiteral("AP") : QStringLiteral("A");
      if (twice) ++i;
    } else {
      out += QChar(static_cast<char16_t>(c));
    }
  }
  return out;
}

// What the picker holds without a date, as a civil time: midnight, so that a day picked from
// the calendar (which keeps the time) is that day's midnight.
QDateTime noDate() { return QDateTime(QDate(2000, 1, 1), QTime(0, 0), Qt::UTC); }

std::wstring pickerPattern() {
  // load and text both build the pattern here, so what the picker shows and what is written back
  // follow the same pattern.
  const LocaleInfo& locale = localeInfo(LOCALE_USER_DEFAULT);
  return std::wstring(locale.shortDatePattern) + L" " + locale.timePattern;
}

}  // namespace

// ---- InPlaceEditor ----

InPlaceEditor::InPlaceEditor(QWidget* parent) : QWidget(parent) {
  // The filled background covers the row's painted value beneath the editor.
  setAutoFillBackground(true);
  hide();
}

void InPlaceEditor::place(const QRect& cell) {
  // The area left behind shows the row beneath again.
  if (isVisible() && parentWidget()) parentWidget()->update(geometry());
  setGeometry(cell);
  if (isHidden()) show();
}

bool InPlaceEditor::handleReturnKeys(QKeyEvent* event) {
  // Any other key returns false, so the calling filter passes it on. The handled keys are consumed
  // and never reach the field.
  if (!isReturnKey(event->key())) return false;
  emit focusReturnRequested();
  return true;
}

// ---- TextEditor ----

TextEditor::TextEditor(QWidget* parent, bool masked) : InPlaceEditor(parent), edit_(new QLineEdit(this)) {
  edit_->setFrame(false);
  if (masked) edit_->setEchoMode(QLineEdit::Password);
  // The editor filters the edit's events to catch the return keys and the edit's focus loss.
  edit_->installEventFilter(this);
  setFocusProxy(edit_);
}

void TextEditor::load(const QString& text) {
  edit_->setText(text);
  edit_->selectAll();
}

void TextEditor::setIntegerOnly(bool on) {
  // Any validator present counts as integer-only being on, so a repeated call with the same state
  // changes nothing.
  if (on == (edit_->validator() != nullptr)) return;
  if (on) {
    // Only digits are accepted, so a sign is refused, while an empty text stays valid. The edit
    // owns the validator.
    edit_->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edit_));
  } else {
    delete edit_->validator();
    edit_->setValidator(nullptr);
  }
}

bool TextEditor::eventFilter(QObject* watched, QEvent* event) {
  if (watched == edit_) {
    if (event->type() == QEvent::KeyPress && handleReturnKeys(static_cast<QKeyEvent*>(event))) {
      return true;
    }
    // Commits only when the focus leaves the whole editor while it is shown; a hidden editor
    // losing the focus asks for nothing.
    if (event->type() == QEvent::FocusOut && isVisible() && focusLeft(this)) emit commitRequested();
  }
  return InPlaceEditor::eventFilter(watched, event);
}

void TextEditor::resizeEvent(QResizeEvent*) { edit_->setGeometry(rect()); }

// ---- DateTimeEditor ----

DateTimeEditor::DateTimeEditor(QWidget* parent)
    : InPlaceEditor(parent), hasDate_(new QCheckBox(this)), edit_(new QDateTimeEdit(this)) {
  hasDate_->setAccessibleName(QStringLiteral("Has a date"));
  // The picker's own locale is fixed; its layout comes only from the display format set below.
  edit_->setLocale(QLocale::c());
  // The picker shows the stored civil time as it is: in the local zone a time that a change to
  // daylight saving skips (2:30 on a spring morning) would move an hour on. Its value starts as
  // local midnight, which the change of spec turns into the instant's UTC time (11 PM the day
  // before in Berlin): it is set anew as civil midnight.
  edit_->setTimeSpec(Qt::UTC);
  edit_->setDateTime(noDate());
  edit_->setDisplayFormat(qtDisplayFormat(pickerPattern()));
  edit_->setFrame(false);
  edit_->setCalendarPopup(true);
  for (QWidget* part : {static_cast<QWidget*>(hasDate_), static_cast<QWidget*>(edit_)}) {
    // Key presses and focus losses of both the box and the picker reach this editor's filter.
    part->installEventFilter(this);
  }
  setFocusProxy(edit_);
  // Every change the picker reports is committed at once.
  connect(edit_, &QDateTimeEdit::dateTimeChanged, this, [this] {
    // loading_ keeps the changes that load makes itself from asking for a commit.
    if (!loading_) emit commitRequested();
  });
  connect(hasDate_, &QCheckBox::toggled, this, [this](bool on) {
    // Unticking greys the picker out; text then reports no date, whatever the picker holds.
    edit_->setEnabled(on);
    if (!loading_) emit commitRequested();
  });
}

void DateTimeEditor::load(const std::wstring& text) {
  // The flag stays set for the whole load, even when the conversion below throws, so no signal
  // this load fires asks for a commit.
  FlagScope loading(loading_);
  // The format is applied again on each load, so new locale patterns show at the next edit.
  edit_->setDisplayFormat(qtDisplayFormat(pickerPattern()));
  if (text.empty()) {
    edit_->setDateTime(noDate());
    hasDate_->setChecked(false);
    // setChecked fires toggled only on a change of state, so a box that was already unticked still
    // needs the picker disabled here. The same holds for enabling it below.
    edit_->setEnabled(false);
    return;
  }
  // On failure nothing below runs: the picker keeps its earlier date and box state.
  const double date = changeType(Variant(text), VT_DATE).date();  // throws the conversion error
  SystemTime t;
  variantTimeToSystemTime(date, t);
  // The civil fields go in as UTC, matching the picker's spec, so no zone shift applies: 2:30
  // stays 2:30.
  edit_->setDateTime(QDateTime(QDate(t.year, t.month, t.day), QTime(t.hour, t.minute, t.second), Qt::UTC));
  hasDate_->setChecked(true);
  edit_->setEnabled(true);
}

std::wstring DateTimeEditor::text() const {
  if (!hasDate_->isChecked()) return {};
  const QDateTime value = edit_->dateTime();
  SystemTime t;
  t.year = value.date().year();
  t.month = value.date().month();
  t.day = value.date().day();
  // Qt numbers the days from 1 (Monday) to 7 (Sunday). The remainder maps Sunday to 0 and keeps 1
  // to 6 (7 % 7 = 0).
  t.dayOfWeek = value.date().dayOfWeek() % 7;
  t.hour = value.time().hour();
  t.minute = value.time().minute();
  t.second = value.time().second();
  return formatDatePattern(t, pickerPattern(), localeInfo(LOCALE_USER_DEFAULT));
}

bool DateTimeEditor::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress && handleReturnKeys(static_cast<QKeyEvent*>(event))) {
    return true;
  }
  // Moving between the box and the picker keeps the focus inside the editor and commits nothing.
  if (event->type() == QEvent::FocusOut && watched != this && isVisible() && focusLeft(this)) {
    emit commitRequested();
  }
  return InPlaceEditor::eventFilter(watched, event);
}

void DateTimeEditor::resizeEvent(QResizeEvent*) {
  const int box = height();
  // The box is a square as tall as the editor, at its left; the picker fills the rest.
  hasDate_->setGeometry(0, 0, box, box);
  edit_->setGeometry(box, 0, width() - box, height());
}

// ---- ChoiceEditor ----

ChoiceEditor::ChoiceEditor(QWidget* parent, std::function<int()> dropdown)
    : InPlaceEditor(parent), dropdown_(std::move(dropdown)), edit_(new QLineEdit(this)),
      list_(new QListWidget(this)) {
  edit_->setReadOnly(true);
  edit_->setFrame(false);
  edit_->installEventFilter(this);
  setFocusProxy(edit_);
  // As a popup, the list is its own top-level window: openOrCloseList places it in screen
  // coordinates.
  list_->setWindowFlags(Qt::Popup);
  list_->setUniformItemSizes(true);
  list_->installEventFilter(this);
  // Mouse releases on items arrive at the viewport, not at the list, so the viewport is filtered
  // too.
  list_->viewport()->installEventFilter(this);
  list_->setAccessibleName(QStringLiteral("Choices"));
}

// A 13-pixel font line gives 17-pixel rows.
int ChoiceEditor::listRowHeight() const { return fontMetrics().height() + 4; }

void ChoiceEditor::setChoices(const QStringList& choices) {
  list_->clear();
  for (const QString& text : choices) {
    auto* item = new QListWidgetItem(text, list_);
    // Width 0 fixes only the height, which fitList relies on when sizing the list by rows.
    item->setSizeHint(QSize(0, listRowHeight()));
  }
  fitList();
}

void ChoiceEditor::fitList() {
  // An empty list still gets one row, and longer lists scroll. With 17-pixel rows and a 1-pixel
  // frame, 3 choices give 3*17+2 = 53 pixels and 20 choices give 8*17+2 = 138.
  const int rows = std::clamp(list_->count(), 1, 8);
  list_->resize(width(), rows * listRowHeight() + 2 * list_->frameWidth());
}

void ChoiceEditor::place(const QRect& cell) {
  InPlaceEditor::place(cell);
  // The list follows the editor's new width.
  fitList();
}

void ChoiceEditor::select(int index, bool notify) {
  if (index >= list_->count()) return;
  // Any negative index clears the field and the selection and never commits, whatever notify says.
  if (index < 0) {
    list_->setCurrentRow(-1);
    edit_->clear();
    current_ = -1;
    return;
  }
  list_->setCurrentRow(index);
  edit_->setText(list_->item(index)->text());
  edit_->selectAll();
  current_ = index;
  if (notify) emit commitRequested();
}

void ChoiceEditor::step(int delta) {
  if (list_->count() == 0) return;
  const int next = current_ + delta;
  // There is no wrap-around. From current_ -1, Down selects 0 and Up does nothing. At the last
  // index, Down does nothing.
  if (delta < 0 && current_ > 0) select(next, true);
  if (delta > 0 && current_ < list_->count() - 1) select(next, true);
}

void ChoiceEditor::openOrCloseList() {
  if (list_->isVisible()) {
    closeList();
    return;
  }
  // dropdown_ runs before fitList, so a list it refills is sized to its new count.
  const int index = dropdown_ ? dropdown_() : current_;
  fitList();
  list_->move(mapToGlobal(QPoint(0, height() + 1)));
  // An index past the end shows no current row.
  list_->setCurrentRow(index < list_->count() ? index : -1);
  indexAtOpening_ = index;
  list_->show();
  // Keys now reach the list's filter, which handles Enter, Tab and Escape.
  list_->setFocus();
  // paintEvent reads the list's visibility, so the strip is redrawn sunken.
  update(stripRect());
}

void ChoiceEditor::closeList() {
  list_->hide();
  update(stripRect());
  // The focus goes back to the field, so later keys reach the field's filter.
  edit_->setFocus();
}

void ChoiceEditor::takeListChoice() {
  const int index = list_->currentRow();
  // The comparison is made before closing. A choice equal to the one at opening updates the field
  // but asks for no commit.
  const bool changed = index != indexAtOpening_;
  closeList();
  if (index < 0) return;
  current_ = index;
  edit_->setText(list_->item(index)->text());
  edit_->selectAll();
  if (changed) emit commitRequested();
}

bool ChoiceEditor::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    if (watched == edit_) {
      if (key->key() == Qt::Key_Up || key->key() == Qt::Key_Down) {
        // Alt+Down opens the list, as in any drop-down; plain arrows step through the choices.
        if (key->modifiers() & Qt::AltModifier) {
          openOrCloseList();
        } else {
          step(key->key() == Qt::Key_Up ? -1 : 1);
        }
        return true;
      }
      // F4 toggles the list like Alt+arrow.
      if (key->key() == Qt::Key_F4) {
        openOrCloseList();
        return true;
      }
      if (handleReturnKeys(key)) return true;
    } else if (watched == list_) {
      // Tab and Escape close the list and keep the earlier choice; the focus returns to the field,
      // not the grid.
      if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Escape) {
        closeList();
        return true;
      }
      if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
        takeListChoice();
        return true;
      }
    }
  }
  // A left release over an item takes it, as Enter does; a release over empty space passes on.
  if (watched == list_->viewport() && event->type() == QEvent::MouseButtonRelease &&
      static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
    const auto* mouse = static_cast<QMouseEvent*>(event);
    if (QListWidgetItem* item = list_->itemAt(mouse->position().toPoint())) {
      list_->setCurrentItem(item);
      takeListChoice();
      return true;
    }
  }
  // A popup also hides itself, for example on a click outside, so the strip is redrawn raised then
  // too.
  if (watched == list_ && event->type() == QEvent::Hide) update(stripRect());
  return InPlaceEditor::eventFilter(watched, event);
}

QRect ChoiceEditor::stripRect() const {
  // The strip is as wide as the style's scroll bar, at the right edge, at full height.
  const int strip = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
  return QRect(width() - strip, 0, strip, height());
}

void ChoiceEditor::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  QStyleOptionButton option;
  option.initFrom(this);
  option.rect = stripRect();
  option.state |= list_->isVisible() ? QStyle::State_Sunken : QStyle::State_Raised;
  style()->drawPrimitive(QStyle::PE_PanelButtonCommand, &option, &painter, this);
  // The arrow is inset 3 pixels on each side within the strip.
  option.rect = stripRect().adjusted(3, 3, -3, -3);
  style()->drawPrimitive(QStyle::PE_IndicatorArrowDown, &option, &painter, this);
}

void ChoiceEditor::resizeEvent(QResizeEvent*) {
  // The field leaves the strip free and a pixel above and below; max keeps a very low cell from
  // giving a negative height.
  edit_->setGeometry(0, 1, width() - stripRect().width(), std::max(0, height() - 2));
}

void ChoiceEditor::mousePressEvent(QMouseEvent* event) {
  // The field covers everything but the strip and the edge pixels, so only a click on the strip
  // toggles the list.
  if (event->button() == Qt::LeftButton && stripRect().contains(event->position().toPoint())) {
    openOrCloseList();
  }
}

// ---- ButtonEditor ----

ButtonEditor::ButtonEditor(QWidget* parent, Handler pressed)
    : InPlaceEditor(parent), pressed_(std::move(pressed)), edit_(new QLineEdit(this)),
      button_(new QPushButton(this)) {
  edit_->setFrame(false);
  edit_->installEventFilter(this);
  // Off, so the button does not act as a default button that Enter presses.
  button_->setAutoDefault(false);
  setFocusProxy(edit_);
  connect(button_, &QPushButton::clicked, this, &ButtonEditor::press);
}

void ButtonEditor::load(const QString& value, const QString& buttonText) {
  setButtonText(buttonText);
  setFieldText(value);
}

void ButtonEditor::setButtonText(const QString& text) {
  button_->setText(text);
  // "..." gets a readable accessible name; any other text names itself.
  button_->setAccessibleName(text == QStringLiteral("...") ? QStringLiteral("Browse") : text);
  // The button's width depends on its text, so the layout is redone at once.
  resizeEvent(nullptr);
}

void ButtonEditor::setFieldText(const QString& text) {
  // Keeping value_ equal to the field means takeTypedText then sees no change and commits nothing.
  value_ = text;
  edit_->setText(text);
}

void ButtonEditor::press() {
  // With no handler or no answer, nothing changes and nothing is committed.
  if (!pressed_) return;
  const std::optional<QString> answer = pressed_(edit_->text());
  if (!answer) return;
  setFieldText(*answer);
  emit commitRequested();
}

bool ButtonEditor::takeTypedText() {
  // Typed text counts only when takesTypedText_ is on and the text differs from the last value set
  // or taken; a repeat with the same text returns false.
  if (!takesTypedText_ || edit_->text() == value_) return false;
  value_ = edit_->text();
  emit commitRequested();
  return true;
}

bool ButtonEditor::eventFilter(QObject* watched, QEvent* event) {
  if (watched == edit_ && event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    // Where typed text is the value, Enter hands the focus back as in a text row, which takes
    // the text; where it is not, or nothing was typed, Enter runs the button with it.
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
      if (takesTypedText_ && edit_->text() != value_)
        emit focusReturnRequested();
      else
        press();
      return true;
    }
    if (handleReturnKeys(key)) return true;
  }
  // The button and the chooser it opens are part of the editing; anywhere else the typed text
  // is left for, it is taken, as a text row's is.
  if (watched == edit_ && event->type() == QEvent::FocusOut && isVisible() && focusLeft(this) &&
      !QApplication::activeModalWidget())
    takeTypedText();
  return InPlaceEditor::eventFilter(watched, event);
}

void ButtonEditor::resizeEvent(QResizeEvent*) {
  // The button is twice its text's width, and at least as wide as the font is tall: "..." 9 pixels
  // wide with a 15-pixel font gives 18.
  const int buttonWidth = std::max(2 * fontMetrics().horizontalAdvance(button_->text()),
                                   fontMetrics().height());
  button_->setGeometry(width() - buttonWidth, 0, buttonWidth, height());
  // The field starts a pixel down and leaves a one-pixel gap before the button; max keeps the
  // sizes non-negative in a tiny cell.
  edit_->setGeometry(0, 1, std::max(0, width() - buttonWidth - 1), std::max(0, height() - 1));
}

}  // namespace orvane
