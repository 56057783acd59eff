#include "analysis/filter/filter_grammar.h"

#include <functional>
#include <vector>

namespace orvane {

namespace {

// An opener ("(" or "not") and the body that recursion enters behind it. The depth counts the
// bodies being matched right now, so it measures the real nesting of the text: a flat run of
// "not a=1 and not b=2 ..." never grows it. Past the limit the body is not tried, the symbol
// fails and the grammar records where, so that the whole parse fails there.
//
// Whether a body matches behind an opener depends on its position only (going too deep fails
// the whole parse anyway), so a body that failed once is not tried again at that position:
// without this, every run of "(" that could open groups or begin a name multiplied the work of
// the text after it, and a few hundred characters of unbalanced parentheses took minutes. For
// the same reason nothing more is tried once the parse went too deep: the result is known.
class NestingGuard final : public BnfSymbolKind<NestingGuard> {
 public:
  NestingGuard(BnfSymbolPtr opener, BnfSymbolPtr body, FilterGrammar::Nesting* nesting)
      : opener_(std::move(opener)), body_(std::move(body)), nesting_(nesting) {}

  bool match(BnfInput& input) const override {
    // Once the parse went too deep its result is known: nothing more needs to be tried.
    if (nesting_->refused) return false;
    const BnfPosition start = input.getPosition();
    if (!opener_->match(input)) return false;
    std::vector<bool>& failed = nesting_->bodyFailedAt;
    const bool remembered = start < failed.size();
    if (remembered && failed[start]) {
      input.setPosition(start);
      return false;
    }
    if (nesting_->depth >= kMaxFilterNesting) {
      refuse(input, start);
      return false;
    }
    ++nesting_->depth;
    const bool matched = body_->match(input);
    --nesting_->depth;
    if (!matched) {
      if (remembered && !nesting_->refused) failed[start] = true;
      input.setPosition(start);
      return false;
    }
    fire(input, start);
    return true;
  }

 private:
  // Records where the opener itself starts (after the blanks before it) and leaves the input
  // at start.
  void refuse(BnfInput& input, BnfPosition start) const {
    if (!nesting_->refused) {
      input.setPosition(start);
      input.skipSpaces();
      nesting_->refused = true;
      nesting_->at = input.getPosition();
    }
    input.setPosition(start);
  }

  BnfSymbolPtr opener_;
  BnfSymbolPtr body_;
  FilterGrammar::Nesting* nesting_;
};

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

  // A doubled "]" is one "]" of the name, as a doubled apostrophe is one of a text.
  BnfSymbolPtr namePart = choiceOf(charRangesOf({L"^]"}), L"]]");
  bracketedName_ = withAction(sequenceOf(namePart, zeroOrMore(namePart)), act(&FilterBuilder::processColumnName));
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
  auto guarded = [&](BnfSymbolPtr opener, BnfSymbolPtr body) -> BnfSymbolPtr {
    return std::make_shared<NestingGuard>(std::move(opener), std::move(body), &nesting_);
  };
  BnfSymbolPtr negation = sequenceOf(actionOnEmpty(act(&FilterBuilder::startFactor)),
                                     guarded(keywordOf(L"not"), indirectTo(&factor_)));
  BnfSymbolPtr parenthesisedBody = sequenceOf(indirectTo(&expression_), literalOf(L")"));
  BnfSymbolPtr parenthesised = sequenceOf(actionOnEmpty(act(&FilterBuilder::retryFactor)),
                                          guarded(literalOf(L"("), parenthesisedBody));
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
  nesting_ = Nesting{};
  const std::size_t length = input.text().size();
  nesting_.bodyFailedAt.assign(length + 1, false);
  const bool matched = expression_->match(input) && BnfEOF().match(input);
  if (nesting_.refused) {
    // Whatever matched did so without a part it could not enter: refuse rather than guess.
    errorOffset_ = static_cast<std::size_t>(input.span(0, nesting_.at).size());
    return false;
  }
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
