// Parser combinators: grammar symbols that match themselves at the position of a BnfInput,
// built into grammars by the construction functions at the end of this file.
//
// Matching follows parsing-expression rules: alternatives are tried in order and the first
// that matches wins, repetition is greedy, and a symbol that fails returns false and leaves the
// input where it started. A symbol may carry a semantic action, called with the span the symbol
// matched as soon as it has matched. Actions are never taken back when an enclosing symbol fails
// later: a grammar whose actions have effects must undo them itself (the filter grammar
// checkpoints its builder at the start of every alternative). The result of an action is
// ignored; exceptions from actions pass through match() and leave the position unspecified.
//
// Symbols are shared through BnfSymbolPtr, so one symbol may be the child of several
// composites. They are immutable once the grammar is assembled, except that appendChild extends
// a sequence or choice while it is being built. A grammar, its input and its actions are used by
// one thread at a time.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "analysis/filter/bnf_input.h"

namespace orvane {

class BnfAbstractFunctor {
 public:
  virtual ~BnfAbstractFunctor() = default;
  virtual bool invoke(BnfTextSpan span) = 0;
};

// An action calling a callable F with the span; the holder owns F (and nothing F refers to).
template <class F>
class BnfFunctorHolder final : public BnfAbstractFunctor {
 public:
  explicit BnfFunctorHolder(F f) : f_(std::move(f)) {}
  bool invoke(BnfTextSpan span) override { return f_(span); }

 private:
  F f_;
};

using BnfActionPtr = std::shared_ptr<BnfAbstractFunctor>;

class BnfSymbol;
using BnfSymbolPtr = std::shared_ptr<BnfSymbol>;

class BnfSymbol {
 public:
  BnfSymbol() = default;
  BnfSymbol(const BnfSymbol&) = default;
  BnfSymbol& operator=(const BnfSymbol&) = delete;
  virtual ~BnfSymbol() = default;

  // True when the symbol matched at the input's position (which then lies after the match);
  // false with the position unchanged otherwise.
  virtual bool match(BnfInput& input) const = 0;
  // A new symbol of the same kind and contents carrying the given action; this symbol keeps
  // its own. Composite copies share this symbol's children. An indirect symbol never carries
  // an action: its copy has none.
  virtual BnfSymbolPtr withAction(BnfActionPtr action) const = 0;

  const BnfActionPtr& action() const noexcept { return action_; }

 protected:
  // Calls the action, if any, with the span from start to the current position.
  void fire(BnfInput& input, BnfPosition start) const;

  BnfActionPtr action_;
};

// The children of a sequence or choice, in order.
class BnfSymbolSet {
 public:
  void append(BnfSymbolPtr child) { children_.push_back(std::move(child)); }
  const std::vector<BnfSymbolPtr>& children() const noexcept { return children_; }

 protected:
  std::vector<BnfSymbolPtr> children_;
};

// Curiously recurring helper that gives every kind its copying withAction.
template <class Derived>
class BnfSymbolKind : public BnfSymbol {
 public:
  BnfSymbolPtr withAction(BnfActionPtr action) const override {
    auto copy = std::make_shared<Derived>(static_cast<const Derived&>(*this));
    copy->action_ = std::move(action);
    return copy;
  }
};

// The end of the input, after white space.
class BnfEOF final : public BnfSymbolKind<BnfEOF> {
 public:
  bool match(BnfInput& input) const override;
};

// The empty text, always (carries actionOnEmpty's action).
class BnfAnyMatch final : public BnfSymbolKind<BnfAnyMatch> {
 public:
  bool match(BnfInput& input) const override;
};

// Any amount of white space, always.
class BnfSpacesSkipper final : public BnfSymbolKind<BnfSpacesSkipper> {
 public:
  bool match(BnfInput& input) const override;
};

// The text after white space, letters A-Z compared without regard to case.
class BnfLiteral : public BnfSymbolKind<BnfLiteral> {
 public:
  explicit BnfLiteral(std::wstring text) : text_(std::move(text)) {}
  bool match(BnfInput& input) const override;
  const std::wstring& text() const noexcept { return text_; }

 protected:
  // Matches the text; on success the position is after it.
  bool matchText(BnfInput& input) const;

  std::wstring text_;
};

// As a literal, and not followed by a letter or digit.
class BnfKeyword final : public BnfSymbolKind<BnfKeyword> {
 public:
  explicit BnfKeyword(std::wstring text) : literal_(std::move(text)) {}
  bool match(BnfInput& input) const override;

 private:
  BnfLiteral literal_;
};

// A run of one or more characters, each inside some range; no white space is skipped.
class BnfCharRanges final : public BnfSymbolKind<BnfCharRanges> {
 public:
  // A range (first, second) holds the characters first..second by code; ('^', c) holds every
  // character but c.
  explicit BnfCharRanges(std::vector<std::pair<wchar_t, wchar_t>> ranges)
      : ranges_(std::move(ranges)) {}
  bool match(BnfInput& input) const override;
  bool contains(wchar_t c) const noexcept;

 private:
  std::vector<std::pair<wchar_t, wchar_t>> ranges_;
};

// One number of type T (std::uint32_t, long or double) as BnfInput::scan reads it, written to a
// target that the grammar owns.
template <class T>
class BnfValue final : public BnfSymbolKind<BnfValue<T>> {
 public:
  explicit BnfValue(T* target) : target_(target) {}
  bool match(BnfInput& input) const override {
    const BnfPosition start = input.getPosition();
    if (!input.scan(*target_)) {
      input.setPosition(start);
      return false;
    }
    this->fire(input, start);
    return true;
  }

 private:
  T* target_;
};

// What the symbol in a rule slot matches at the time of matching. The slot is a plain pointer
// so that rules can refer to themselves; it must outlive every symbol that refers to it.
class BnfIndirect final : public BnfSymbol {
 public:
  explicit BnfIndirect(const BnfSymbolPtr* rule) : rule_(rule) {}
  bool match(BnfInput& input) const override;
  BnfSymbolPtr withAction(BnfActionPtr action) const override;

 private:
  const BnfSymbolPtr* rule_;
};

// Every child in order; a sequence without children matches the empty text.
class BnfSequence final : public BnfSymbolKind<BnfSequence>, public BnfSymbolSet {
 public:
  bool match(BnfInput& input) const override;
};

// The first child, in order, that matches.
class BnfChoice final : public BnfSymbolKind<BnfChoice>, public BnfSymbolSet {
 public:
  bool match(BnfInput& input) const override;
};

// The child or nothing.
class BnfOptionalSymbol final : public BnfSymbolKind<BnfOptionalSymbol> {
 public:
  explicit BnfOptionalSymbol(BnfSymbolPtr child) : child_(std::move(child)) {}
  bool match(BnfInput& input) const override;

 private:
  BnfSymbolPtr child_;
};

// The child as often as it matches, possibly never. The child must consume input whenever it
// matches; a child that matches without consuming ends the repetition (rather than looping).
class BnfKleeneStar final : public BnfSymbolKind<BnfKleeneStar> {
 public:
  explicit BnfKleeneStar(BnfSymbolPtr child) : child_(std::move(child)) {}
  bool match(BnfInput& input) const override;

 private:
  BnfSymbolPtr child_;
};

// ---- Construction ----

BnfSymbolPtr literalOf(std::wstring text);
BnfSymbolPtr keywordOf(std::wstring text);
BnfSymbolPtr sequenceOf(BnfSymbolPtr a, BnfSymbolPtr b);
BnfSymbolPtr sequenceOf(std::wstring a, BnfSymbolPtr b);
BnfSymbolPtr choiceOf(BnfSymbolPtr a, BnfSymbolPtr b);
BnfSymbolPtr choiceOf(BnfSymbolPtr a, std::wstring b);
// Adds the child as the last child of that very sequence or choice and returns the same
// handle; throws std::invalid_argument for a symbol that is neither.
BnfSymbolPtr appendChild(const BnfSymbolPtr& set, BnfSymbolPtr child);
BnfSymbolPtr appendChild(const BnfSymbolPtr& set, std::wstring text);
BnfSymbolPtr zeroOrMore(BnfSymbolPtr child);
BnfSymbolPtr optionalOf(BnfSymbolPtr child);
BnfSymbolPtr indirectTo(const BnfSymbolPtr* rule);
// Each range text gives its first two characters as a range (see BnfCharRanges); a text
// shorter than two characters throws std::invalid_argument.
BnfSymbolPtr charRangesOf(std::initializer_list<std::wstring_view> ranges);
BnfSymbolPtr spacesSkipper();
BnfSymbolPtr valueOf(std::uint32_t* target);
BnfSymbolPtr valueOf(long* target);
BnfSymbolPtr valueOf(double* target);
BnfSymbolPtr withAction(const BnfSymbolPtr& symbol, BnfActionPtr action);
// An empty match that fires the action at that point of a sequence.
BnfSymbolPtr actionOnEmpty(BnfActionPtr action);

// True for letters and digits, without regard to the C locale: ASCII letters and digits, and
// outside ASCII every character that is not white space, punctuation or a symbol of the common
// blocks. Used to end keywords ("and" is not a keyword in "andy" nor in "andé").
bool isLetterOrDigit(wchar_t c) noexcept;

}  // namespace orvane
