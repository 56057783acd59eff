// Choosing a severity for marked events: the proposals, the accepted numbers and the locale.
#include "console/pages/results/severity_dialog.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>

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

TEST(CAssignSeverityDlg, ChoosingALevelProposesItsMembershipAndOkNeedsANumberFromZeroToOne) {
  // The dialog shows and reads numbers in the user's locale: this test's user writes 0.5, the
  // next one's 0,5, whatever the locale of the test run.
  struct CLocale {
    const QLocale previous;
    CLocale() { QLocale::setDefault(QLocale::c()); }
    ~CLocale() { QLocale::setDefault(previous); }
  } cLocale;
  CAssignSeverityDlg dialog({0.1f, 0.3f, 0.5f}, nullptr);
  EXPECT_EQ(dialog.membershipEdit()->text(), QStringLiteral("0.09"));
  EXPECT_TRUE(dialog.retrainingBox()->isChecked());
  dialog.levelBox()->setCurrentIndex(3);
  EXPECT_EQ(dialog.membershipEdit()->text(), QStringLiteral("0.75"));
  dialog.adjustSize();
  dialog.grab().save(QStringLiteral("/tmp/orvane-severity-dialog.png"));

  struct Case {
    const char* text;
    bool accepted;
  };
  for (const Case c : {Case{"0", true}, Case{"1", true}, Case{"0.5", true}, Case{"1.01", false}, Case{"-0.1", false},
                       Case{"high", false}, Case{"", false}, Case{"nan", false}}) {
    dialog.membershipEdit()->setText(QString::fromLatin1(c.text));
    EXPECT_EQ(dialog.okButton()->isEnabled(), c.accepted) << c.text;
    EXPECT_EQ(dialog.membership().has_value(), c.accepted) << c.text;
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

}  // namespace
}  // namespace orvane
