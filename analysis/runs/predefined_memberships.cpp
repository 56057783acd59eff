/*
 * Builds the predefined memberships for learning. appendUnmatchedPrecedents flags the included
 * precedents already found among the events, then appends and compiles the others.
 * applyPrecedentsAndRules fills values for the first compiledEvents events from a precedent,
 * otherwise from a rule. Both set the precedents' matched flag, and both stop early when the stop
 * flag is raised.
 */
#include "analysis/runs/predefined_memberships.h"

#include "analysis/base/diagnostic_log.h"
#include "analysis/engine/data_compiler.h"
#include "analysis/engine/event_accessor.h"

namespace orvane {

namespace {

// Returns the precedent equal to event only if it is included in training; otherwise null.
const Precedent* includedPrecedent(const PrecedentSet& precedents, const CompiledEvent& event) {
  const auto found = precedents.find(event);
  if (found == precedents.end() || !found->includeInTraining) return nullptr;
  return &*found;
}

}  // namespace

std::optional<std::vector<float>> appendUnmatchedPrecedents(CompiledEventList& events, const PrecedentSet& precedents,
                                                            DataCompiler& compiler, const INotificator* stop) {
  for (const CompiledEvent& event : events) {
    if (isAborted(stop)) return std::nullopt;
    // A precedent flagged here is skipped by the append loop below.
    if (const Precedent* precedent = includedPrecedent(precedents, event)) precedent->matched = true;
  }
  std::vector<float> predefined(events.size(), 0.0f);
  // Appended events start at this index. For example, 10 events and 2 unmatched precedents give 12
  // values: zeros at 0 to 9 and the precedents' memberships at 10 and 11.
  const std::size_t firstAppended = events.size();
  for (const Precedent& precedent : precedents) {
    if (isAborted(stop)) return std::nullopt;
    if (!precedent.includeInTraining || precedent.matched) continue;
    events.push_back(precedent);
    predefined.push_back(precedent.membership);
  }
  const auto first = events.begin() + static_cast<std::ptrdiff_t>(firstAppended);
  // Only the appended events are compiled, and the compiler is not called when none were added. A
  // false from compileEvents also yields empty.
  if (first != events.end() && !compiler.compileEvents(first, events.end())) return std::nullopt;
  return predefined;
}

bool applyPrecedentsAndRules(const CompiledEventList& events, std::size_t compiledEvents,
                             const PrecedentSet& precedents, const EventRuleList& rules,
                             const ModelStatistics& statistics, const DataCompiler& compiler,
                             std::vector<float>& predefined, const INotificator* stop) {
  debugLog(L"Start preparing arPredefinedMemberships array\n");
  // Only indices below compiledEvents are visited, so predefined needs at least that many entries.
  // Values no precedent or rule decides keep what they held.
  for (std::size_t i = 0; i < compiledEvents; ++i) {
    if (isAborted(stop)) return false;
    const CompiledEvent& event = events[i];
    if (const Precedent* precedent = includedPrecedent(precedents, event)) {
      precedent->matched = true;
      predefined[i] = precedent->membership;
    } else if (const EventRule* rule = rules.findMatchingRule(EventAccessor(event, statistics, &compiler.sourceColumns()))) {
      predefined[i] = rule->membership;
    }
  }
  debugLog(L"Finish preparing arPredefinedMemberships array\n");
  return true;
}

}  // namespace orvane
