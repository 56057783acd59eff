// Editing every row kind offscreen with keys and clicks: what is committed, when the observer
// hears of it, what Escape keeps, digits-only rows, dates, drop-downs, browsing, popup actions,
// and undo.
#include <gtest/gtest.h>

#include <QCalendarWidget>
#include <QCheckBox>
#include <QDir>
#include <QScrollBar>

#include "controls/gui/property_row_painter.h"

#include "platform/oleaut/com_error.h"

#include "tests/controls/gui/property_test_support.h"
#include "tests/support/scoped_locale.h"

namespace orvane {
namespace {

using testing::bstrArray;
using testing::Heard;

class PropertyEditors : public testing::GridTest {
 protected:
  void SetUp() override { openPage(); }
  // A new grid with the page's rows, as the page opens (again).
  void openPage() {
    GridTest::SetUp();
    cat = category(1000, L"Settings");
    host = cat->addStringProperty(1, L"Host", L"db1");
    port = cat->addStringProperty(2, L"Port", L"1433");
    port->setIsInteger(true);
    secret = cat->addSecretProperty(3, L"Password", L"abc");
    since = cat->addStringProperty(4, L"Since", L"");
    since->setIsDateTime(true);
    kind = cat->addChoiceProperty(5, L"Kind", bstrArray({L"CSV", L"SQL", L"W3C"}), 0);
    file = cat->addPathProperty(6, L"File", L"/old.csv");
    fixed = cat->addStringProperty(7, L"Fixed", L"const");
    fixed->setIsReadonly(true);
    list->refreshNow();
  }
  int row(const wchar_t* name) const { return rowNamed(name); }
  // Opens the row's editor and gives it the focus, as Tab on the row does.
  QWidget* enter(const wchar_t* name) {
    list->setFocus();
    list->selectRow(row(name));
    QTest::keyClick(list.get(), Qt::Key_Tab);
    return QApplication::focusWidget();
  }

  ComPtr<PropCategory> cat;
  ComPtr<StringProperty> host, port, secret, since, fixed;
  ComPtr<ChoiceProperty> kind;
  ComPtr<PathProperty> file;
};

TEST_F(PropertyEditors, TypedTextIsCommittedOnceWhenTheEditLosesTheFocus) {
  // Tab, Enter and Escape all hand the focus back and commit; Escape keeps the typed text. A path
  // typed into its field is taken as typed too, and opens no chooser.
  struct Typed {
    const wchar_t* row;
    const char* text;
    Heard heard;
  };
  for (const Typed& typed : {Typed{L"Host", "db9", {"string", 1}}, Typed{L"File", "/data/typed.csv", {"path", 6}}}) {
    const bool isPath = typed.heard.kind == "path";
    const auto value = [&] { return isPath ? file->value() : host->value(); };
    const std::wstring before = value();
    for (Qt::Key leave : {Qt::Key_Tab, Qt::Key_Return, Qt::Key_Escape}) {
      SCOPED_TRACE(::testing::Message() << typed.text << " key " << leave);
      observer->changes.clear();
      QWidget* field = enter(typed.row);
      ASSERT_EQ(field, isPath ? list->pathEditor()->edit() : list->textEditor()->edit());
      QTest::keyClicks(field, typed.text);
      EXPECT_EQ(value(), before);  // nothing is written while typing
      QTest::keyClick(field, leave);
      EXPECT_EQ(value(), fromUtf8(typed.text));
      EXPECT_EQ(observer->changes, (std::vector<Heard>{typed.heard}));
      EXPECT_TRUE(list->hasFocus());
      EXPECT_TRUE(dialogs.shown.empty());
      isPath ? file->setValue(before) : host->setValue(before);
      list->refreshNow();
    }
  }
}

TEST_F(PropertyEditors, ClickingAnotherRowCommitsTheEditFirst) {
  QWidget* field = enter(L"Host");
  QTest::keyClicks(field, "x");
  click(inName(row(L"Kind")));
  EXPECT_EQ(host->value(), L"x");
  EXPECT_EQ(observer->changes, (std::vector<Heard>{{"string", 1}}));
  EXPECT_EQ(list->currentEditor(), static_cast<InPlaceEditor*>(list->choiceEditor()));
}

TEST_F(PropertyEditors, IntegerRowsRefuseLettersUntilTheFlagIsCleared) {
  QWidget* field = enter(L"Port");
  QTest::keyClicks(field, "8a0");
  EXPECT_EQ(list->textEditor()->text(), QStringLiteral("80"));
  QTest::keyClick(field, Qt::Key_Tab);
  EXPECT_EQ(port->value(), L"80");
  port->setIsInteger(false);
  list->selectRow(row(L"Host"));
  field = enter(L"Port");
  QTest::keyClicks(field, "x1");
  EXPECT_EQ(list->textEditor()->text(), QStringLiteral("x1"));
}

TEST_F(PropertyEditors, SecretsAreEditedMasked) {
  QWidget* field = enter(L"Password");
  ASSERT_EQ(field, list->secretEditor()->edit());
  EXPECT_EQ(list->secretEditor()->edit()->echoMode(), QLineEdit::Password);
  QTest::keyClicks(field, "s3cr3t");
  QTest::keyClick(field, Qt::Key_Return);
  EXPECT_EQ(secret->value(), L"s3cr3t");
}

TEST_F(PropertyEditors, ReadOnlyRowsOpenNoEditorAndKeepTheirValueVisible) {
  enter(L"Host");
  list->selectRow(row(L"Fixed"));
  EXPECT_EQ(list->currentEditor(), nullptr);
  EXPECT_FALSE(list->textEditor()->isVisible());
  EXPECT_TRUE(list->hasFocus());
}

TEST_F(PropertyEditors, AnEmptyDateOpensWithoutADateAndCommitsEmptyText) {
  list->selectRow(row(L"Since"));
  DateTimeEditor* picker = list->dateTimeEditor();
  ASSERT_EQ(list->currentEditor(), static_cast<InPlaceEditor*>(picker));
  EXPECT_FALSE(picker->dateBox()->isChecked());
  picker->picker()->setFocus();
  list->setFocus();  // leaving without a change
  EXPECT_EQ(since->value(), L"");
  // A date is shown in the user's short date and time format, and every change commits.
  since->setValue(L"1/5/2004 3:04:05 PM");
  list->refreshNow();
  EXPECT_TRUE(picker->dateBox()->isChecked());
  EXPECT_EQ(picker->text(), L"1/5/2004 3:04:05 PM");
  observer->changes.clear();
  picker->picker()->setDate(QDate(2004, 1, 6));
  EXPECT_EQ(since->value(), L"1/6/2004 3:04:05 PM");
  picker->dateBox()->setChecked(false);
  EXPECT_EQ(since->value(), L"");
  EXPECT_EQ(observer->changes.size(), 2u);
}

TEST_F(PropertyEditors, ADateTimeThatDaylightSavingSkipsIsShownAndCommittedAsStored) {
  // 2:30 on the morning New York's clocks go forward does not exist there: the picker holds the
  // stored civil time, not the local zone's.
  orvane::testing::ScopedTimeZone newYork("America/New_York");
  if (!newYork.available()) GTEST_SKIP() << "tzdata has no America/New_York (scripts/install-deps installs it)";
  since->setValue(L"3/8/2026 2:30:00 AM");
  list->refreshNow();
  list->selectRow(row(L"Since"));
  DateTimeEditor* picker = list->dateTimeEditor();
  ASSERT_EQ(list->currentEditor(), static_cast<InPlaceEditor*>(picker));
  EXPECT_EQ(picker->text(), L"3/8/2026 2:30:00 AM");
  picker->picker()->setDate(QDate(2026, 3, 9));
  EXPECT_EQ(since->value(), L"3/9/2026 2:30:00 AM");
}

TEST_F(PropertyEditors, ADayPickedFromTheCalendarIsThatDaysMidnightInEveryZone) {
  // The picker holds civil times: ticked without a date it shows midnight, a day clicked in its
  // calendar is that day's midnight (also one whose midnight the zone skips: Sao Paulo went to
  // summer time at midnight), and a loaded time shows as stored, in every zone.
  struct Pick {
    const char* zone;
    QDate day;
    const wchar_t* midnight;
  };
  for (const Pick& pick : {Pick{"Europe/Berlin", QDate(2026, 3, 29), L"3/29/2026 12:00:00 AM"},
                           Pick{"America/Sao_Paulo", QDate(2018, 11, 4), L"11/4/2018 12:00:00 AM"},
                           Pick{"Pacific/Chatham", QDate(2026, 9, 27), L"9/27/2026 12:00:00 AM"},
                           Pick{"Australia/Lord_Howe", QDate(2026, 10, 4), L"10/4/2026 12:00:00 AM"}}) {
    SCOPED_TRACE(pick.zone);
    orvane::testing::ScopedTimeZone zone(pick.zone);
    if (!zone.available()) {
      ADD_FAILURE() << "tzdata has no " << pick.zone << " (scripts/install-deps installs it)";
      continue;
    }
    // The page opens in the zone: its date editor is made there.
    openPage();
    list->selectRow(row(L"Since"));
    DateTimeEditor* picker = list->dateTimeEditor();
    ASSERT_EQ(list->currentEditor(), static_cast<InPlaceEditor*>(picker));
    picker->dateBox()->setChecked(true);
    EXPECT_EQ(since->value(), L"1/1/2000 12:00:00 AM");
    QCalendarWidget* calendar = picker->picker()->calendarWidget();
    ASSERT_NE(calendar, nullptr);
    calendar->setSelectedDate(pick.day);
    emit calendar->clicked(pick.day);
    EXPECT_EQ(since->value(), pick.midnight);
    if (std::string(pick.zone) == "Pacific/Chatham") {
      const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/screenshots");
      QDir().mkpath(folder);
      EXPECT_TRUE(list->grab().save(folder + QStringLiteral("/property_list_date_picked.png")));
    }

    since->setValue(L"3/8/2026 2:30:00 AM");
    list->refreshNow();
    EXPECT_EQ(picker->text(), L"3/8/2026 2:30:00 AM");
    // Emptied again, it is midnight again once ticked.
    since->setValue(L"");
    list->refreshNow();
    picker->dateBox()->setChecked(true);
    EXPECT_EQ(since->value(), L"1/1/2000 12:00:00 AM");
  }
}

TEST_F(PropertyEditors, AFailingObserverThatTakesTheFocusIsCalledOnce) {
  // A warning box takes the focus from the date editor, which commits on losing it.
  observer->onChange = [this](const ComPtr<Dispatch>&) {
    list->setFocus();
    throw ComError(E_FAIL, L"The page refused the date.");
  };
  since->setValue(L"1/5/2004 3:04:05 PM");
  list->refreshNow();
  list->selectRow(row(L"Since"));
  list->dateTimeEditor()->picker()->setFocus();
  ASSERT_TRUE(list->dateTimeEditor()->picker()->hasFocus());
  list->dateTimeEditor()->picker()->setDate(QDate(2004, 1, 6));
  EXPECT_EQ(observer->changes.size(), 1u);
  EXPECT_EQ(errors(), std::vector<std::wstring>{L"The page refused the date."});
}

TEST_F(PropertyEditors, ATextThatIsNoDateIsReportedWhenTheEditorOpens) {
  since->setValue(L"next tuesday-ish");
  list->refreshNow();
  list->selectRow(row(L"Since"));
  ASSERT_EQ(errors().size(), 1u);
  // Nothing was committed over the stored text.
  list->setFocus();
  EXPECT_EQ(since->value(), L"next tuesday-ish");
}

TEST_F(PropertyEditors, ChoiceArrowsStepAndCommitAtOnceButStopAtTheEnds) {
  QWidget* field = enter(L"Kind");
  ASSERT_EQ(field, list->choiceEditor()->edit());
  QTest::keyClick(field, Qt::Key_Up);  // already the first
  EXPECT_TRUE(observer->changes.empty());
  QTest::keyClick(field, Qt::Key_Down);
  EXPECT_EQ(kind->value(), 1);
  EXPECT_EQ(observer->changes, (std::vector<Heard>{{"choice", 5}}));
  QTest::keyClick(field, Qt::Key_Down);
  QTest::keyClick(field, Qt::Key_Down);  // the last: nothing
  EXPECT_EQ(kind->value(), 2);
  EXPECT_EQ(observer->changes.size(), 2u);
  EXPECT_EQ(list->choiceEditor()->edit()->text(), QStringLiteral("W3C"));
}

TEST_F(PropertyEditors, ChoosingInTheListCommitsOnlyAChange) {
  enter(L"Kind");
  ChoiceEditor* combo = list->choiceEditor();
  combo->openOrCloseList();
  ASSERT_TRUE(combo->listShown());
  EXPECT_EQ(observer->dropdowns, (std::vector<Heard>{{"choice", 5}}));
  QTest::keyClick(combo->list(), Qt::Key_Return);  // the choice selected at opening
  EXPECT_FALSE(combo->listShown());
  EXPECT_TRUE(observer->changes.empty());
  combo->openOrCloseList();
  combo->list()->setCurrentRow(2);
  QTest::keyClick(combo->list(), Qt::Key_Return);
  EXPECT_EQ(kind->value(), 2);
  EXPECT_EQ(observer->changes, (std::vector<Heard>{{"choice", 5}}));
  // Escape closes the list without a choice.
  combo->openOrCloseList();
  combo->list()->setCurrentRow(0);
  QTest::keyClick(combo->list(), Qt::Key_Escape);
  EXPECT_EQ(kind->value(), 2);
  // Releasing the mouse on an item takes it.
  combo->openOrCloseList();
  const QRect first = combo->list()->visualItemRect(combo->list()->item(1));
  QTest::mouseClick(combo->list()->viewport(), Qt::LeftButton, {}, first.center());
  EXPECT_EQ(kind->value(), 1);
  EXPECT_EQ(observer->changes.size(), 2u);
}

TEST_F(PropertyEditors, DropdownListHeightFollowsTheChoiceCount) {
  struct Case {
    int choices;
    int rowsShown;
  };
  for (Case c : {Case{20, 8}, Case{0, 1}, Case{3, 3}}) {
    std::vector<std::wstring> texts;
    for (int i = 0; i < c.choices; ++i) texts.push_back(L"choice " + std::to_wstring(i));
    kind->setChoices(bstrArray(texts));
    list->refreshNow();
    list->selectRow(row(L"Kind"));
    ChoiceEditor* combo = list->choiceEditor();
    EXPECT_EQ(combo->list()->height(),
              c.rowsShown * combo->listRowHeight() + 2 * combo->list()->frameWidth())
        << c.choices << " choices";
    EXPECT_EQ(combo->list()->width(), combo->width());
    list->selectRow(row(L"Host"));
  }
}

TEST_F(PropertyEditors, DropdownAnswerReplacesTheChoicesOnlyWhenItIsAnArray) {
  enter(L"Kind");
  observer->dropdownAnswer = Variant(L"not an array");
  list->choiceEditor()->openOrCloseList();
  EXPECT_EQ(list->choiceEditor()->list()->count(), 3);
  list->choiceEditor()->closeList();
  observer->dropdownAnswer = bstrArray({L"one", L"two"});
  list->choiceEditor()->openOrCloseList();
  EXPECT_EQ(list->choiceEditor()->list()->count(), 2);
  EXPECT_EQ(kind->choices(), bstrArray({L"one", L"two"}));
  list->choiceEditor()->closeList();
}

TEST_F(PropertyEditors, ChoiceUndoRestoresItsOwnItemAndTellsTheObserverOnce) {
  auto other = cat->addChoiceProperty(8, L"Other", bstrArray({L"a", L"b"}), 0);
  list->refreshNow();
  kind->undoChange(0);  // only set through value so far: nothing to undo
  EXPECT_TRUE(observer->changes.empty());
  QWidget* field = enter(L"Kind");
  QTest::keyClick(field, Qt::Key_Down);
  EXPECT_EQ(kind->value(), 1);
  // The page refuses the change while another choice row is current.
  list->selectRow(row(L"Other"));
  observer->changes.clear();
  kind->undoChange(1);
  EXPECT_EQ(kind->value(), 0);
  EXPECT_EQ(other->value(), 0);
  EXPECT_EQ(observer->changes, (std::vector<Heard>{{"choice", 5}}));
  kind->undoChange(1);  // a second undo without a new edit does nothing
  EXPECT_EQ(observer->changes.size(), 1u);
  // Undo while the row is current also puts the editor back.
  field = enter(L"Kind");
  QTest::keyClick(field, Qt::Key_Down);
  kind->undoChange(0);
  EXPECT_EQ(list->choiceEditor()->currentIndex(), 0);
  EXPECT_EQ(list->choiceEditor()->edit()->text(), QStringLiteral("CSV"));
}

TEST_F(PropertyEditors, BrowsingCommitsTheChosenFileAndUndoPutsTheOldPathBack) {
  file->setFileFilters(L"CSV Files (*.csv)|*.csv|All Files (*.*)|*.*||");
  list->refreshNow();
  list->selectRow(row(L"File"));
  ButtonEditor* browse = list->pathEditor();
  ASSERT_EQ(list->currentEditor(), static_cast<InPlaceEditor*>(browse));
  EXPECT_EQ(browse->edit()->text(), QStringLiteral("/old.csv"));
  browse->button()->click();  // cancelled: nothing changes
  EXPECT_EQ(file->value(), L"/old.csv");
  EXPECT_TRUE(observer->changes.empty());
  dialogs.paths.push_back(L"/data/new.csv");
  browse->button()->click();
  EXPECT_EQ(file->value(), L"/data/new.csv");
  EXPECT_EQ(observer->changes, (std::vector<Heard>{{"path", 6}}));
  ASSERT_EQ(dialogs.shown.size(), 2u);
  EXPECT_EQ(dialogs.shown[1].kind, ScriptedDialogs::Shown::Kind::OpenFile);
  file->undoChange(0);
  EXPECT_EQ(file->value(), L"/old.csv");
  EXPECT_EQ(browse->edit()->text(), QStringLiteral("/old.csv"));
  EXPECT_EQ(observer->changes.size(), 1u);  // no notification for a path undo
  file->undoChange(0);
  EXPECT_EQ(file->value(), L"/old.csv");
}

// Enter on the path as loaded browses, from where the field points; the typed text a cancelled
// chooser leaves is still taken when the focus leaves.
TEST_F(PropertyEditors, EnterOnTheLoadedPathBrowsesAndACancelledChooserKeepsTheTypedPath) {
  QWidget* field = enter(L"File");
  QTest::keyClick(field, Qt::Key_Return);  // nothing typed: Enter browses
  ASSERT_EQ(dialogs.shown.size(), 1u);
  EXPECT_EQ(dialogs.shown[0].kind, ScriptedDialogs::Shown::Kind::OpenFile);
  EXPECT_EQ(dialogs.shown[0].text, L"/old.csv") << "the chooser starts where the field points";
  EXPECT_TRUE(observer->changes.empty()) << "cancelled";

  QTest::keyClicks(field, "/typed/db.mdb");
  list->pathEditor()->button()->click();  // cancelled too
  EXPECT_EQ(dialogs.shown.back().text, L"/typed/db.mdb");
  EXPECT_TRUE(observer->changes.empty());
  click(inName(row(L"Host")));
  EXPECT_EQ(file->value(), L"/typed/db.mdb") << "the typed path is not lost to the chooser";
  EXPECT_EQ(observer->changes, (std::vector<Heard>{{"path", 6}}));
  file->undoChange(0);
  EXPECT_EQ(file->value(), L"/old.csv");
}

TEST_F(PropertyEditors, PopupActionAnswersDecideWhetherAnythingIsCommitted) {
  Variant answer = Variant::null();
  std::vector<std::wstring> asked;
  auto popup = cat->addPopupEdit(9, L"Filter", L"port = 22", L"Edit...", {},
                                 [&](const std::wstring& text, std::int32_t id) {
                                   asked.push_back(text + L"#" + std::to_wstring(id));
                                   return answer;
                                 });
  auto bare = cat->addPopupEdit(10, L"Bare", L"keep me", L"Edit...", {}, {});
  list->refreshNow();
  list->selectRow(row(L"Filter"));
  ButtonEditor* editor = list->popupEditor();
  EXPECT_EQ(editor->button()->text(), QStringLiteral("Edit..."));
  editor->button()->click();  // NULL: the value stays, no commit
  EXPECT_EQ(popup->value(), L"port = 22");
  EXPECT_TRUE(observer->changes.empty());
  answer = Variant(std::int32_t{443});  // any other answer becomes the value, as text
  QTest::keyClicks(editor->edit(), " or 80");
  QTest::keyClick(editor->edit(), Qt::Key_Return);  // Enter presses the button
  EXPECT_EQ(asked.back(), L"port = 22 or 80#9");
  EXPECT_EQ(popup->value(), L"443");
  EXPECT_EQ(observer->changes, (std::vector<Heard>{{"string", 9}}));
  // A row without an action keeps its value.
  list->selectRow(row(L"Bare"));
  editor->button()->click();
  EXPECT_EQ(bare->value(), L"keep me");
  EXPECT_EQ(observer->changes.size(), 1u);
}

// A page that refuses a typed value puts the stored one back, by writing it or by UndoChange,
// and shows why: the row and its open editor show the stored value at once, already while the
// box is up, not what the user typed.
TEST_F(PropertyEditors, AValueThePagePutsBackShowsInTheOpenEditorWhileTheBoxIsUp) {
  struct Case {
    const wchar_t* row;
    StringProperty* item;
    const char* typed;
    bool undo;
  };
  const Case cases[] = {{L"Host", host.get(), "db9", false},
                        {L"Host", host.get(), "db9", true},
                        {L"Port", port.get(), "1500000", false},
                        {L"Password", secret.get(), "guess", true}};
  const auto editorText = [this] {
    auto* editor = dynamic_cast<TextEditor*>(list->currentEditor());
    return editor ? editor->text().toStdWString() : std::wstring(L"(no editor)");
  };
  std::wstring whileBoxUp;
  dialogs.whileMessageShown = [&](const ScriptedDialogs::Shown&) { whileBoxUp = editorText(); };
  for (const Case& c : cases) {
    SCOPED_TRACE(toUtf8(c.row) + (c.undo ? " undone" : " written back"));
    const std::wstring stored = c.item->value();
    observer->onChange = [&](const ComPtr<Dispatch>&) {
      if (c.undo)
        c.item->undoChange(0);
      else
        c.item->setValue(stored);
      throw ComError(E_INVALIDARG, L"Refused.");
    };
    dialogs.shown.clear();
    QWidget* field = enter(c.row);
    QTest::keyClicks(field, c.typed);
    QTest::keyClick(field, Qt::Key_Return);
    ASSERT_EQ(errors(), std::vector<std::wstring>{L"Refused."});
    EXPECT_EQ(c.item->value(), stored);
    EXPECT_EQ(whileBoxUp, stored);
    list->selectRow(row(c.row));  // the same row stays current: its editor is not reloaded
    EXPECT_EQ(editorText(), stored);
  }
}

// Every kind of row can take back the grid's last change of it once, and a choice alone tells
// the observer; a value only written by the host is never undone.
TEST_F(PropertyEditors, UndoPutsBackTheGridsLastChangeOfEveryKindOnce) {
  auto flag = cat->addBoolProperty(11, L"Flag", bstrArray({L"no", L"yes"}), 0);
  auto popup = cat->addPopupEdit(12, L"Filter", L"port = 22", L"Edit...", {},
                                 [](const std::wstring&, std::int32_t) { return Variant(L"port = 80"); });
  auto checked = category(2000, L"Scan");
  checked->setShowCheckbox(true);
  checked->addStringProperty(13, L"Inside", L"");
  list->refreshNow();
  host->undoChange(0);
  flag->undoChange(0);
  EXPECT_EQ(host->value(), L"db1");
  EXPECT_FALSE(flag->value());

  QTest::keyClick(enter(L"Host"), Qt::Key_X);
  QTest::keyClick(list->textEditor()->edit(), Qt::Key_Return);
  click(inValue(row(L"Flag")));
  click(inValue(row(L"Scan")));
  click(inName(row(L"Filter")));
  list->popupEditor()->button()->click();
  ASSERT_EQ(host->value(), L"x");
  ASSERT_TRUE(flag->value());
  ASSERT_EQ(popup->value(), L"port = 80");
  ASSERT_TRUE(checked->checked());
  observer->changes.clear();
  for (int twice = 0; twice < 2; ++twice) {
    host->undoChange(0);
    flag->undoChange(0);
    popup->undoChange(0);
    checked->undoChange(0);
    EXPECT_EQ(host->value(), L"db1");
    EXPECT_FALSE(flag->value());
    EXPECT_EQ(popup->value(), L"port = 22");
    EXPECT_EQ(list->popupEditor()->edit()->text(), QStringLiteral("port = 22")) << "the open editor follows";
    EXPECT_FALSE(checked->checked());
  }
  EXPECT_TRUE(observer->changes.empty());
}

TEST_F(PropertyEditors, TheEditorFollowsItsRowWhenTheGridScrollsOrResizesAndKeepsTheTypedText) {
  for (int i = 0; i < 40; ++i) cat->addStringProperty(100 + i, L"Filler " + std::to_wstring(i), L"");
  list->refreshNow();
  QWidget* field = enter(L"Host");
  QTest::keyClicks(field, "typed");
  auto cellOfCurrent = [this] {
    return propertyValueCell(list->rowRect(list->currentRow()), list->viewport()->rect());
  };
  list->verticalScrollBar()->setValue(list->rowHeight() * 2);
  EXPECT_EQ(list->textEditor()->geometry(), cellOfCurrent().adjusted(0, 1, 0, -1));
  list->resize(300, 200);
  QCoreApplication::processEvents();
  EXPECT_EQ(list->textEditor()->geometry(), cellOfCurrent().adjusted(0, 1, 0, -1));
  EXPECT_EQ(list->textEditor()->text(), QStringLiteral("typed"));
  // Keyboard moves keep the current row in view.
  list->setFocus();
  QTest::keyClick(list.get(), Qt::Key_End);
  EXPECT_TRUE(list->viewport()->rect().contains(list->rowRect(list->currentRow())));
}

TEST_F(PropertyEditors, ARebuildBelowReopensTheEditorOnTheRowNowCurrent) {
  observer->answer = Variant::fromBool(true);
  observer->onChange = [this](const ComPtr<Dispatch>&) { port->setEnabled(false); };
  QWidget* field = enter(L"Host");
  QTest::keyClicks(field, "h");
  click(inName(row(L"Port")));  // the commit happens on leaving Host
  EXPECT_EQ(host->value(), L"h");
  EXPECT_EQ(rowNamed(L"Port"), -1);
  // The current index now shows another row, whose own editor is open.
  EXPECT_EQ(list->rowAt(list->currentRow())->name(), L"Password");
  EXPECT_EQ(list->currentEditor(), static_cast<InPlaceEditor*>(list->secretEditor()));
}

}  // namespace
}  // namespace orvane
