// FilterBuilder: receives the actions of the filter text grammar and assembles the clause tree.
//
// The parser backtracks, and its actions are never taken back, so the builder keeps its own
// undo: every alternative of a factor begins with a checkpoint of the builder's state
// (startFactor for the first alternative, retryFactor for the others, which return to the
// state saved at that position). Clauses are only made from complete constructs: a condition
// when the whole condition has matched, a grouping when its whole term or expression has
// matched (collecting the clauses made since the construct began). An abandoned alternative
// therefore leaves no clause behind, and "(a) = 1" reads as the one condition on "(a)".
//
// Negation toggles: "not not a = 1" is the condition a = 1.
//
// Conditions with "in" have no clause; a text holding one is rejected (rejected() is true and
// the grammar's parse fails), as is a sequence position above 2147483647.
//
// A builder serves one parse on one thread; the ModelColumns it is given must outlive it.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "analysis/filter/bnf_input.h"
#include "analysis/filter/event_filter_clause.h"

namespace orvane {

class ModelColumns;

// Comparison code of "in" in the operator table; no clause exists for it.
inline constexpr int kFilterIn = 7;

class FilterBuilder {
 public:
  // columns: the model's columns, against which names are looked up (a name that is not a model
  // column is a raw column); null treats every name as raw.
  explicit FilterBuilder(const ModelColumns* columns);
  FilterBuilder(const FilterBuilder&) = delete;
  FilterBuilder& operator=(const FilterBuilder&) = delete;

  // The filter of a successful parse: the one clause left (a lone condition, or the outermost
  // grouping of two or more clauses). Empty when the parse did not end with exactly one clause.
  EventFilterClausePtr getResult() const;
  // True when the text holds a construct that has no clause ("in", a position out of range).
  bool rejected() const noexcept { return state_.rejected; }
  // Offset of the rejected construct in the text (valid when rejected()).
  const wchar_t* rejectedAt() const noexcept { return state_.rejectedAt; }

  // ---- Grammar actions (each returns true) ----
  bool startFactor(BnfTextSpan span);
  bool retryFactor(BnfTextSpan span);
  bool processOREnd(BnfTextSpan span);
  bool processANDEnd(BnfTextSpan span);
  bool finishNegation(BnfTextSpan span);
  bool processConditionEnd(BnfTextSpan span);
  bool processColumnName(BnfTextSpan span);
  bool processColumnPosition(BnfTextSpan span);
  bool processOperation(BnfTextSpan span);
  bool processValue(BnfTextSpan span);

  // The argument that processValue makes of an operand's text (leading blanks skipped): a
  // number (read with '.' whatever the locale) becomes a 32-bit integer when it is whole and
  // its magnitude is below 2147483647, else a double; a quoted text becomes the text between
  // the apostrophes, each doubled apostrophe read as one (the only way a text holds one);
  // anything else (a value list) stays the text itself.
  static Variant operandValue(std::wstring_view text);

 private:
  struct Item {
    const wchar_t* start;  // where the construct that made the clause began
    EventFilterClausePtr clause;
  };
  struct State {
    std::vector<Item> items;
    bool rejected = false;
    const wchar_t* rejectedAt = nullptr;
  };
  // What an alternative can change lies above the item count it started with: items below it
  // began before the factor and are neither removed nor negated inside it.
  struct Checkpoint {
    const wchar_t* position;
    std::size_t items;
    bool rejected;
    const wchar_t* rejectedAt;
  };

  void reject(const wchar_t* at);
  bool collectGroup(int op, const wchar_t* start);

  const ModelColumns* columns_;
  FilterCondition currentCondition_;
  int operation_ = 0;
  bool positionOutOfRange_ = false;
  const wchar_t* operatorAt_ = nullptr;
  const wchar_t* positionAt_ = nullptr;
  State state_;
  std::vector<Checkpoint> checkpoints_;
  std::map<std::wstring, int> operatorTable_;  // keys in lower case
};

}  // namespace orvane
