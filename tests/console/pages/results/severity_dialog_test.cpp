// Choosing a severity for marked events: the proposals, the numbers taken and refused, and the
// user's number format beside the point.
#include "console/pages/results/severity_dialog.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>

#include "platform/ui/scripted_dialogs.h"

namespace orvane {
namespace {

TEST(CAssignSeverityDlg, ProposalsStayInsideEachLevelsBand) {
  struct Case {
    std::array<float, 3> thresholds;
    std::array<float, kSeverityLevels> proposals;
  };
  for (const Case& c : {Case{{0.1f, 0.3f, 0.5f}, {0.09f, 0.27f, 0.45f, 0.75f}},
                        // 0.9 x 0.27 would fall below 0.25, into the level above: the band's middle instead.
                        Case{{0.25f, 0.27f, 0.5f}, {0.225f, 0.26f, 0.45f, 0.75f}}}) {
    for (int level = 0; level < kSeverityLevels; ++level)
      EXPECT_NEAR(proposedMembership(c.thresholds, level), c.proposals[static_cast<std::size_t>(level)], 1e-6f)
          << c.thresholds[0] << " " << c.thresholds[1] << " level " << level;
  }
}

// The user's number format for one scope (Qt's default locale, which the dialog reads).
struct UserNumbers {
  const QLocale previous;
  explicit UserNumbers(const QLocale& locale) { QLocale::setDefault(locale); }
  ~UserNumbers() { QLocale::setDefault(previous); }
};

TEST(CAssignSeverityDlg, ChoosingALevelProposesItsMembershipAndOkRefusesWhatIsNoNumberFromZeroToOne) {
  const UserNumbers c(QLocale::c());
  ScriptedDialogs boxes;
  const ScopedUserDialogs boxesInUse(boxes);
  CAssignSeverityDlg dialog({0.1f, 0.3f, 0.5f}, nullptr);
  EXPECT_EQ(dialog.membershipEdit()->text(), QStringLiteral("0.09"));
  EXPECT_TRUE(dialog.retrainingBox()->isChecked());
  dialog.levelBox()->setCurrentIndex(3);
  EXPECT_EQ(dialog.membershipEdit()->text(), QStringLiteral("0.75"));
  dialog.adjustSize();
  dialog.grab().save(QStringLiteral("/tmp/orvane-severity-dialog.png"));

  // OK is never greyed: a value the dialog cannot take is refused when OK is pressed, in words
  // that name the form it takes, and the dialog stays open.
  struct Case {
    const char* text;
    bool accepted;
    const wchar_t* refusal;
  };
  for (const Case c : {Case{"0", true, L""}, Case{"1", true, L""}, Case{"0.5", true, L""},
                       Case{"1.01", false, L"\"1.01\" is not a valid \"Membership Value\": enter a number between 0 and 1, as 0.5."},
                       Case{"-0.1", false, L"\"-0.1\" is not a valid \"Membership Value\": enter a number between 0 and 1, as 0.5."},
                       Case{"high", false, L"\"high\" is not a number: for \"Membership Value\", enter a number between 0 and 1, as 0.5."},
                       Case{"", false, L"\"Membership Value\" is empty: enter a number between 0 and 1, as 0.5."},
                       Case{"nan", false, L"\"nan\" is not a number: for \"Membership Value\", enter a number between 0 and 1, as 0.5."}}) {
    SCOPED_TRACE(c.text);
    dialog.setResult(QDialog::Rejected);
    boxes.shown.clear();
    dialog.membershipEdit()->setText(QString::fromLatin1(c.text));
    EXPECT_TRUE(dialog.okButton()->isEnabled());
    EXPECT_EQ(dialog.membership().has_value(), c.accepted);
    dialog.okButton()->click();
    EXPECT_EQ(dialog.result(), c.accepted ? QDialog::Accepted : QDialog::Rejected);
    EXPECT_EQ(boxes.messageTexts(), c.accepted ? std::vector<std::wstring>{} : std::vector<std::wstring>{c.refusal});
  }
}

TEST(CAssignSeverityDlg, NumbersAreShownAndReadInTheUserLocale) {
  const QLocale previous;
  QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
  {
    CAssignSeverityDlg dialog({0.1f, 0.3f, 0.5f}, nullptr);
    EXPECT_EQ(dialog.membershipEdit()->text(), QStringLiteral("0,09"));
    dialog.membershipEdit()->setText(QStringLiteral("0,5"));
    EXPECT_TRUE(dialog.okButton()->isEnabled());
    EXPECT_EQ(dialog.membership(), 0.5f);
  }
  QLocale::setDefault(previous);
}

TEST(CAssignSeverityDlg, TheUsersNumberFormatAndThePointAreBothTakenAndTheLabelSaysWhichIsShown) {
  // A German user writes 0,5, an Egyptian one ٠٫٥ (Arabic-Indic digits and decimal mark); both
  // may write 0.5, as every other page takes it. What neither form reads is refused naming both.
  struct User {
    QLocale locale;
    QString shown;      // the proposal for Critical (0.09) as shown
    QString ownHalf;    // one half in the user's format
    const wchar_t* forms;
    QString other;      // a mark of neither form
  };
  const QString arabicHalf = QStringLiteral("\u0660\u066B\u0665");
  for (const User& user :
       {User{QLocale(QLocale::German, QLocale::Germany), QStringLiteral("0,09"), QStringLiteral("0,5"), L"0,5 or 0.5",
             QStringLiteral("0;5")},
        User{QLocale(QLocale::Arabic, QLocale::Egypt), QStringLiteral("\u0660\u066B\u0660\u0669"), arabicHalf,
             L"\u0660\u066B\u0665 or 0.5", QStringLiteral("0,5")}}) {
    SCOPED_TRACE(user.locale.name().toStdString());
    const UserNumbers numbers(user.locale);
    ScriptedDialogs boxes;
    const ScopedUserDialogs boxesInUse(boxes);
    CAssignSeverityDlg dialog({0.1f, 0.3f, 0.5f}, nullptr);
    EXPECT_EQ(dialog.membershipEdit()->text(), user.shown);
    EXPECT_TRUE(dialog.formNote()->text().contains(user.ownHalf)) << dialog.formNote()->text().toStdString();
    EXPECT_TRUE(dialog.formNote()->text().contains(QStringLiteral("0.5"))) << dialog.formNote()->text().toStdString();
    dialog.adjustSize();
    QDir().mkpath(QCoreApplication::applicationDirPath() + QStringLiteral("/screenshots"));
    EXPECT_TRUE(dialog.grab().save(QCoreApplication::applicationDirPath() + QStringLiteral("/screenshots/severity_dialog_") +
                                   user.locale.name() + QStringLiteral(".png")));

    for (const QString& half : {QStringLiteral("0.5"), user.ownHalf, QStringLiteral(" 0.5 ")}) {
      dialog.membershipEdit()->setText(half);
      EXPECT_EQ(dialog.membership(), 0.5f) << half.toStdString();
    }
    dialog.membershipEdit()->setText(user.other);
    EXPECT_FALSE(dialog.membership().has_value());
    dialog.okButton()->click();
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_EQ(boxes.messageTexts(),
              std::vector<std::wstring>{L"\"" + user.other.toStdWString() +
                                        L"\" is not a number: for \"Membership Value\", enter a number between 0 and 1, as " +
                                        user.forms + L"."});
    dialog.membershipEdit()->setText(user.ownHalf);
    dialog.okButton()->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.membership(), 0.5f);
  }
}


TEST(CAssignSeverityDlg, EveryProposalItShowsOkTakesBackInEveryLocale) {
  // Thresholds near the tiny memberships of some log types: proposals far below 0.0001, which
  // some locales would write in an exponent form of their own signs.
  const std::array<float, 3> tiny{0.00005f, 0.00008f, 0.5f};
  for (const QLocale& locale : {QLocale::c(), QLocale(QLocale::German, QLocale::Germany), QLocale(QLocale::Arabic, QLocale::Egypt),
                                QLocale(QLocale::Persian, QLocale::Iran), QLocale(QLocale::Turkish, QLocale::Turkey)}) {
    SCOPED_TRACE(locale.name().toStdString());
    const UserNumbers numbers(locale);
    ScriptedDialogs boxes;
    const ScopedUserDialogs boxesInUse(boxes);
    for (const std::array<float, 3>& thresholds : {tiny, std::array<float, 3>{1e-7f, 2e-6f, 0.3f}, std::array<float, 3>{0.1f, 0.3f, 0.5f}}) {
      CAssignSeverityDlg dialog(thresholds, nullptr);
      for (int level = 0; level < kSeverityLevels; ++level) {
        dialog.levelBox()->setCurrentIndex(level);
        const QString shown = dialog.membershipEdit()->text();
        SCOPED_TRACE(shown.toStdString());
        const float proposal = proposedMembership(thresholds, level);
        ASSERT_TRUE(dialog.membership().has_value());
        EXPECT_NEAR(*dialog.membership(), proposal, proposal * 1e-5f);
        dialog.setResult(QDialog::Rejected);
        dialog.okButton()->click();
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
      }
    }
    EXPECT_EQ(boxes.messageTexts(), std::vector<std::wstring>{});
  }
  const UserNumbers c(QLocale::c());
  CAssignSeverityDlg dialog(tiny, nullptr);
  EXPECT_EQ(dialog.membershipEdit()->text(), QStringLiteral("0.000045"));
}

}  // namespace
}  // namespace orvane
