/*
 * Modal dialog for one rule. editRule builds the dialog from the rule's fields, runs it, and
 * copies edited back only when it was accepted. Each change of the condition text is parsed again
 * into parsed_. That result drives the OK button and the note, and supplies the filter that
 * tryAccept stores. The membership text is checked only when OK is pressed.
 */
#include "console/pages/priors/rule_dialog.h"

#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "analysis/filter/filter_as_text_visitor.h"
#include "analysis/filter/filter_grammar.h"
#include "console/pages/common/page_numbers.h"
#include "platform/oleaut/com_error.h"
#include "platform/ui/qt_text.h"
#include "platform/ui/user_dialogs.h"
#include "platform/ui/plain_text.h"

namespace orvane {
namespace {

// Inclusive bounds that readDecimalNumber enforces on the membership.
constexpr double kLowestMembership = 0.0;
constexpr double kHighestMembership = 1.0;

class RuleDialog : public QDialog {
 public:
  // columns_ keeps a reference, so columns must outlive the dialog; editRule satisfies this
  // because the dialog lives only within that call.
  RuleDialog(const EventRule& rule, const ModelColumns& columns, QWidget* owner) : QDialog(owner), columns_(columns) {
    setWindowTitle(QStringLiteral("Rule Properties"));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    name_ = new QLineEdit(toQString(rule.name));
    name_->setObjectName(kRuleNameField);
    membership_ = new QLineEdit(toQString(floatText(rule.membership)));
    membership_->setObjectName(kRuleMembershipField);
    form->addRow(QStringLiteral("&Name:"), name_);
    form->addRow(QStringLiteral("&Membership:"), membership_);
    layout->addLayout(form);
    disabled_ = new QCheckBox(QStringLiteral("Rule is &disabled"));
    disabled_->setObjectName(kRuleDisabledField);
    disabled_->setChecked(rule.disabled);
    layout->addWidget(disabled_);
    auto* conditionLabel = newPlainLabel(QStringLiteral("Rule &Condition"));
    condition_ = new QPlainTextEdit(toQString(filterToText(rule.filter)));
    condition_->setObjectName(kRuleConditionField);
    // Tab moves focus instead of inserting a tab into the condition.
    condition_->setTabChangesFocus(true);
    // The buddy lets the label's &C mnemonic focus the condition field.
    conditionLabel->setBuddy(condition_);
    layout->addWidget(conditionLabel);
    layout->addWidget(condition_);
    note_ = newPlainLabel();
    note_->setObjectName(kRuleConditionNote);
    note_->setWordWrap(true);
    layout->addWidget(note_);
    buttons_ = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    layout->addWidget(buttons_);
    // Accepting goes through tryAccept, not accept, so an invalid membership can keep the dialog
    // open.
    connect(buttons_, &QDialogButtonBox::accepted, this, &RuleDialog::tryAccept);
    connect(buttons_, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(condition_, &QPlainTextEdit::textChanged, this, &RuleDialog::checkCondition);
    const QFontMetrics metrics(font());
    // The minimum width is about 70 average characters and the condition gets at least six lines,
    // both measured in the dialog's font.
    setMinimumWidth(metrics.averageCharWidth() * 70);
    condition_->setMinimumHeight(metrics.lineSpacing() * 6);
    // Run once here so the OK state and the note match the starting condition before any edit.
    checkCondition();
  }

  // What OK accepted.
  EventRule edited;

 private:
  void checkCondition() {
    const std::wstring text = fromQString(condition_->toPlainText());
    // Text made only of spaces, tabs, CR or LF counts as blank.
    const bool blank = text.find_first_not_of(L" \t\r\n") == std::wstring::npos;
    // Blank text is not parsed, and parsed_ is reset so no stale filter survives.
    parsed_ = blank ? FilterParseResult{} : parseFilterText(text, &columns_);
    // A parse must both report ok and yield a filter to count as valid.
    const bool valid = !blank && parsed_.ok && parsed_.filter;
    buttons_->button(QDialogButtonBox::Ok)->setEnabled(valid);
    if (blank) {
      note_->setText(QStringLiteral("A rule needs a condition."));
    } else if (!valid) {
      // errorOffset counts from zero and the note counts from one: an offset of 4 reads "character
      // 5".
      note_->setText(QStringLiteral("The condition is not a filter from character %1 on.").arg(parsed_.errorOffset + 1));
    } else {
      note_->clear();
    }
  }

  void tryAccept() {
    // Nothing is accepted while the condition is invalid.
    if (!buttons_->button(QDialogButtonBox::Ok)->isEnabled()) return;
    const std::wstring membershipText = fromQString(membership_->text());
    double membership = 0;
    try {
      // Out-of-range or unreadable text throws ComError. A warning is then shown, the field is
      // focused and selected, and edited stays untouched.
      membership = readDecimalNumber(membershipText, L"Membership", kLowestMembership, kHighestMembership);
    } catch (const ComError& refused) {
      userDialogs().showMessage(this, MessageIcon::Warning, kInvalidEntryCaption, refused.description());
      membership_->setFocus();
      membership_->selectAll();
      return;
    }
    edited.name = fromQString(name_->text());
    // The checked double is narrowed to the rule's float.
    edited.membership = static_cast<float>(membership);
    edited.disabled = disabled_->isChecked();
    // parsed_ always matches the current text because checkCondition runs on every change.
    edited.filter = parsed_.filter;
    accept();
  }

  const ModelColumns& columns_;
  QLineEdit* name_;
  QLineEdit* membership_;
  QCheckBox* disabled_;
  QPlainTextEdit* condition_;
  QLabel* note_;
  QDialogButtonBox* buttons_;
  FilterParseResult parsed_;
};

}  // namespace

bool editRule(EventRule& rule, const ModelColumns& columns, QWidget* owner) {
  RuleDialog dialog(rule, columns, owner);
  // Cancel or closing the dialog leaves rule as it was.
  if (dialog.exec() != QDialog::Accepted) return false;
  rule = dialog.edited;
  return true;
}

}  // namespace orvane
