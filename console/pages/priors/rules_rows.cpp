/*
 * Row source for the rules list. It holds the family serializer, the model columns and the current
 * rule list. Each rule is shown as a five-cell row, and menu commands and double-clicks become
 * edits. Every command goes through runListCommand. Each change builds a new list, and keep saves
 * that list before adopting it.
 */
#include "console/pages/priors/rules_rows.h"

#include <QWidget>

#include "analysis/filter/filter_as_text_visitor.h"
#include "console/pages/model_shape/model_shape_strings.h"
#include "console/pages/priors/rule_dialog.h"
#include "platform/com/call_by_name.h"
#include "platform/oleaut/variant_arrays.h"

namespace orvane {
namespace {

// A new rule matches nothing until its condition is written, and marks what it matches as
// almost certainly hostile.
constexpr float kNewRuleMembership = 0.01f;

// The rules with the one at position replaced, or left out when replacement is null.
EventRuleList changedRules(const EventRuleList& rules, std::size_t position, const EventRule* replacement) {
  // The new list appends every rule except the one at position, and puts replacement in its place
  // when one is given. With A, B, C and position 1, null gives A, C and a replacement R gives A,
  // R, C.
  EventRuleList changed;
  for (std::size_t i = 0; i < rules.size(); ++i) {
    if (i != position)
      changed.insert(rules.at(i), changed.size());
    else if (replacement)
      changed.insert(*replacement, changed.size());
  }
  return changed;
}

}  // namespace

RuleListCallback::RuleListCallback(SerializerPtr document, std::weak_ptr<PriorsListView> node)
    : document_(std::move(document)), node_(std::move(node)) {
  // Columns are loaded first because rule loading takes them.
  document_->loadModelColumns(columns_);
  document_->loadTrainingRules(rules_, columns_, nullptr);
}

void RuleListCallback::fetchRow(std::int32_t row, Variant& data) {
  if (row < 0 || static_cast<std::size_t>(row) >= rules_.size()) {
    // An out-of-range row yields five empty cells, the same width as a real row.
    data = makeVariantArray(std::vector<Variant>(5));
    return;
  }
  const EventRule& rule = rules_.at(static_cast<std::size_t>(row));
  // The priority cell is the row index itself, so order in the list is the priority; a rule
  // without a filter shows an empty condition.
  data = makeVariantArray({Variant(rule.name), Variant(rule.membership), Variant(row),
                           Variant(shapeText(rule.disabled ? kTextRuleDisabled : kTextRuleEnabled)),
                           Variant(rule.filter ? filterToText(rule.filter) : std::wstring())});
}

// The menu is always offered, even with no rules; commands other than Create then do nothing for
// lack of a row.
bool RuleListCallback::onRightClick(const ComPtr<Dispatch>& menu) {
  addMenuItem(*menu, shapeText(kTextCreateRule), kCreateCommand);
  addMenuItem(*menu, shapeText(kTextDeleteRules), kDeleteCommand);
  callMethod(*menu, L"addSeparator");
  addMenuItem(*menu, shapeText(kTextEnableRules), kEnableCommand);
  addMenuItem(*menu, shapeText(kTextDisableRules), kDisableCommand);
  callMethod(*menu, L"addSeparator");
  addMenuItem(*menu, shapeText(kTextProperties), kPropertiesCommand, true);
  return true;
}

void RuleListCallback::handleMenuCommand(std::int32_t command, std::int32_t row) {
  runListCommand(node_, shapeText(kTextRules), [&] { run(command, row); });
}

// A double-click takes the same reported, refreshing path as the Properties menu item.
void RuleListCallback::onDblClick(std::int32_t row) { handleMenuCommand(kPropertiesCommand, row); }

void RuleListCallback::run(std::int32_t command, std::int32_t row) {
  if (command == kCreateCommand) {
    EventRule rule;
    rule.name = shapeText(kTextNewRule);
    rule.membership = kNewRuleMembership;
    // Cancelling the dialog leaves both the list and the file unchanged.
    if (!editRule(rule, columns_, owner())) return;
    EventRuleList added = rules_;
    // A new rule goes last, so it has the lowest priority.
    added.insert(rule, added.size());
    keep(std::move(added));
    return;
  }
  // Create is the only command that needs no valid row.
  if (row < 0 || static_cast<std::size_t>(row) >= rules_.size()) return;
  const auto position = static_cast<std::size_t>(row);
  // The rule is copied, so edits never touch rules_ before a save succeeds.
  EventRule rule = rules_.at(position);
  switch (command) {
    case kDeleteCommand:
      keep(changedRules(rules_, position, nullptr));
      return;
    case kEnableCommand:
    case kDisableCommand:
      // Enable and Disable share a case and differ only in the flag they set.
      rule.disabled = command == kDisableCommand;
      keep(changedRules(rules_, position, &rule));
      return;
    case kPropertiesCommand:
      // The rule is saved only when the dialog was accepted.
      if (editRule(rule, columns_, owner())) keep(changedRules(rules_, position, &rule));
      return;
    default:
      return;
  }
}

void RuleListCallback::keep(EventRuleList rules) {
  // If the save throws, rules_ keeps the old list.
  document_->saveTrainingRules(rules);
  rules_ = std::move(rules);
}

QWidget* RuleListCallback::owner() const { return listOwner(node_); }

}  // namespace orvane
