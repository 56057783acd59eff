// The value dialogs of the list file editor offscreen: what OK takes, what it refuses (the
// dialog then stays open), and Cancel.
#include "console/pages/baseline/list_value_dialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QDialogButtonBox>
#include <QFontMetrics>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <memory>

#include "platform/ui/qt_text.h"
#include "platform/ui/scripted_dialogs.h"
#include "platform/ui/whole_title.h"

namespace orvane {
namespace {

// ScriptedDialogs records each message box instead of showing it, and ScopedUserDialogs routes the
// code's messages to it for the test's lifetime; declared after dialogs, scope is built after it
// and torn down before it.
struct ValueDialogs : ::testing::Test {
  ScriptedDialogs dialogs;
  ScopedUserDialogs scope{dialogs};
};

// Presses a button of the dialog that exec() shows next.
void pressWhenShown(QDialogButtonBox::StandardButton which) {
  // A zero-delay timer fires only once an event loop runs, which is inside the exec() that comes
  // next, so the modal dialog is already active when the button is looked up.
  QTimer::singleShot(0, [which] {
    QApplication::activeModalWidget()->findChild<QDialogButtonBox*>()->button(which)->click();
  });
}

TEST_F(ValueDialogs, NumberAndAddressTakeOnlyWhatReadsAsTheirKind) {
  enum Kind { number, address };
  struct Case {
    Kind kind;
    const char* typed;
    // Any case that leaves taken null must also give why, the exact text the refusal shows.
    const wchar_t* taken;  // nullptr: refused, saying why
    const wchar_t* why = L"";
  };
  const Case cases[] = {
      {number, " 8080 ", L"8080"},
      {number, "0", nullptr, L"Wrong Number: 0 is below 1. A port is a number from 1 to 65535."},
      {number, "-1", nullptr, L"Wrong Number: -1 is below 1. A port is a number from 1 to 65535."},
      {number, "65535", L"65535"},
      {number, "65536", nullptr, L"Wrong Number: 65536 is above 65535. A port is a number from 1 to 65535."},
      {number, "80a", nullptr, L"Wrong Number: 80a is not a whole number. A port is a number from 1 to 65535."},
      {number, "", nullptr, L"Wrong Number: a port is a number from 1 to 65535"},
      {address, "10.0.0.1", L"10.0.0.1"},
      {address, "300.1.1.1", nullptr, L"Wrong IP Address"},
      {address, "10.0.0", nullptr, L"Wrong IP Address"},
  };
  for (const Case& c : cases) {
    // Cleared so each case counts only the messages its own accept() raised.
    dialogs.shown.clear();
    std::unique_ptr<ParsedValueDialog> dialog;
    if (c.kind == number)
      dialog = std::make_unique<CEditNumDlg>(L"", nullptr);
    else
      dialog = std::make_unique<CEditIPDlg>(L"", nullptr);
    dialog->edit()->setText(QString::fromUtf8(c.typed));
    // A refused accept() leaves the result as it was, so forcing Rejected first makes a Rejected
    // result afterwards mean the dialog stayed open.
    dialog->setResult(QDialog::Rejected);
    // Called without exec(): the dialog checks the text at once, and its result and any message
    // can be read right after.
    dialog->accept();
    if (c.taken) {
      EXPECT_EQ(dialog->result(), QDialog::Accepted) << c.typed;
      // The typed text is trimmed, so " 8080 " comes back as "8080".
      EXPECT_EQ(dialog->value(), c.taken);
      EXPECT_TRUE(dialogs.shown.empty()) << c.typed;
    } else {
      EXPECT_EQ(dialog->result(), QDialog::Rejected) << c.typed << " stays open";
      ASSERT_EQ(dialogs.shown.size(), 1u) << c.typed;
      EXPECT_EQ(dialogs.shown[0].icon, MessageIcon::Critical);
      EXPECT_EQ(dialogs.shown[0].caption, c.kind == number ? L"Specify a Number" : L"Specify IP Address");
      EXPECT_EQ(dialogs.shown[0].text, c.why);
    }
  }
}

TEST_F(ValueDialogs, TheNumberDialogStartsFromTheValueAndTakesFiveDigitsAtMost) {
  CEditNumDlg dialog(L"443", nullptr);
  EXPECT_EQ(fromQString(dialog.windowTitle()), L"Specify a Number");
  EXPECT_EQ(dialog.edit()->text(), "443");
  // The edit keeps at most five characters even for text set by code, so "123456" becomes "12345".
  dialog.edit()->setText("123456");
  EXPECT_EQ(dialog.edit()->text(), "12345");
  // Saved only for a person to look at; nothing here checks the picture.
  dialog.grab().save("/tmp/orvane-edit-num-dialog.png");
  CEditIPDlg address(L"192.168.0.1", nullptr);
  EXPECT_EQ(fromQString(address.windowTitle()), L"Specify IP Address");
  EXPECT_EQ(address.edit()->text(), "192.168.0.1");
  address.grab().save("/tmp/orvane-edit-ip-dialog.png");
}

TEST_F(ValueDialogs, TheServiceDialogOffersTheServicesSortedAndRefusesAnEmptyOneSilently) {
  CEditStrDlg dialog({L"smtp", L"http", L"dns"}, L" telnet ", nullptr);
  EXPECT_EQ(fromQString(dialog.windowTitle()), L"Specify a Service");
  QStringList offered;
  for (int i = 0; i < dialog.combo()->count(); ++i) offered << dialog.combo()->itemText(i);
  // The starting value " telnet " is trimmed and put first, and the offered services follow in
  // sorted order.
  EXPECT_EQ(offered, (QStringList{"telnet", "dns", "http", "smtp"}));
  EXPECT_EQ(dialog.value(), L"telnet");
  dialog.grab().save("/tmp/orvane-edit-str-dialog.png");

  // Text of spaces only is refused with no message; the Rejected result set below stays as it is.
  dialog.combo()->setCurrentText("  ");
  dialog.setResult(QDialog::Rejected);
  dialog.accept();
  EXPECT_EQ(dialog.result(), QDialog::Rejected);
  EXPECT_TRUE(dialogs.shown.empty());
  // Index 2 is "http" in the order telnet, dns, http, smtp.
  dialog.combo()->setCurrentIndex(2);
  dialog.accept();
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_EQ(dialog.value(), L"http");

  // A service already offered is not offered twice.
  CEditStrDlg listed({L"smtp", L"http"}, L"http", nullptr);
  // "http" is already offered, so only two items remain.
  EXPECT_EQ(listed.combo()->count(), 2);
  EXPECT_EQ(listed.value(), L"http");
}

// A port list kept as a column's values offers them in the service dialog, yet holds ports only.
TEST_F(ValueDialogs, TheServiceDialogOfAPortListOffersPortsInOrderAndTakesOnlyAPort) {
  CEditStrDlg dialog({L"443", L"22", L"abc", L"110", L"0"}, L"", nullptr, ListKind::Ports);
  QStringList offered;
  for (int i = 0; i < dialog.combo()->count(); ++i) offered << dialog.combo()->itemText(i);
  // For a port list, "abc" and "0" are dropped because they are not ports 1 to 65535. The rest are
  // sorted by number, so 22 comes before 110, which a text sort would reverse.
  EXPECT_EQ(offered, (QStringList{"22", "110", "443"}));
  // The screenshots folder is made first, since saving the image does not create missing folders.
  QDir().mkpath(QCoreApplication::applicationDirPath() + "/screenshots");
  dialog.grab().save(QCoreApplication::applicationDirPath() + "/screenshots/edit-port-service-dialog.png");
  const struct {
    const char* typed;
    bool taken;
    const wchar_t* why;
  } cases[] = {{"xyz-not-a-port", false, L"xyz-not-a-port is not a whole number"},
               {"0", false, L"0 is below 1"},
               {"65536", false, L"65536 is above 65535"},
               {"-1", false, L"-1 is below 1"},
               {"10.1.2.3", false, L"10.1.2.3 is not a whole number"},
               {"", false, nullptr},
               {" 8080 ", true, nullptr},
               {"22", true, nullptr}};
  // One dialog serves every case, so the result is reset to Rejected each time; otherwise an
  // earlier accepted case would leave Accepted behind.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    dialogs.shown.clear();
    dialog.combo()->setCurrentText(QString::fromUtf8(c.typed));
    dialog.setResult(QDialog::Rejected);
    dialog.accept();
    EXPECT_EQ(dialog.result(), c.taken ? QDialog::Accepted : QDialog::Rejected);
    // An empty entry gets the general message; any other refused text is named in it along with
    // the reason.
    const std::wstring told = c.why ? L"Wrong Number: " + std::wstring(c.why) + L". A port is a number from 1 to 65535."
                                    : L"Wrong Number: a port is a number from 1 to 65535";
    EXPECT_EQ(dialogs.messageTexts(), c.taken ? std::vector<std::wstring>{} : std::vector<std::wstring>{told});
  }
  // After the last case, "22", the value is the one last accepted.
  EXPECT_EQ(dialog.value(), L"22");
}

TEST_F(ValueDialogs, AskValueGivesTheValueAfterOkAndNothingAfterCancel) {
  CEditIPDlg cancelled(L"10.0.0.1", nullptr);
  pressWhenShown(QDialogButtonBox::Cancel);
  EXPECT_EQ(askValue(cancelled), std::nullopt);

  // The starting " 25" is trimmed, so OK gives "25".
  CEditNumDlg taken(L" 25", nullptr);
  pressWhenShown(QDialogButtonBox::Ok);
  EXPECT_EQ(askValue(taken), std::optional<std::wstring>(L"25"));

  // A refused value keeps the dialog open: Cancel then ends it with nothing.
  CEditNumDlg refused(L"99999", nullptr);
  // OK is refused here, since 99999 is above 65535, and the dialog stays open. Cancel is queued so
  // that it runs after the OK click has been handled, in the same still-running loop.
  QTimer::singleShot(0, [] {
    auto* buttons = QApplication::activeModalWidget()->findChild<QDialogButtonBox*>();
    buttons->button(QDialogButtonBox::Ok)->click();
    QMetaObject::invokeMethod(buttons, [buttons] { buttons->button(QDialogButtonBox::Cancel)->click(); },
                              Qt::QueuedConnection);
  });
  EXPECT_EQ(askValue(refused), std::nullopt);
  // Only the refusal of OK was shown; Cancel adds no message.
  EXPECT_EQ(dialogs.messageTexts(),
            std::vector<std::wstring>{L"Wrong Number: 99999 is above 65535. A port is a number from 1 to 65535."});
}

// A value dialog is as wide as its title needs, so the window manager shows "Specify a Service"
// whole rather than "Specify... Service"; shown, each is at least that wide.
TEST_F(ValueDialogs, EachValueDialogIsWideEnoughForItsWholeTitle) {
  std::vector<std::unique_ptr<ListValueDialog>> shown;
  shown.push_back(std::make_unique<CEditNumDlg>(L"", nullptr));
  shown.push_back(std::make_unique<CEditIPDlg>(L"", nullptr));
  shown.push_back(std::make_unique<CEditStrDlg>(std::vector<std::wstring>{L"http"}, L"", nullptr));
  const QString folder = QApplication::applicationDirPath() + QStringLiteral("/screenshots");
  QDir().mkpath(folder);
  for (const auto& dialog : shown) {
    SCOPED_TRACE(dialog->windowTitle().toStdString());
    QFont bold = dialog->font();
    bold.setBold(true);
    // The bold font stands for the title bar's font. The extra quarter leaves room for its
    // buttons: a title 160 pixels wide needs a minimum width above 200.
    EXPECT_GT(dialog->minimumWidth(), QFontMetrics(bold).horizontalAdvance(dialog->windowTitle()) * 5 / 4)
        << "beside the title, room for the title bar's buttons";
    EXPECT_GE(dialog->minimumWidth(), widthForWholeTitle(*dialog));
    dialog->show();
    // The check is repeated after show(), because the width shown can differ from the minimum
    // asked for.
    EXPECT_GE(dialog->width(), widthForWholeTitle(*dialog));
    // Spaces in the title become underscores in the file name, for example
    // list_value_dialog_Specify_a_Number.png.
    dialog->grab().save(folder + QStringLiteral("/list_value_dialog_") +
                        dialog->windowTitle().replace(QLatin1Char(' '), QLatin1Char('_')) + QStringLiteral(".png"));
  }
}

}  // namespace
}  // namespace orvane
