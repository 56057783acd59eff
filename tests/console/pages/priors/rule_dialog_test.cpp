// The "Rule Properties" dialog driven while it runs modally: a new rule's defaults, the
// condition deciding OK, memberships refused before anything is written, and Cancel.
#include "console/pages/priors/rule_dialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>

#include "analysis/filter/filter_as_text_visitor.h"
#include "analysis/filter/filter_grammar.h"
#include "tests/console/pages/model_shape/model_shape_fixture.h"

namespace orvane {
namespace {

// The dialog's fields, found by their object names.
struct RuleFields {
  // Each field is found by the object name the dialog gives it; OK and Cancel come from the
  // dialog's button box.
  explicit RuleFields(QDialog& d)
      : dialog(d),
        name(d.findChild<QLineEdit*>(kRuleNameField)),
        membership(d.findChild<QLineEdit*>(kRuleMembershipField)),
        disabled(d.findChild<QCheckBox*>(kRuleDisabledField)),
        condition(d.findChild<QPlainTextEdit*>(kRuleConditionField)),
        note(d.findChild<QLabel*>(kRuleConditionNote)),
        ok(d.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)),
        cancel(d.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Cancel)) {}
  QDialog& dialog;
  QLineEdit* name;
  QLineEdit* membership;
  QCheckBox* disabled;
  QPlainTextEdit* condition;
  QLabel* note;
  QPushButton* ok;
  QPushButton* cancel;
};

// Runs work on the dialog's fields once it is open.
template <class Work>
void whenRuleDialogOpens(Work work) {
  // Work runs from the event loop while editRule blocks in the modal dialog, and a dialog that
  // work leaves open is then cancelled.
  testing::whenDialogOpens([work](QDialog& dialog) {
    RuleFields fields(dialog);
    work(fields);
  });
}

// The bytes and url columns, so that conditions naming them can be parsed.
ModelColumns columns() { return testing::bytesAndUrlColumns(); }

EventRule newRule() {
  // The defaults the dialog is expected to show for a new rule.
  EventRule rule;
  rule.name = L"New Rule";
  rule.membership = 0.01f;
  return rule;
}

EventRule existingRule() {
  EventRule rule;
  rule.name = L"Mail relays";
  rule.membership = 0.75f;
  rule.disabled = true;
  const ModelColumns model = columns();
  // The condition is parsed against the same columns the dialog gets, so the dialog can show it as
  // filterToText writes it.
  rule.filter = parseFilterText(L"url = 'smtp' And bytes < 500", &model).filter;
  return rule;
}

void expectSameRule(const EventRule& a, const EventRule& b) {
  EXPECT_EQ(a.name, b.name);
  EXPECT_EQ(a.membership, b.membership);
  EXPECT_EQ(a.disabled, b.disabled);
  // Compares the parsed filters themselves, not their text.
  EXPECT_EQ(a.filter, b.filter) << "the very same condition";
}

class RuleDialogTest : public ::testing::Test {
 protected:
  // Message boxes go to the scripted dialogs for the test's lifetime, so a refused entry is
  // recorded instead of waiting for a user.
  ScriptedDialogs dialogs;
  ScopedUserDialogs scope{dialogs};
};

TEST_F(RuleDialogTest, ANewRuleStartsWithItsDefaultsAndAValidConditionEnablesOk) {
  EventRule rule = newRule();
  whenRuleDialogOpens([](RuleFields& f) {
    EXPECT_EQ(f.dialog.windowTitle(), QStringLiteral("Rule Properties"));
    EXPECT_EQ(f.name->text(), QStringLiteral("New Rule"));
    EXPECT_EQ(f.membership->text(), QStringLiteral("0.01"));
    EXPECT_FALSE(f.disabled->isChecked());
    EXPECT_TRUE(f.condition->toPlainText().isEmpty());
    // With an empty condition OK is disabled and the note is not empty. An unfinished condition
    // keeps OK disabled as well.
    EXPECT_FALSE(f.ok->isEnabled());
    EXPECT_FALSE(f.note->text().isEmpty());
    f.condition->setPlainText(QStringLiteral("bytes >"));
    EXPECT_FALSE(f.ok->isEnabled()) << "an unfinished condition";
    f.condition->setPlainText(QStringLiteral("bytes > 1000 Or url Like '%.exe'"));
    EXPECT_TRUE(f.ok->isEnabled());
    EXPECT_TRUE(f.note->text().isEmpty());
    testing::saveScreenshot(&f.dialog, "rule_dialog.png", f.dialog.sizeHint());
    // OK closes the dialog, so editRule returns true. The condition is written back as
    // filterToText gives it, and the membership stays at 0.01.
    f.ok->click();
  });
  EXPECT_TRUE(editRule(rule, columns(), nullptr));
  EXPECT_EQ(filterToText(rule.filter), L"(bytes>1000 OR url LIKE '%.exe')");
  EXPECT_FLOAT_EQ(rule.membership, 0.01f);
}

TEST_F(RuleDialogTest, AMembershipOutsideZeroToOneKeepsTheDialogOpenAndTheRuleUntouched) {
  // The empty string is refused along with text and values outside 0 to 1.
  for (const QString& bad : {QStringLiteral("abc"), QStringLiteral("1.5"), QStringLiteral("-0.1"), QStringLiteral("")}) {
    EventRule rule = existingRule();
    const EventRule before = rule;
    // Cleared for each case, so the single message counted below belongs to this entry.
    dialogs.shown.clear();
    whenRuleDialogOpens([&bad](RuleFields& f) {
      f.name->setText(QStringLiteral("Renamed"));
      f.membership->setText(bad);
      // OK is refused: the dialog stays open and one message appears. Cancel then ends the dialog,
      // so editRule returns false and neither the new name nor the membership reaches the rule.
      f.ok->click();
      EXPECT_TRUE(f.dialog.isVisible()) << bad.toStdString();
      f.cancel->click();
    });
    EXPECT_FALSE(editRule(rule, columns(), nullptr));
    ASSERT_EQ(dialogs.shown.size(), 1u) << bad.toStdString();
    EXPECT_EQ(dialogs.shown[0].caption, L"Invalid Entry!");
    expectSameRule(rule, before);
  }
}

TEST_F(RuleDialogTest, OkWritesEveryFieldAndCancelLeavesTheRule) {
  EventRule rule = existingRule();
  const EventRule before = rule;
  whenRuleDialogOpens([](RuleFields& f) {
    // An existing condition is shown as filterToText writes it, not as it was first typed.
    EXPECT_EQ(f.condition->toPlainText(), QStringLiteral("(url='smtp' AND bytes<500)"));
    EXPECT_TRUE(f.disabled->isChecked());
    // Clearing the condition disables OK. Cancel then leaves every field of the rule unchanged,
    // including the name just edited.
    f.condition->clear();
    EXPECT_FALSE(f.ok->isEnabled()) << "a rule needs a condition";
    f.name->setText(QStringLiteral("Changed"));
    f.cancel->click();
  });
  EXPECT_FALSE(editRule(rule, columns(), nullptr));
  expectSameRule(rule, before);

  // A second run over the same rule changes every field and confirms with OK.
  whenRuleDialogOpens([](RuleFields& f) {
    f.name->setText(QStringLiteral("Large mail"));
    f.membership->setText(QStringLiteral("0.5"));
    f.disabled->setChecked(false);
    f.condition->setPlainText(QStringLiteral("url = 'smtp' And bytes > 10000"));
    f.ok->click();
  });
  EXPECT_TRUE(editRule(rule, columns(), nullptr));
  EXPECT_EQ(rule.name, L"Large mail");
  EXPECT_FLOAT_EQ(rule.membership, 0.5f);
  EXPECT_FALSE(rule.disabled);
  EXPECT_EQ(filterToText(rule.filter), L"(url='smtp' AND bytes>10000)");
  // A valid edit raises no message box.
  EXPECT_TRUE(dialogs.shown.empty());
}

}  // namespace
}  // namespace orvane
