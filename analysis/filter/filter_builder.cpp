#include "analysis/filter/filter_builder.h"

#include <cmath>
#include <limits>

#include "analysis/base/model_columns.h"
#include "analysis/filter/bnf_number_scan.h"
#include "analysis/filter/filter_text_quoting.h"

namespace orvane {
namespace {

std::wstring_view withoutLeadingBlanks(BnfTextSpan span) {
  std::wstring_view text(span.first, span.size());
  const std::size_t skip = text.find_first_not_of(L" \n\t\r");
  return skip == std::wstring_view::npos ? std::wstring_view() : text.substr(skip);
}

}  // namespace

FilterBuilder::FilterBuilder(const ModelColumns* columns)
    : columns_(columns),
      operatorTable_{{L"=", 0},  {L"<>", 1}, {L"<", 2},    {L"<=", 3},
                     {L">", 4},  {L">=", 5}, {L"like", 6}, {L"in", kFilterIn}} {}

EventFilterClausePtr FilterBuilder::getResult() const {
  return state_.items.size() == 1 ? state_.items.front().clause : nullptr;
}

void FilterBuilder::reject(const wchar_t* at) {
  if (!state_.rejected) state_.rejectedAt = at;
  state_.rejected = true;
}

// Checkpoints are ordered by position. A factor's first alternative drops those at or after
// its position (left by factors that failed there) and saves the state; its later alternatives
// return to that saved state. Factors nested inside a factor always begin after it (behind
// "not" or "("), so the checkpoint at a factor's own position is its own.
bool FilterBuilder::startFactor(BnfTextSpan span) {
  while (!checkpoints_.empty() && checkpoints_.back().position >= span.first)
    checkpoints_.pop_back();
  checkpoints_.push_back(
      Checkpoint{span.first, state_.items.size(), state_.rejected, state_.rejectedAt});
  return true;
}

bool FilterBuilder::retryFactor(BnfTextSpan span) {
  while (!checkpoints_.empty() && checkpoints_.back().position > span.first)
    checkpoints_.pop_back();
  if (!checkpoints_.empty() && checkpoints_.back().position == span.first) {
    const Checkpoint& saved = checkpoints_.back();
    state_.items.resize(saved.items);
    state_.rejected = saved.rejected;
    state_.rejectedAt = saved.rejectedAt;
  }
  return true;
}

bool FilterBuilder::collectGroup(int op, const wchar_t* start) {
  std::size_t first = state_.items.size();
  while (first > 0 && state_.items[first - 1].start >= start) --first;
  const std::size_t n = state_.items.size() - first;
  if (n == 0) return true;  // only when the construct's conditions were rejected
  EventFilterClausePtr clause;
  if (n == 1) {
    clause = state_.items[first].clause;
  } else {
    clause = makeGroupingClause(op);
    auto* group = dynamic_cast<EventFilterGroupingBase*>(clause.get());
    for (std::size_t i = first; i < state_.items.size(); ++i) group->add(state_.items[i].clause);
  }
  state_.items.resize(first);
  state_.items.push_back(Item{start, std::move(clause)});
  return true;
}

bool FilterBuilder::processOREnd(BnfTextSpan span) { return collectGroup(kFilterOr, span.first); }

bool FilterBuilder::processANDEnd(BnfTextSpan span) {
  return collectGroup(kFilterAnd, span.first);
}

bool FilterBuilder::finishNegation(BnfTextSpan span) {
  // The negated factor's clause is the last one made, and it began inside this negation.
  if (!state_.items.empty() && state_.items.back().start >= span.first) {
    EventFilterClause& clause = *state_.items.back().clause;
    clause.setNegated(!clause.negated());
  }
  return true;
}

bool FilterBuilder::processConditionEnd(BnfTextSpan span) {
  if (positionOutOfRange_) {
    reject(positionAt_);
    return true;
  }
  if (operation_ < kFilterEqual || operation_ > kFilterLike) {
    reject(operatorAt_);
    return true;
  }
  state_.items.push_back(Item{span.first, makeConditionClause(operation_, currentCondition_)});
  return true;
}

bool FilterBuilder::processColumnName(BnfTextSpan span) {
  // Only a bracketed name can hold "]", written doubled.
  currentCondition_.columnName = nameOfBracketedText(span.text());
  currentCondition_.isRawData = !(columns_ && columns_->hasColumn(currentCondition_.columnName));
  currentCondition_.offsetInSequence = 0;
  positionOutOfRange_ = false;
  return true;
}

bool FilterBuilder::processColumnPosition(BnfTextSpan span) {
  std::uint32_t position = 0;
  const std::wstring_view text(span.first, span.size());
  positionAt_ = withoutLeadingBlanks(span).data();
  if (scanUnsignedNumber(text, position) == 0 ||
      position > static_cast<std::uint32_t>(std::numeric_limits<std::int32_t>::max())) {
    positionOutOfRange_ = true;
    return true;
  }
  currentCondition_.offsetInSequence = static_cast<std::int32_t>(position);
  return true;
}

bool FilterBuilder::processOperation(BnfTextSpan span) {
  const std::wstring_view text = withoutLeadingBlanks(span);
  operatorAt_ = text.data();
  std::wstring key(text);
  for (wchar_t& c : key)
    if (c >= L'A' && c <= L'Z') c = static_cast<wchar_t>(c + 32);  // operators are ASCII
  const auto it = operatorTable_.find(key);
  operation_ = it == operatorTable_.end() ? -1 : it->second;
  return true;
}

Variant FilterBuilder::operandValue(std::wstring_view text) {
  const std::size_t skip = text.find_first_not_of(L" \n\t\r");
  text = skip == std::wstring_view::npos ? std::wstring_view() : text.substr(skip);
  double number = 0;
  if (parseWholeDouble(text, number)) {
    if (std::fabs(number) < 2147483647.0 && std::ceil(number) == std::floor(number))
      return Variant(static_cast<std::int32_t>(number));
    return Variant(number);
  }
  if (text.size() >= 2 && text.front() == L'\'' && text.back() == L'\'') {
    // The grammar lets an apostrophe into a text only doubled: keeping both would compare with
    // a value no row holds (and SQL doubles it once more).
    return Variant(textOfFilterLiteral(text));
  }
  return Variant(std::wstring(text));
}

bool FilterBuilder::processValue(BnfTextSpan span) {
  currentCondition_.argument = operandValue(std::wstring_view(span.first, span.size()));
  return true;
}

}  // namespace orvane
