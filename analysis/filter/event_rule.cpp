/*
 * Keeps the rule list in two views: a name-sorted multiset owns the rule copies, and a vector of
 * pointers into it holds list order. Copying reinserts each rule in order, assignment copies and
 * then swaps, and matching walks the order vector.
 */
#include "analysis/filter/event_rule.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace orvane {

void EventRule::swap(EventRule& other) noexcept {
  name.swap(other.name);
  std::swap(membership, other.membership);
  std::swap(disabled, other.disabled);
  filter.swap(other.filter);
}

EventRuleList::EventRuleList(const EventRuleList& other) {
  // Each rule goes to the current end, so the copy keeps the source's list order.
  for (const EventRule* rule : other.order_) insert(*rule, order_.size());
}

EventRuleList& EventRuleList::operator=(const EventRuleList& other) {
  if (this != &other) {
    // Copying first means a throwing copy leaves this list untouched.
    EventRuleList copy(other);
    index_.swap(copy.index_);
    order_.swap(copy.order_);
  }
  return *this;
}

void EventRuleList::insert(const EventRule& rule, std::size_t position) {
  if (position > order_.size()) throw std::out_of_range("Rule position is beyond the rule list");
  order_.reserve(order_.size() + 1);  // so that the insertion below cannot throw
  const auto stored = index_.insert(rule);
  order_.insert(order_.begin() + static_cast<std::ptrdiff_t>(position), &*stored);
}

bool EventRuleList::hasEnabledRule() const noexcept {
  return std::any_of(order_.begin(), order_.end(),
                     [](const EventRule* rule) { return !rule->disabled; });
}

const EventRule* EventRuleList::findMatchingRule(const SequenceValues& event) const {
  for (const EventRule* rule : order_) {
    // Skipped rules are never evaluated, so they cannot throw.
    if (rule->disabled || !rule->filter) continue;
    if (rule->filter->evaluateOnSequence(event)) return rule;
  }
  return nullptr;
}

}  // namespace orvane
