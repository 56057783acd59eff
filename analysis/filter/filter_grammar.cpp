#include "analysis/filter/filter_grammar.h"

#include <functional>

namespace orvane {

namespace {

bool isWordChar(wchar_t c) { return isLetterOrDigit(c) || c == L'_'; }

// Where the text first nests deeper than the limit (open parentheses plus "not" words seen so
// far, outside texts and bracketed names, bound the recursion); npos when it never does.
std::size_t tooDeepAt(std::wstring_view text) {
  int depth = 0;
  int negations = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const wchar_t c = text[i];
    if (c == L'\'' || c == L'[') {
      const std::size_t close = text.find(c == L'[' ? L']' : L'\'', i + 1);
      if (close == std::wstring_view::npos) return std::wstring_view::npos;
      i = close;
      continue;
    }
    if (c == L'(') ++depth;
    else if (c == L')' && depth > 0) --depth;
    else if ((c == L'n' || c == L'N') && i + 3 <= text.size() && (i == 0 || !isWordChar(text[i - 1])) &&
             (text[i + 1] == L'o' || text[i + 1] == L'O') && (text[i + 2] == L't' || text[i + 2] == L'T') &&
             (i + 3 == text.size() || !isWordChar(text[i + 3])))
      ++negations;
    if (depth + negations > kMaxFilterNesting) return i;
  }
  return std::wstring_view::npos;
}

}  // namespace

BnfActionPtr builderAction(FilterBuilder& builder, bool (FilterBuilder::*callback)(BnfTextSpan)) {
  auto bound = std::bind_front(callback, &builder);
  return std::make_shared<BnfFunctorHolder<decltype(bound)>>(std::move(bound));
}

FilterGrammar::FilterGrammar(FilterBuilder& builder) : builder_(builder) {
  auto act = [&](bool (FilterBuilder::*callback)(BnfTextSpan)) {
    return builderAction(builder_, callback);
  };

  unsignedNumber_ = withAction(valueOf(&unsignedTarget_), act(&FilterBuilder::processColumnPosition));
  position_ = sequenceOf(L"(", unsignedNumber_);
  appendChild(position_, L")");

  bracketedName_ = withAction(charRangesOf({L"^]"}), act(&FilterBuilder::processColumnName));
  plainName_ = withAction(sequenceOf(charRangesOf({L"az", L"AZ", L"__", L"--", L"((", L"))"}),
                                     optionalOf(charRangesOf({L"az", L"AZ", L"09", L"__"}))),
                          act(&FilterBuilder::processColumnName));
  BnfSymbolPtr bracketed = sequenceOf(L"[", bracketedName_);
  appendChild(bracketed, L"]");
  columnName_ = choiceOf(bracketed, sequenceOf(spacesSkipper(), plainName_));
  column_ = sequenceOf(columnName_, optionalOf(position_));

  operator_ = choiceOf(keywordOf(L"like"), keywordOf(L"in"));
  for (const wchar_t* sign : {L"<>", L"<=", L">=", L"=", L"<", L">"}) appendChild(operator_, sign);

  BnfSymbolPtr number = choiceOf(valueOf(&doubleTarget_), valueOf(&longTarget_));
  BnfSymbolPtr text = sequenceOf(L"'", zeroOrMore(choiceOf(charRangesOf({L"^'"}), L"''")));
  appendChild(text, L"'");
  value_ = choiceOf(number, text);
  valueList_ = sequenceOf(L"(", value_);
  appendChild(valueList_, zeroOrMore(sequenceOf(L",", value_)));
  appendChild(valueList_, L")");
  operand_ = choiceOf(valueList_, value_);

  condition_ = sequenceOf(column_, withAction(operator_, act(&FilterBuilder::processOperation)));
  appendChild(condition_, withAction(operand_, act(&FilterBuilder::processValue)));

  // Each alternative of a factor starts from the builder state saved at the factor's start.
  BnfSymbolPtr negation = sequenceOf(actionOnEmpty(act(&FilterBuilder::startFactor)),
                                     keywordOf(L"not"));
  appendChild(negation, indirectTo(&factor_));
  BnfSymbolPtr parenthesised = sequenceOf(actionOnEmpty(act(&FilterBuilder::retryFactor)),
                                          literalOf(L"("));
  appendChild(parenthesised, indirectTo(&expression_));
  appendChild(parenthesised, L")");
  BnfSymbolPtr plainCondition =
      sequenceOf(actionOnEmpty(act(&FilterBuilder::retryFactor)),
                 withAction(condition_, act(&FilterBuilder::processConditionEnd)));
  factor_ = choiceOf(withAction(negation, act(&FilterBuilder::finishNegation)), parenthesised);
  appendChild(factor_, plainCondition);

  term_ = withAction(sequenceOf(indirectTo(&factor_),
                                zeroOrMore(sequenceOf(keywordOf(L"and"), indirectTo(&factor_)))),
                     act(&FilterBuilder::processANDEnd));
  expression_ = withAction(
      sequenceOf(indirectTo(&term_), zeroOrMore(sequenceOf(keywordOf(L"or"), indirectTo(&term_)))),
      act(&FilterBuilder::processOREnd));
}

bool FilterGrammar::parse(BnfStringInput& input) {
  const std::size_t deep = tooDeepAt(input.text());
  if (deep != std::wstring_view::npos) {
    errorOffset_ = deep;
    return false;
  }
  const bool matched = expression_->match(input) && BnfEOF().match(input);
  if (matched && !builder_.rejected() && builder_.getResult()) return true;
  if (matched && builder_.rejected())
    errorOffset_ = static_cast<std::size_t>(builder_.rejectedAt() - input.span(0, 0).first);
  else
    errorOffset_ = input.furthestPosition();
  return false;
}

FilterParseResult parseFilterText(const std::wstring& text, const ModelColumns* columns) {
  BnfStringInput input(text);
  FilterBuilder builder(columns);
  FilterGrammar grammar(builder);
  FilterParseResult result;
  result.ok = grammar.parse(input);
  if (result.ok) result.filter = builder.getResult();
  else result.errorOffset = grammar.errorOffset();
  return result;
}

}  // namespace orvane
