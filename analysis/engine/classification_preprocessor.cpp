/*
 * RPBasedPreprocessor decides membership from a precedent matching the event, otherwise from the
 * first rule that matches it, and records which one decided. apply makes the same decision and
 * discards the reason.
 */
#include "analysis/engine/classification_preprocessor.h"

#include "analysis/engine/event_accessor.h"
#include "analysis/engine/precedent_set.h"
#include "analysis/filter/event_rule.h"

namespace orvane {

bool RPBasedPreprocessor::applyWithReason(const CompiledEvent& event,
                                          const ModelStatistics& statistics, float& membership,
                                          TopmostResult& reason) {
  if (precedents != nullptr) {
    // Precedents are checked before any rule, so a hand reclassification overrides every rule.
    const auto found = precedents->find(event);
    if (found != precedents->end()) {
      membership = found->membership;
      reason.precedent = &*found;
      return true;
    }
  }
  if (rules == nullptr) return false;
  // The rule list sees the event through an accessor that binds the statistics and the borrowed
  // context.
  const EventRule* rule = rules->findMatchingRule(EventAccessor(event, statistics, context));
  if (rule == nullptr) return false;
  membership = rule->membership;
  reason.rule = rule;
  return true;
}

bool RPBasedPreprocessor::apply(const CompiledEvent& event, const ModelStatistics& statistics,
                                float& membership) {
  TopmostResult ignored;
  return applyWithReason(event, statistics, membership, ignored);
}

}  // namespace orvane
