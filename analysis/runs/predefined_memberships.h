// The memberships that precedents and rules fix before learning. A precedent included in
// training overrides any rule; among rules the first enabled match in list order wins.
// Precedents that equal no training event join the training events with their membership.
#pragma once

#include <optional>
#include <vector>

#include "analysis/base/notificator.h"
#include "analysis/engine/compiled_event.h"
#include "analysis/engine/precedent_set.h"
#include "analysis/filter/event_rule.h"

namespace orvane {

class DataCompiler;
class ModelStatistics;

// Appends the included precedents that equal none of events to events and compiles them;
// returns one predefined value per event of the grown list (0: free, for the events that were
// there, and the precedent's membership for each appended one). Empty when stopped.
std::optional<std::vector<float>> appendUnmatchedPrecedents(CompiledEventList& events, const PrecedentSet& precedents,
                                                            DataCompiler& compiler, const INotificator* stop);

// Sets predefined[i] for every compiled event i < compiledEvents that an included precedent or
// an enabled rule decides. False when stopped. What a rule's evaluation throws propagates.
bool applyPrecedentsAndRules(const CompiledEventList& events, std::size_t compiledEvents,
                             const PrecedentSet& precedents, const EventRuleList& rules,
                             const ModelStatistics& statistics, const DataCompiler& compiler,
                             std::vector<float>& predefined, const INotificator* stop);

}  // namespace orvane
