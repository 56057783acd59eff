// The "Rules" list in a real chart control over a family file: its columns and rows, the menu
// and its commands (through the list's own context menu, with the rule dialog driven while it
// runs), and a save that fails leaving the list and the file as they were.
#include "console/pages/priors/rules_rows.h"

#include <gtest/gtest.h>

#include <QDialog>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include "analysis/filter/filter_as_text_visitor.h"
#include "analysis/filter/filter_grammar.h"
#include "console/pages/priors/rule_dialog.h"
#include "tests/console/pages/priors/priors_list_fixture.h"

namespace orvane {
namespace {

using RuleRows = RuleListCallback;

class RulesList : public testing::PriorsListTest {
 protected:
  // The columns are kept in the fixture so stored rules can be parsed and loaded against them.
  void SetUp() override {
    PriorsListTest::SetUp();
    columns = testing::bytesAndUrlColumns();
    document()->saveModelColumns(columns);
  }
  // Each rule gets membership 0.25 and its condition parsed against the columns, and is appended
  // after the rules before it.
  void storeRules(std::initializer_list<std::pair<const wchar_t*, const wchar_t*>> rules) {
    EventRuleList list;
    for (const auto& [name, condition] : rules) {
      EventRule rule;
      rule.name = name;
      rule.membership = 0.25f;
      rule.filter = parseFilterText(condition, &columns).filter;
      list.insert(rule, list.size());
    }
    document()->saveTrainingRules(list);
  }
  // Reads the rules back from the family file, so checks see what was saved rather than what the
  // list shows.
  EventRuleList storedRules() {
    EventRuleList rules;
    document()->loadTrainingRules(rules, columns, nullptr);
    return rules;
  }
  void show() {
    node = std::make_shared<RulesNode>(family);
    showList(*node);
  }
  template <class Work>
  static void whenOpen(Work work) {
    testing::whenDialogOpens(work);
  }

  ModelColumns columns;
  std::shared_ptr<RulesNode> node;
};

TEST_F(RulesList, AnEmptyListStillOffersCreateRule) {
  show();
  EXPECT_EQ(rowCount(), 0);
  // Choosing 0 closes the menu without a command, after its items have been recorded.
  rightClickBelowTheRows(0);
  ASSERT_EQ(dialogs.menus.size(), 1u);
  std::vector<std::wstring> texts;
  for (const auto& item : dialogs.menus[0]) texts.push_back(item.separator ? L"-" : item.text);
  // Separators are written as "-". All seven entries appear even with no rows, and Properties is
  // the default.
  EXPECT_EQ(texts, (std::vector<std::wstring>{L"Create rule", L"Delete rule(s)", L"-", L"Enable rule(s)",
                                              L"Disable rule(s)", L"-", L"Properties"}));
  EXPECT_TRUE(dialogs.menus[0].back().isDefault);
  EXPECT_EQ(node->GetDisplayName(0), L"Rules");
}

TEST_F(RulesList, CreatingARuleAndCancellingChangesNothing) {
  show();
  const std::string before = familyFile();
  // The dialog opens with the new-rule name and is rejected, so nothing is added or written.
  whenOpen([](QDialog& dialog) {
    EXPECT_EQ(dialog.findChild<QLineEdit*>(kRuleNameField)->text(), QStringLiteral("New Rule"));
    dialog.reject();
  });
  rightClickBelowTheRows(RuleRows::kCreateCommand);
  EXPECT_EQ(rowCount(), 0);
  // The file is compared byte for byte.
  EXPECT_EQ(familyFile(), before);
}

TEST_F(RulesList, ACreatedRuleIsListedLastAndSaved) {
  storeRules({{L"Web", L"url = 'http'"}});
  show();
  whenOpen([](QDialog& dialog) {
    dialog.findChild<QLineEdit*>(kRuleMembershipField)->setText(QStringLiteral("0.2"));
    dialog.findChild<QPlainTextEdit*>(kRuleConditionField)->setPlainText(QStringLiteral("bytes > 100"));
    dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
  });
  // Create lists the new rule last, whatever row it is given.
  choose(RuleRows::kCreateCommand, 0);
  ASSERT_EQ(rowCount(), 2);
  // The cells are the name, the membership, the zero-based position, the state and the condition
  // as filterToText writes it.
  EXPECT_EQ(row(1), (std::vector<std::wstring>{L"New Rule", L"0.2", L"1", L"Enabled", L"bytes>100"}));
  const EventRuleList saved = storedRules();
  ASSERT_EQ(saved.size(), 2u);
  EXPECT_EQ(saved.at(1).name, L"New Rule");
  EXPECT_EQ(filterToText(saved.at(1).filter), L"bytes>100");
  testing::saveScreenshot(controlOf(*view)->widget(), "rules_list.png", QSize(800, 300));
}

TEST_F(RulesList, DeletingTheFirstRuleMovesTheOthersUp) {
  storeRules({{L"A", L"bytes > 1"}, {L"B", L"bytes > 2"}, {L"C", L"bytes > 3"}});
  show();
  // Deleting row 0 renumbers the rest: B becomes position 0 and C position 1, and the file then
  // holds two rules with B first.
  choose(RuleRows::kDeleteCommand, 0);
  ASSERT_EQ(rowCount(), 2);
  EXPECT_EQ(row(0)[0], L"B");
  EXPECT_EQ(row(0)[2], L"0");
  EXPECT_EQ(row(1)[0], L"C");
  EXPECT_EQ(row(1)[2], L"1");
  const EventRuleList saved = storedRules();
  ASSERT_EQ(saved.size(), 2u);
  EXPECT_EQ(saved.at(0).name, L"B");
  choose(RuleRows::kDeleteCommand, -1);  // needs a row
  EXPECT_EQ(rowCount(), 2);
}

TEST_F(RulesList, DisablingAndEnablingARuleIsSavedAtOnce) {
  storeRules({{L"A", L"bytes > 1"}, {L"B", L"bytes > 2"}});
  show();
  // Each command is saved at once, as the rules read back from the file show, and only the chosen
  // rule changes.
  choose(RuleRows::kDisableCommand, 1);
  EXPECT_EQ(row(1)[3], L"Disabled");
  EXPECT_TRUE(storedRules().at(1).disabled);
  EXPECT_FALSE(storedRules().at(0).disabled);
  choose(RuleRows::kEnableCommand, 1);
  EXPECT_EQ(row(1)[3], L"Enabled");
  EXPECT_FALSE(storedRules().at(1).disabled);
  EXPECT_TRUE(dialogs.shown.empty());
}

TEST_F(RulesList, PropertiesEditTheRuleAndCancelLeavesIt) {
  storeRules({{L"A", L"bytes > 1"}});
  show();
  const std::string before = familyFile();
  // A double-click opens the same properties dialog as the menu command. Rejecting it leaves the
  // row and the file as they were.
  whenOpen([](QDialog& dialog) {
    dialog.findChild<QLineEdit*>(kRuleNameField)->setText(QStringLiteral("Changed"));
    dialog.reject();
  });
  callMethod(*rows(), L"onDblClick", {Variant(std::int32_t{0})});
  EXPECT_EQ(row(0)[0], L"A");
  EXPECT_EQ(familyFile(), before);
  // Accepting a new name updates the row and the saved rule together.
  whenOpen([](QDialog& dialog) {
    dialog.findChild<QLineEdit*>(kRuleNameField)->setText(QStringLiteral("Large"));
    dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
  });
  choose(RuleRows::kPropertiesCommand, 0);
  EXPECT_EQ(row(0)[0], L"Large");
  EXPECT_EQ(storedRules().at(0).name, L"Large");
}

TEST_F(RulesList, AFailedSaveIsShownAndLeavesTheListAndTheFile) {
  storeRules({{L"A", L"bytes > 1"}, {L"B", L"bytes > 2"}});
  show();
  // The file is replaced with unreadable text, so the save behind the delete fails.
  scratch.write("Custom Model/Model1.xml", "<not a model");
  choose(RuleRows::kDeleteCommand, 0);
  // One message appears, captioned with the list's name. The list keeps both rows, and the file
  // keeps the text written into it.
  ASSERT_EQ(dialogs.shown.size(), 1u);
  EXPECT_EQ(dialogs.shown[0].caption, L"Rules");
  EXPECT_EQ(rowCount(), 2);
  EXPECT_EQ(familyFile(), "<not a model");
}

}  // namespace
}  // namespace orvane
