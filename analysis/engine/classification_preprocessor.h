// Classification preprocessors: decide an event's membership from what the analyst told the
// model directly, before the kernel is asked. RPBasedPreprocessor looks at precedents (events
// reclassified by hand) first, then at the enabled rules in list order.
//
// Borrowed: the precedents, the rules and the context (the raw columns of the events being
// classified, set by the classifier before each pass) must outlive the calls that use them.
// Thread rule: one thread at a time.
#pragma once

#include "analysis/engine/topmost_result.h"

namespace orvane {

class CompiledEvent;
class EventRuleList;
class ModelStatistics;
class PrecedentSet;
class RawColumnSet;

struct ClassificationPreprocessor {
  virtual ~ClassificationPreprocessor() = default;

  // True when the preprocessor decides the event (compiled with statistics): membership is
  // written and the reason's precedent or rule is set. False leaves both untouched. Errors of a
  // rule's filter (a column or sequence element the event lacks) propagate.
  virtual bool applyWithReason(const CompiledEvent& event, const ModelStatistics& statistics,
                               float& membership, TopmostResult& reason) = 0;
  // The same decision without a reason.
  virtual bool apply(const CompiledEvent& event, const ModelStatistics& statistics,
                     float& membership) = 0;

  const RawColumnSet* context = nullptr;  // not owned
};

struct RPBasedPreprocessor : ClassificationPreprocessor {
  RPBasedPreprocessor() = default;
  explicit RPBasedPreprocessor(const PrecedentSet* precedents_p) : precedents(precedents_p) {}
  RPBasedPreprocessor(const EventRuleList* rules_p, const RawColumnSet* context_p) : rules(rules_p) {
    context = context_p;
  }
  RPBasedPreprocessor(const PrecedentSet* precedents_p, const EventRuleList* rules_p,
                      const RawColumnSet* context_p)
      : precedents(precedents_p), rules(rules_p) {
    context = context_p;
  }

  // A precedent equal to the event wins; otherwise the first enabled rule, in list order, whose
  // filter is true for the event bound to statistics and context.
  bool applyWithReason(const CompiledEvent& event, const ModelStatistics& statistics,
                       float& membership, TopmostResult& reason) override;
  bool apply(const CompiledEvent& event, const ModelStatistics& statistics,
             float& membership) override;

  const PrecedentSet* precedents = nullptr;  // not owned, may be null
  const EventRuleList* rules = nullptr;      // not owned, may be null
};

}  // namespace orvane
