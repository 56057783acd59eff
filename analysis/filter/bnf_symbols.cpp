/*
 * Implements matching for each grammar symbol kind and the functions that assemble them into
 * grammars. Every match records its start position, puts the input back there on failure and calls
 * fire only after success, so an action sees exactly the span consumed. Composites hand the input
 * to their children in turn and reset to their own start when they fail. The construction
 * functions wrap new symbols in shared pointers; only appendChild changes an existing symbol, and
 * withAction returns a copy.
 */
#include "analysis/filter/bnf_symbols.h"

#include <stdexcept>

namespace orvane {
namespace {

// Only ASCII A-Z are folded, by adding the distance from 'A' to 'a' (32): 'Q' (81) becomes 'q'
// (113). Letters beyond ASCII must match exactly.
wchar_t foldAsciiLetter(wchar_t c) noexcept { return (c >= L'A' && c <= L'Z') ? c + 32 : c; }

}  // namespace

bool isLetterOrDigit(wchar_t c) noexcept {
  if (c < 0x80)
    return (c >= L'0' && c <= L'9') || (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z');
  // Latin-1: letters are U+00C0..U+00FF except the two signs among them, plus the feminine
  // and masculine ordinals and the micro sign; the rest of U+0080..U+00BF is controls and signs.
  if (c < 0xC0) return c == 0xAA || c == 0xB5 || c == 0xBA;
  // Within U+00C0..U+00FF, only 0xD7 and 0xF7 are excluded; these are the multiplication and
  // division signs.
  if (c < 0x100) return c != 0xD7 && c != 0xF7;
  // Spaces, punctuation, symbols and private/special areas of the common blocks.
  if (c >= 0x2000 && c <= 0x2BFF) return false;  // punctuation, super/subscripts, symbols, arrows
  if (c >= 0x3000 && c <= 0x303F) return false;  // CJK symbols and punctuation
  if (c >= 0xD800 && c <= 0xF8FF) return false;  // surrogates, private use
  if (c >= 0xFE10 && c <= 0xFE6F) return false;  // vertical and small forms
  if (c >= 0xFF00 && c <= 0xFF0F) return false;  // full-width punctuation
  if (c >= 0xFFF0 && c <= 0xFFFF) return false;  // specials
  // Any code not excluded above counts as a letter or digit, so Greek or CJK text right after a
  // keyword also stops the keyword from matching.
  return true;
}

void BnfSymbol::fire(BnfInput& input, BnfPosition start) const {
  // The start is recorded before a symbol skips blanks, so the span of a literal or EOF includes
  // the blanks that came before it.
  if (action_) action_->invoke(input.span(start, input.getPosition()));
}

bool BnfEOF::match(BnfInput& input) const {
  const BnfPosition start = input.getPosition();
  // Blanks are skipped only to test for the end. On failure they are restored, so the next symbol
  // can still see them.
  input.skipSpaces();
  if (!input.atEnd()) {
    input.setPosition(start);
    return false;
  }
  fire(input, start);
  return true;
}

bool BnfAnyMatch::match(BnfInput& input) const {
  // Consumes nothing and always succeeds, so the action fires with an empty span at this point.
  fire(input, input.getPosition());
  return true;
}

bool BnfSpacesSkipper::match(BnfInput& input) const {
  const BnfPosition start = input.getPosition();
  input.skipSpaces();
  fire(input, start);
  return true;
}

bool BnfLiteral::matchText(BnfInput& input) const {
  input.skipSpaces();
  const std::wstring got = input.read(text_.size());
  // read returns fewer characters near the end of input; the size check rejects text cut short
  // there.
  if (got.size() != text_.size()) return false;
  for (std::size_t i = 0; i < got.size(); ++i)
    if (foldAsciiLetter(got[i]) != foldAsciiLetter(text_[i])) return false;
  return true;
}

bool BnfLiteral::match(BnfInput& input) const {
  const BnfPosition start = input.getPosition();
  // matchText may already have moved past blanks or a partial read before it failed, so the start
  // is restored here.
  if (!matchText(input)) {
    input.setPosition(start);
    return false;
  }
  fire(input, start);
  return true;
}

bool BnfKeyword::match(BnfInput& input) const {
  const BnfPosition start = input.getPosition();
  // Example: "and" against "andy" matches the literal, but peek gives 'y', so the keyword fails
  // and the position goes back. The inner literal_ has no action of its own.
  if (!literal_.match(input) || (!input.atEnd() && isLetterOrDigit(input.peek()))) {
    input.setPosition(start);
    return false;
  }
  fire(input, start);
  return true;
}

bool BnfCharRanges::contains(wchar_t c) const noexcept {
  for (const auto& [first, second] : ranges_) {
    // One hit in any range is enough. For ranges {"09", "^,"}, '5' is in the first; ',' is in
    // neither.
    if (first == L'^' ? c != second : (c >= first && c <= second)) return true;
  }
  return false;
}

bool BnfCharRanges::match(BnfInput& input) const {
  const BnfPosition start = input.getPosition();
  bool any = false;
  // Greedy: consumes characters while they are contained. If nothing was read, the position has
  // not moved, so nothing needs restoring.
  while (!input.atEnd() && contains(input.peek())) {
    input.read(1);
    any = true;
  }
  if (any) fire(input, start);
  return any;
}

// The slot is read at match time, so a rule can be assigned after symbols that refer to it are
// built. An empty slot fails.
bool BnfIndirect::match(BnfInput& input) const { return *rule_ && (*rule_)->match(input); }

// The action argument is discarded. To run an action on a rule reference, put the indirect inside
// a sequence that carries the action.
BnfSymbolPtr BnfIndirect::withAction(BnfActionPtr) const {
  return std::make_shared<BnfIndirect>(rule_);
}

bool BnfSequence::match(BnfInput& input) const {
  const BnfPosition start = input.getPosition();
  for (const BnfSymbolPtr& child : children_) {
    if (!child->match(input)) {
      // Undoes the progress of the children that already matched; their actions have already fired
      // and are not taken back.
      input.setPosition(start);
      return false;
    }
  }
  fire(input, start);
  return true;
}

bool BnfChoice::match(BnfInput& input) const {
  const BnfPosition start = input.getPosition();
  for (const BnfSymbolPtr& child : children_) {
    if (child->match(input)) {
      fire(input, start);
      return true;
    }
    // Each alternative starts from the choice's own start, whatever a failed child left behind.
    input.setPosition(start);
  }
  return false;
}

bool BnfOptionalSymbol::match(BnfInput& input) const {
  const BnfPosition start = input.getPosition();
  // Always succeeds. When the child failed, the action fires with an empty span.
  if (!child_->match(input)) input.setPosition(start);
  fire(input, start);
  return true;
}

bool BnfKleeneStar::match(BnfInput& input) const {
  const BnfPosition start = input.getPosition();
  for (;;) {
    const BnfPosition before = input.getPosition();
    if (!child_->match(input)) {
      input.setPosition(before);
      break;
    }
    // Stops a child that matches without consuming, such as zeroOrMore(optionalOf(x)), from
    // repeating forever.
    if (input.getPosition() == before) break;
  }
  fire(input, start);
  return true;
}

// ---- Construction ----

BnfSymbolPtr literalOf(std::wstring text) { return std::make_shared<BnfLiteral>(std::move(text)); }

BnfSymbolPtr keywordOf(std::wstring text) { return std::make_shared<BnfKeyword>(std::move(text)); }

// Always a new two-child sequence. Longer sequences are grown with appendChild.
BnfSymbolPtr sequenceOf(BnfSymbolPtr a, BnfSymbolPtr b) {
  auto s = std::make_shared<BnfSequence>();
  s->append(std::move(a));
  s->append(std::move(b));
  return s;
}

BnfSymbolPtr sequenceOf(std::wstring a, BnfSymbolPtr b) {
  return sequenceOf(literalOf(std::move(a)), std::move(b));
}

BnfSymbolPtr choiceOf(BnfSymbolPtr a, BnfSymbolPtr b) {
  auto c = std::make_shared<BnfChoice>();
  c->append(std::move(a));
  c->append(std::move(b));
  return c;
}

BnfSymbolPtr choiceOf(BnfSymbolPtr a, std::wstring b) {
  return choiceOf(std::move(a), literalOf(std::move(b)));
}

BnfSymbolPtr appendChild(const BnfSymbolPtr& set, BnfSymbolPtr child) {
  // Sequences and choices are the symbol kinds that derive from BnfSymbolSet. The set is changed
  // in place, so every composite that shares it sees the new child.
  auto* children = dynamic_cast<BnfSymbolSet*>(set.get());
  if (!children) throw std::invalid_argument("appendChild needs a sequence or a choice");
  children->append(std::move(child));
  return set;
}

BnfSymbolPtr appendChild(const BnfSymbolPtr& set, std::wstring text) {
  return appendChild(set, literalOf(std::move(text)));
}

BnfSymbolPtr zeroOrMore(BnfSymbolPtr child) {
  return std::make_shared<BnfKleeneStar>(std::move(child));
}

BnfSymbolPtr optionalOf(BnfSymbolPtr child) {
  return std::make_shared<BnfOptionalSymbol>(std::move(child));
}

BnfSymbolPtr indirectTo(const BnfSymbolPtr* rule) { return std::make_shared<BnfIndirect>(rule); }

BnfSymbolPtr charRangesOf(std::initializer_list<std::wstring_view> ranges) {
  std::vector<std::pair<wchar_t, wchar_t>> pairs;
  for (std::wstring_view r : ranges) {
    if (r.size() < 2) throw std::invalid_argument("a character range needs two characters");
    // Characters after the second are ignored: L"az" gives ('a','z'), and L"^'" gives every
    // character but the apostrophe.
    pairs.emplace_back(r[0], r[1]);
  }
  return std::make_shared<BnfCharRanges>(std::move(pairs));
}

BnfSymbolPtr spacesSkipper() { return std::make_shared<BnfSpacesSkipper>(); }

// Each successful match writes the scanned number through this pointer, so the target must outlive
// the grammar.
BnfSymbolPtr valueOf(std::uint32_t* target) {
  return std::make_shared<BnfValue<std::uint32_t>>(target);
}
BnfSymbolPtr valueOf(long* target) { return std::make_shared<BnfValue<long>>(target); }
BnfSymbolPtr valueOf(double* target) { return std::make_shared<BnfValue<double>>(target); }

BnfSymbolPtr withAction(const BnfSymbolPtr& symbol, BnfActionPtr action) {
  // The original symbol keeps its action. Only the returned copy carries the new one, so the
  // grammar must use the returned symbol.
  return symbol->withAction(std::move(action));
}

BnfSymbolPtr actionOnEmpty(BnfActionPtr action) {
  // A BnfAnyMatch copy carrying the action, which fires wherever it sits in a sequence.
  return std::make_shared<BnfAnyMatch>()->withAction(std::move(action));
}

}  // namespace orvane
