// "Rule Properties": the dialog that edits one rule of a model family: its name, its
// membership, whether it is disabled, and its condition, written in the filter language over
// the model's columns (a plain text field; OK is enabled only while the text is not empty and
// reads as a filter, and a note says where it stops being one).
//
// OK first checks that the membership is a number from 0 to 1 (fixed locale, page_numbers.h):
// otherwise a warning says so and the dialog stays open with the rule untouched. Only an
// accepted dialog writes into the rule; Cancel leaves it as it was. GUI thread only.
#pragma once

#include "analysis/base/model_columns.h"
#include "analysis/filter/event_rule.h"

class QWidget;

namespace orvane {

// Object names of the dialog's fields, for tests and accessibility tools.
inline constexpr const char* kRuleNameField = "ruleName";
inline constexpr const char* kRuleMembershipField = "ruleMembership";
inline constexpr const char* kRuleDisabledField = "ruleDisabled";
inline constexpr const char* kRuleConditionField = "ruleCondition";
inline constexpr const char* kRuleConditionNote = "ruleConditionNote";

// Runs the dialog over rule, owned by owner (may be null); true when OK wrote the edited rule.
bool editRule(EventRule& rule, const ModelColumns& columns, QWidget* owner);

}  // namespace orvane
