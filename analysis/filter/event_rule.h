// Event rules: a rule gives every event that its filter selects a fixed membership, overriding
// what the kernel model would compute. A model keeps its rules in an EventRuleList; the
// classifier asks the list for the first enabled rule that matches a compiled event.
//
// Thread rules: a list and its rules are used by one thread at a time.
#pragma once

#include <cstddef>
#include <set>
#include <string>
#include <vector>

#include "analysis/filter/event_filter_clause.h"

namespace orvane {

class SequenceValues;

struct EventRule {
  std::wstring name;          // shown to the user; the list's ordering key
  float membership = 0.0f;    // given to matching events
  bool disabled = false;      // a disabled rule never matches
  EventFilterClausePtr filter;  // evaluated on compiled events; empty: the rule never matches

  void swap(EventRule& other) noexcept;
};

// The rules of a model, in list order (the order shown to the user and used for matching).
// Rules are also kept sorted by name (code units, case-sensitive; equal names are allowed).
// Copies are independent lists holding the same rules in the same order (filters are shared,
// as they are never changed).
class EventRuleList {
 public:
  EventRuleList() = default;
  EventRuleList(const EventRuleList& other);
  EventRuleList& operator=(const EventRuleList& other);
  EventRuleList(EventRuleList&&) noexcept = default;
  EventRuleList& operator=(EventRuleList&&) noexcept = default;

  // Stores a copy of the rule at the given position of the list order (size() appends).
  // A position beyond size() throws std::out_of_range and changes nothing.
  void insert(const EventRule& rule, std::size_t position);

  std::size_t size() const noexcept { return order_.size(); }
  bool empty() const noexcept { return order_.empty(); }
  // The rule at a position of the list order; std::out_of_range beyond the end.
  const EventRule& at(std::size_t position) const { return *order_.at(position); }

  // True when some rule is enabled.
  bool hasEnabledRule() const noexcept;

  // The first rule in list order that is enabled, has a filter, and whose filter is true for
  // the event (EventFilterClause::evaluateOnSequence); null when none. What the evaluation
  // throws (SequenceTooShort, RuleIsUnbound, ColumnIndexTooBig ...) ends the search and
  // reaches the caller. The pointer stays valid while the list lives and is not assigned.
  const EventRule* findMatchingRule(const SequenceValues& event) const;

 private:
  struct NameLess {
    bool operator()(const EventRule& a, const EventRule& b) const { return a.name < b.name; }
  };

  // Elements of a multiset never move, so order_ can point into it.
  std::multiset<EventRule, NameLess> index_;
  std::vector<const EventRule*> order_;
};

}  // namespace orvane
