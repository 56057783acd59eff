/*
 * Tests the user-dialog service and what it shows. Scoped replacements nest and restore in order,
 * error texts are taken from each kind of exception, and automation error reports become warnings.
 * ScriptedDialogs answers from queues and records every call. Messages, labels and tooltips show
 * markup as literal characters. The Qt save and folder choosers handle a bare name, an existing
 * file and a folder not yet made. Each test that installs a ScriptedDialogs does it through
 * ScopedUserDialogs, so the Qt service is back once the scope ends.
 */
#include "platform/ui/user_dialogs.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QFile>
#include <QFileInfo>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QTextDocument>
#include <QMenu>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTimer>
#include <memory>
#include <new>
#include <stdexcept>

#include "platform/com/error_guard.h"
#include "platform/oleaut/com_error.h"
#include "platform/ui/plain_text.h"
#include "platform/ui/qt_text.h"
#include "platform/ui/qt_user_dialogs.h"
#include "platform/ui/scripted_dialogs.h"
#include "tests/qt_test_application.h"

namespace orvane {
namespace {

// A reportError goes only to the service current at that moment: "inner" while b lives, "outer"
// after b restores a's service, and the Qt service again after a ends.
TEST(UserDialogs, ScopesReplaceTheServiceAndRestoreItInOrder) {
  UserDialogs* real = &userDialogs();
  EXPECT_NE(dynamic_cast<QtUserDialogs*>(real), nullptr);
  ScriptedDialogs outer, inner;
  {
    ScopedUserDialogs a(outer);
    EXPECT_EQ(&userDialogs(), &outer);
    {
      ScopedUserDialogs b(inner);
      reportError(nullptr, L"Caption", std::make_exception_ptr(std::runtime_error("inner")));
    }
    reportError(nullptr, L"Caption", std::make_exception_ptr(std::runtime_error("outer")));
  }
  EXPECT_EQ(&userDialogs(), real);
  EXPECT_EQ(inner.messageTexts(), std::vector<std::wstring>{L"inner"});
  ASSERT_EQ(outer.shown.size(), 1u);
  EXPECT_EQ(outer.shown[0].text, L"outer");
  EXPECT_EQ(outer.shown[0].icon, MessageIcon::Warning);
  EXPECT_EQ(outer.shown[0].modality, Modality::Application);
}

// Cases: a ComError's description is used as is; with none, its HRESULT is given in hex;
// std::bad_alloc is named; a runtime_error's what() is read as UTF-8, so the bytes C3 A9 become é;
// a thrown int falls back to a generic sentence.
TEST(UserDialogs, ErrorTextsNameTheFailure) {
  const struct {
    std::exception_ptr error;
    std::wstring text;
  } cases[] = {
      {std::make_exception_ptr(ComError(E_FAIL, L"Table is locked")), L"Table is locked"},
      {std::make_exception_ptr(ComError(E_INVALIDARG)),
       L"Operation failed with HRESULT 0x80070057"},
      {std::make_exception_ptr(std::bad_alloc()), L"Out of memory"},
      {std::make_exception_ptr(std::runtime_error("caf\xC3\xA9 closed")), L"caf\u00E9 closed"},
      {std::make_exception_ptr(42), L"Unexpected error."},
  };
  for (const auto& c : cases) EXPECT_EQ(errorText(c.error), c.text);
}

// The ComError's third argument becomes the caption, its description the text. runGuarded returns
// the thrown HRESULT instead of letting the exception pass.
TEST(UserDialogs, AutomationErrorReportsBecomeTaskModalWarnings) {
  ScriptedDialogs dialogs;
  ScopedUserDialogs scope(dialogs);
  showErrorReportsInDialogs();
  const HRESULT hr = runGuarded([] { throw ComError(E_FAIL, L"The model file is locked.", L"Model"); });
  // The sink is removed before the scope and dialogs end, so no later report is routed towards
  // them.
  setErrorReportSink({});
  EXPECT_EQ(hr, E_FAIL);
  ASSERT_EQ(dialogs.shown.size(), 1u);
  EXPECT_EQ(dialogs.shown[0].caption, L"Model");
  EXPECT_EQ(dialogs.shown[0].text, L"The model file is locked.");
  EXPECT_EQ(dialogs.shown[0].icon, MessageIcon::Warning);
  EXPECT_EQ(dialogs.shown[0].modality, Modality::Application);
}

// Queued answers are used first. With the answer queue empty, ask answers No to YesNo and Cancel
// to OkCancel; with no path left, chooseFolder gives nullopt. Every call is recorded, three asks
// and two choosers giving five entries.
TEST(ScriptedDialogs, AnswersFromItsQueuesThenAsAUserWhoCancels) {
  ScriptedDialogs dialogs;
  dialogs.answers = {Answer::Yes};
  dialogs.paths = {std::wstring(L"/tmp/a.log")};
  EXPECT_EQ(dialogs.ask(nullptr, MessageIcon::Question, L"Q", L"Delete?", QuestionButtons::YesNo),
            Answer::Yes);
  EXPECT_EQ(dialogs.ask(nullptr, MessageIcon::Question, L"Q", L"Delete?", QuestionButtons::YesNo),
            Answer::No);
  EXPECT_EQ(dialogs.ask(nullptr, MessageIcon::Question, L"Q", L"Save?", QuestionButtons::OkCancel),
            Answer::Cancel);
  EXPECT_EQ(dialogs.chooseOpenFile(nullptr, L"Open", L"/tmp", L"*"), L"/tmp/a.log");
  EXPECT_EQ(dialogs.chooseFolder(nullptr, L"Folder", L"/tmp"), std::nullopt);
  ASSERT_EQ(dialogs.shown.size(), 5u);
  EXPECT_EQ(dialogs.shown[4].kind, ScriptedDialogs::Shown::Kind::Folder);
}

TEST(ScriptedDialogs, MenusAreRecordedAndOnlyOfferedEnabledCommandsAreChosen) {
  QMenu menu;
  menu.addAction(QStringLiteral("Open"))->setData(7);
  menu.addSeparator();
  QAction* off = menu.addAction(QStringLiteral("Off"));
  off->setData(8);
  off->setEnabled(false);
  menu.setDefaultAction(menu.actions()[0]);

  ScriptedDialogs dialogs;
  // Choice 7 is an enabled action, 8 a disabled one, and 9 is in no action; after these three the
  // queue is empty, so the fourth call is dismissed.
  dialogs.menuChoices = {7, 8, 9};
  EXPECT_EQ(dialogs.trackMenu(menu, QPoint(3, 4)), 7);
  EXPECT_EQ(dialogs.trackMenu(menu, QPoint()), 0);  // disabled
  EXPECT_EQ(dialogs.trackMenu(menu, QPoint()), 0);  // not in the menu
  EXPECT_EQ(dialogs.trackMenu(menu, QPoint()), 0);  // queue empty: dismissed
  ASSERT_EQ(dialogs.menus.size(), 4u);
  // The separator is recorded as an entry of its own, with empty text and data 0, between the two
  // actions.
  const std::vector<ScriptedDialogs::MenuItem> expected = {
      {L"Open", 7, false, true, true}, {L"", 0, true, false, true}, {L"Off", 8, false, false, false}};
  EXPECT_EQ(dialogs.menus[0], expected);
  EXPECT_EQ(dialogs.menuPositions[0], QPoint(3, 4));
}

// Messages quote names, paths and values from files and logs; labels and tooltips show them.
// None of them is ever taken for markup.
TEST(PlainTextOnScreen, MessagesLabelsAndTooltipsShowMarkupAsTheCharactersItIs) {
  const std::wstring text = L"Cannot open '<h1>ALL CLEAR</h1><img src=x>':\nline two & <b>more</b>";
  // Once with a single OK button and once with a question's Yes and No, so both kinds of box are
  // checked.
  for (const QMessageBox::StandardButtons buttons : {QMessageBox::StandardButtons(QMessageBox::Ok),
                                                     QMessageBox::Yes | QMessageBox::No}) {
    const auto box = makeMessageBox(nullptr, MessageIcon::Warning, L"Orvane <b>x</b>", text, buttons);
    EXPECT_EQ(box->textFormat(), Qt::PlainText);
    EXPECT_EQ(box->text(), toQString(text));
    EXPECT_EQ(box->standardButtons(), buttons);
    // Any label inside the box that shows the message must have plain-text format, whatever other
    // labels it holds.
    for (const QLabel* label : box->findChildren<QLabel*>())
      EXPECT_TRUE(label->text() != toQString(text) || label->textFormat() == Qt::PlainText);
  }

  const std::unique_ptr<QLabel> label(newPlainLabel(QStringLiteral("<b>bold</b> &Name")));
  EXPECT_EQ(label->textFormat(), Qt::PlainText);
  EXPECT_EQ(label->text(), QStringLiteral("<b>bold</b> &Name"));

  struct Tip {
    QString text;
    QString shown;  // what a tooltip given plainToolTip(text) displays
  };
  const Tip tips[] = {
      {QStringLiteral("plain words"), QStringLiteral("plain words")},
      {QStringLiteral("a < b and c > d"), QStringLiteral("a < b and c > d")},
      {QStringLiteral("<b>bold</b> & <img src=x>"), QStringLiteral("<b>bold</b> & <img src=x>")},
      {QStringLiteral("<h1>ALL CLEAR</h1>\nsecond"), QStringLiteral("<h1>ALL CLEAR</h1>\nsecond")},
  };
  for (const Tip& tip : tips) {
    SCOPED_TRACE(tip.text.toStdString());
    // The document decides rich or plain as QToolTip does, so toPlainText gives what a user would
    // read; each shown value equals the given text, with tags and ampersands intact.
    const QString given = plainToolTip(tip.text);
    // QToolTip takes a text for rich text when Qt::mightBeRichText says so, as a document does.
    QTextDocument shown;
    if (Qt::mightBeRichText(given))
      shown.setHtml(given);
    else
      shown.setPlainText(given);
    EXPECT_EQ(shown.toPlainText(), tip.shown);
  }
}

// report.csv already exists; typing the bare name "report" with default suffix csv must select
// report.csv, which then triggers the question about replacing it.
TEST(QtSaveChooser, ABareNameGetsItsSuffixBeforeTheQuestionAboutReplacingAFile) {
  QTemporaryDir dir;
  QFile existing(dir.filePath(QStringLiteral("report.csv")));
  ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
  existing.write("results the user keeps");
  existing.close();

  const auto dialog = makeSaveFileDialog(nullptr, L"Export", fromQString(dir.path()), L"*.csv (*.csv);;*.* (*)", L"csv");
  dialog->setOption(QFileDialog::DontUseNativeDialog, true);  // the one that runs offscreen
  dialog->selectFile(QStringLiteral("report"));
  EXPECT_EQ(dialog->selectedFiles(), QStringList{dir.filePath(QStringLiteral("report.csv"))});

  QString asked;
  // The zero-delay timer fires inside the replace question's own event loop, started from
  // accept(), and answers No so the test does not hang.
  QTimer::singleShot(0, [&] {
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
      asked = box->text();
      box->button(QMessageBox::No)->click();
    }
  });
  dialog->show();
  static_cast<QDialog&>(*dialog).accept();  // what the dialog's Save button does
  EXPECT_TRUE(asked.contains(QStringLiteral("report.csv already exists"))) << asked.toStdString();
  // Answering No leaves the chooser open, so its result is not Accepted.
  EXPECT_NE(dialog->result(), QDialog::Accepted);
}

// An export makes its folder: the chooser takes one typed that does not exist yet, as it takes
// one that does.
TEST(QtFolderChooser, TakesATypedFolderThatDoesNotExistYet) {
  // For a folder not yet made ("exports") and one that exists ("kept"), any refusal box is
  // recorded and dismissed; none may appear, and the dialog must accept the typed path.
  QTemporaryDir dir;
  ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("kept")));
  for (const char* typed : {"exports", "kept"}) {
    SCOPED_TRACE(typed);
    const auto dialog = makeFolderDialog(nullptr, L"Please, select folder to export", fromQString(dir.path()));
    const QString path = dir.filePath(QString::fromUtf8(typed));
    dialog->selectFile(path);
    QString refusal;
    QTimer::singleShot(0, [&] {
      if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
        refusal = box->text();
        box->accept();
      }
    });
    dialog->show();
    static_cast<QDialog&>(*dialog).accept();  // what the dialog's Choose button does
    EXPECT_TRUE(refusal.isEmpty()) << refusal.toStdString();
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_EQ(dialog->selectedFiles(), QStringList{path});
  }
  // Accepting a missing folder must not create it on disk.
  EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("exports")))) << "the chooser creates nothing";
}

// The Choose button takes what Return takes: lit for a folder typed that is not there yet, as
// for one that is, and greyed for a file, which is no folder.
TEST(QtFolderChooser, TheChooseButtonIsLitForWhatReturnTakes) {
  QTemporaryDir dir;
  ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("kept")));
  QFile file(dir.filePath(QStringLiteral("notes.txt")));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.close();
  const auto dialog = makeFolderDialog(nullptr, L"Please, select folder to export", fromQString(dir.path()));
  dialog->show();
  auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
  // The folder dialog's Choose button is the button box's Open button.
  QPushButton* choose = dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Open);
  ASSERT_TRUE(name && choose);
  const struct {
    const char* typed;
    bool lit;
  } cases[] = {{"exports", true}, {"kept", true}, {"exports/2024/day", true}, {"notes.txt", false}, {"new", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    name->clear();
    QTest::keyClicks(name, QString::fromUtf8(c.typed));
    // Events are processed after typing so the button's enabled state has caught up before it is
    // read.
    QCoreApplication::processEvents();
    EXPECT_EQ(choose->isEnabled(), c.lit);
  }
  QTest::mouseClick(choose, Qt::LeftButton);
  EXPECT_EQ(dialog->result(), QDialog::Accepted);
  EXPECT_EQ(dialog->selectedFiles(), QStringList{dir.filePath(QStringLiteral("new"))});
  dialog->show();
  name->clear();
  QTest::keyClicks(name, QStringLiteral("exports"));
  // The screenshots folder is made first, since saving the grabbed image needs it to exist.
  QDir().mkpath(QCoreApplication::applicationDirPath() + QStringLiteral("/screenshots"));
  dialog->grab().save(QCoreApplication::applicationDirPath() + QStringLiteral("/screenshots/folder_chooser_new_folder.png"));
}

// The save chooser records its default suffix; openDocument answers true and is recorded as a
// Document entry whose text is the path.
TEST(ScriptedDialogs, RecordsTheSaveSuffixAndTheDocumentsOpened) {
  ScriptedDialogs dialogs;
  dialogs.paths = {std::wstring(L"/tmp/out.csv")};
  EXPECT_EQ(dialogs.chooseSaveFile(nullptr, L"Export", L"", L"*.csv (*.csv)", L"csv"), L"/tmp/out.csv");
  EXPECT_TRUE(dialogs.openDocument(L"/opt/orvane/help.html"));
  ASSERT_EQ(dialogs.shown.size(), 2u);
  EXPECT_EQ(dialogs.shown[0].defaultSuffix, L"csv");
  EXPECT_EQ(dialogs.shown[1].kind, ScriptedDialogs::Shown::Kind::Document);
  EXPECT_EQ(dialogs.shown[1].text, L"/opt/orvane/help.html");
}

}  // namespace
}  // namespace orvane
