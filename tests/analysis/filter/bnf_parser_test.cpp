/*
 * Tests the grammar symbols and the number scanning used by the filter parser. Symbols are built
 * by factory helpers and matched against a BnfStringInput, which holds a read position. A symbol
 * either advances the position and fires its action with the matched span, or fails. Literals,
 * keywords and EOF skip leading blanks, and the span they report includes them. Composite symbols
 * such as sequences, choices, repetitions and indirect slots are checked for how they restore the
 * position and when actions fire.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

#include "analysis/filter/bnf_number_scan.h"
#include "analysis/filter/bnf_symbols.h"

namespace orvane {
namespace {

// Records every span an action was fired with.
struct Recorder {
  std::vector<std::wstring> spans;
  // The action captures this, so the Recorder must outlive every match of the symbols it was given
  // to. Returning true lets the match go on.
  BnfActionPtr action() {
    auto f = [this](BnfTextSpan s) {
      spans.push_back(s.text());
      return true;
    };
    return std::make_shared<BnfFunctorHolder<decltype(f)>>(f);
  }
};

struct SingleCase {
  const char* name;
  BnfSymbolPtr (*make)();
  const wchar_t* text;
  bool matches;
  const wchar_t* span;    // what the action receives on a match
  std::size_t endOffset;  // position after the symbol (start when it fails)
};

BnfSymbolPtr openParen() { return literalOf(L"("); }
BnfSymbolPtr andKeyword() { return keywordOf(L"and"); }
BnfSymbolPtr inKeyword() { return keywordOf(L"in"); }
BnfSymbolPtr andLiteral() { return literalOf(L"and"); }
// Each range is a two-character from–to string, so "__" accepts only the underscore.
BnfSymbolPtr nameRanges() { return charRangesOf({L"az", L"AZ", L"09", L"__"}); }
// A leading ^ negates the range: any character except an apostrophe.
BnfSymbolPtr notApostrophe() { return charRangesOf({L"^'"}); }
BnfSymbolPtr neOrLess() { return choiceOf(literalOf(L"<>"), L"<"); }
BnfSymbolPtr neOrGreater() { return choiceOf(literalOf(L"<>"), L">"); }
BnfSymbolPtr endOfText() { return std::make_shared<BnfEOF>(); }

TEST(BnfSymbols, SingleSymbolsOnShortTexts) {
  // Keywords match regardless of case and fail when followed by a letter, accented ones included.
  // An underscore after a keyword is accepted. Plain literals do match inside a word. Character
  // ranges skip no blanks. A failed choice leaves the position at the start.
  const SingleCase cases[] = {
      {"literal after blanks", openParen, L"   (", true, L"   (", 4},
      {"keyword upper case", andKeyword, L"AND x", true, L"AND", 3},
      {"keyword before paren", andKeyword, L"and(", true, L"and", 3},
      {"keyword followed by letter", andKeyword, L"andy", false, L"", 0},
      {"keyword followed by accented letter", andKeyword, L"and\u00e9", false, L"", 0},
      {"literal inside word", andLiteral, L"andy", true, L"and", 3},
      {"keyword before underscore", inKeyword, L"in_x", true, L"in", 2},
      {"keyword at end", inKeyword, L" in", true, L" in", 3},
      {"name ranges", nameRanges, L"ab_9 x", true, L"ab_9", 4},
      {"ranges skip no blank", nameRanges, L" ab", false, L"", 0},
      {"negated range", notApostrophe, L"it is'", true, L"it is", 5},
      {"choice second alternative", neOrLess, L"<=", true, L"<", 1},
      {"choice fails, position restored", neOrGreater, L"<=", false, L"", 0},
      {"eof after blanks", endOfText, L" \t\r\n", true, L" \t\r\n", 4},
      {"eof before text", endOfText, L" x", false, L"", 0},
  };
  for (const SingleCase& c : cases) {
    SCOPED_TRACE(c.name);
    Recorder rec;
    const std::wstring text = c.text;
    BnfStringInput input(text);
    const BnfSymbolPtr symbol = withAction(c.make(), rec.action());
    EXPECT_EQ(symbol->match(input), c.matches);
    EXPECT_EQ(input.getPosition(), c.endOffset);
    if (c.matches) {
      ASSERT_EQ(rec.spans.size(), 1u);
      EXPECT_EQ(rec.spans[0], c.span);
    } else {
      EXPECT_TRUE(rec.spans.empty());
    }
  }
}

TEST(BnfSymbols, EmptyInputMatchesOnlyWhatMayBeEmpty) {
  std::uint32_t u = 0;
  double d = 0;
  long l = 0;
  const std::pair<BnfSymbolPtr, bool> cases[] = {
      {std::make_shared<BnfEOF>(), true},       {literalOf(L"x"), false},
      {keywordOf(L"or"), false},                {nameRanges(), false},
      {valueOf(&u), false},                     {valueOf(&d), false},
      {valueOf(&l), false},                     {std::make_shared<BnfAnyMatch>(), true},
      {spacesSkipper(), true},                  {optionalOf(literalOf(L"x")), true},
      {zeroOrMore(literalOf(L"x")), true},      {std::make_shared<BnfSequence>(), true},
  };
  for (const auto& [symbol, matches] : cases) {
    // Every symbol is given an empty text: only EOF, any-match, the space skipper, an option, a
    // repetition and an empty sequence succeed.
    BnfStringInput input(L"", 0);
    EXPECT_EQ(symbol->match(input), matches);
  }
  // A null buffer of length zero behaves as an input already at its end.
  BnfStringInput nullInput(nullptr, 0);
  EXPECT_TRUE(nullInput.atEnd());
  EXPECT_TRUE(std::make_shared<BnfEOF>()->match(nullInput));
}

TEST(BnfSymbols, PeekAtEndRaisesRangeError) {
  BnfStringInput input(L"x");
  // Reading five characters from a one-character input leaves no character to peek at.
  input.read(5);
  try {
    input.peek();
    FAIL() << "no exception";
  } catch (const std::out_of_range& e) {
    EXPECT_STREQ(e.what(), "attempt to read past the end of BnfStringInput's buffer.");
  }
}

TEST(BnfSymbols, SequenceRestoresButKeepsActionsOfMatchedChildren) {
  Recorder rec;
  BnfSymbolPtr seq = sequenceOf(withAction(literalOf(L"a"), rec.action()), literalOf(L"b"));
  appendChild(seq, L"c");
  BnfStringInput bad(L"a b x");
  // A failing sequence restores the position to where it started, but the action of the child that
  // already matched has fired and is not undone.
  EXPECT_FALSE(seq->match(bad));
  EXPECT_EQ(bad.getPosition(), 0u);
  EXPECT_EQ(rec.spans, std::vector<std::wstring>{L"a"});  // no undo

  BnfStringInput good(L"a b c!");
  EXPECT_TRUE(seq->match(good));
  // Blanks between children are skipped, and the position stops before the "!".
  EXPECT_EQ(good.getPosition(), 5u);
}

TEST(BnfSymbols, RepetitionIsGreedyAndOptionFiresOnEmpty) {
  Recorder star, opt;
  BnfSymbolPtr rep = withAction(zeroOrMore(literalOf(L"ab")), star.action());
  BnfStringInput input(L"ab abab a");
  EXPECT_TRUE(rep->match(input));
  // "ab" and "abab" are taken. The final " a" is not a full "ab", so the position stays at 7,
  // before that blank.
  EXPECT_EQ(input.getPosition(), 7u);
  // The repetition's action fires once, with the whole repeated span.
  EXPECT_EQ(star.spans, std::vector<std::wstring>{L"ab abab"});

  BnfSymbolPtr option = withAction(optionalOf(literalOf(L"z")), opt.action());
  EXPECT_TRUE(option->match(input));
  EXPECT_EQ(input.getPosition(), 7u);
  // An option that matches nothing still succeeds and fires its action with an empty span.
  EXPECT_EQ(opt.spans, std::vector<std::wstring>{L""});
}

TEST(BnfSymbols, RepetitionOfEmptyMatchEnds) {
  BnfStringInput input(L"x");
  // A repetition whose child matches without consuming anything stops instead of looping.
  EXPECT_TRUE(zeroOrMore(spacesSkipper())->match(input));
  EXPECT_EQ(input.getPosition(), 0u);
}

TEST(BnfSymbols, IndirectFollowsSlotAndNeverFiresItsAction) {
  BnfSymbolPtr slot;
  Recorder rec;
  BnfSymbolPtr indirect = withAction(indirectTo(&slot), rec.action());
  BnfStringInput input(L"(x)");
  // Matching through a slot that holds no symbol fails.
  EXPECT_FALSE(indirect->match(input));  // empty slot
  // A recursive rule: nested := "(" nested ")" | "x".
  slot = choiceOf(sequenceOf(literalOf(L"("), indirectTo(&slot)), literalOf(L"x"));
  // The first alternative of the choice is the sequence "(" nested. Appending ")" to it completes
  // the recursion.
  appendChild(std::static_pointer_cast<BnfSymbol>(
                  std::dynamic_pointer_cast<BnfChoice>(slot)->children()[0]),
              L")");
  EXPECT_TRUE(indirect->match(input));
  EXPECT_TRUE(input.atEnd());
  // The indirect symbol only follows the slot; its own action never fires.
  EXPECT_TRUE(rec.spans.empty());
  slot.reset();  // breaks nothing: the rule referred to itself through the slot only
}

TEST(BnfSymbols, WithActionCopiesAndKeepsOriginal) {
  Recorder a, b;
  BnfSymbolPtr plain = literalOf(L"q");
  BnfSymbolPtr first = withAction(plain, a.action());
  BnfSymbolPtr second = withAction(first, b.action());
  BnfStringInput input(L"qqq");
  EXPECT_TRUE(plain->match(input));
  EXPECT_TRUE(first->match(input));
  EXPECT_TRUE(second->match(input));
  // Each symbol fires only its own action. Wrapping first again replaced its action with b's
  // rather than adding to it, and the plain symbol fires none.
  EXPECT_EQ(a.spans.size(), 1u);
  EXPECT_EQ(b.spans.size(), 1u);
  // A literal is not a sequence, so children cannot be appended to it.
  EXPECT_THROW(appendChild(plain, L"x"), std::invalid_argument);
  // A range needs two characters; a single one is refused.
  EXPECT_THROW(charRangesOf({L"a"}), std::invalid_argument);
}

TEST(BnfSymbols, ActionOnEmptyFiresWithoutConsuming) {
  Recorder rec;
  BnfSymbolPtr seq = sequenceOf(literalOf(L"a"), actionOnEmpty(rec.action()));
  appendChild(seq, L"b");
  BnfStringInput input(L"a b");
  EXPECT_TRUE(seq->match(input));
  // The empty action fires after "a" and before "b", with an empty span and no input consumed.
  EXPECT_EQ(rec.spans, std::vector<std::wstring>{L""});
}

struct NumberCase {
  const wchar_t* text;
  bool matches;
  double value;
  std::size_t end;
};

TEST(BnfNumbers, DoubleFormsAreExactlyTheGrammars) {
  // An exponent without digits is left unread, so "1e" stops at 1. A comma ends the number. inf
  // and nan are refused, and hex form reads only its leading 0. A value that overflows fails and
  // leaves the position at the start.
  const NumberCase cases[] = {
      {L" 1.5", true, 1.5, 4},     {L"-3", true, -3, 2},        {L"+2e3", true, 2000, 4},
      {L".5x", true, 0.5, 2},      {L"5.", true, 5, 2},         {L"1e", true, 1, 1},
      {L"1e+", true, 1, 1},        {L"2E-2", true, 0.02, 4},    {L"1,5", true, 1, 1},
      {L"inf", false, 0, 0},       {L"nan", false, 0, 0},       {L"0x1p3", true, 0, 1},
      {L".", false, 0, 0},         {L"-", false, 0, 0},         {L"1e999", false, 0, 0},
      {L"\u00a01", false, 0, 0},  // only space, tab and line ends count as blanks
  };
  for (const NumberCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << "text #" << (&c - cases));
    double d = -7;
    BnfStringInput input(c.text);
    EXPECT_EQ(input.scan(d), c.matches);
    EXPECT_EQ(input.getPosition(), c.end);
    if (c.matches) EXPECT_DOUBLE_EQ(d, c.value);
    else EXPECT_EQ(d, -7);
  }
}

TEST(BnfNumbers, UnsignedAndLongForms) {
  std::uint32_t u = 9;
  // The return value counts the characters consumed, including the leading blank, and the ")" is
  // left unread.
  EXPECT_EQ(scanUnsignedNumber(L" 42)", u), 3u);
  EXPECT_EQ(u, 42u);
  EXPECT_EQ(scanUnsignedNumber(L"-1", u), 0u);  // no sign for unsigned positions
  EXPECT_EQ(scanUnsignedNumber(L"+1", u), 0u);
  // One past the largest 32-bit value is refused rather than wrapped; the largest itself is
  // accepted.
  EXPECT_EQ(scanUnsignedNumber(L"4294967296", u), 0u);  // out of range, not wrapped
  EXPECT_EQ(scanUnsignedNumber(L"4294967295", u), 10u);
  long l = 0;
  EXPECT_EQ(scanLongNumber(L"-17 ", l), 3u);
  EXPECT_EQ(l, -17);
  EXPECT_EQ(scanLongNumber(L"99999999999999999999", l), 0u);
  double d = 0;
  // The whole text must be the number, apart from surrounding blanks; trailing characters or
  // quotes make it fail.
  EXPECT_TRUE(parseWholeDouble(L" 2.5 ", d));
  EXPECT_FALSE(parseWholeDouble(L"2.5x", d));
  EXPECT_FALSE(parseWholeDouble(L"'2'", d));
}

}  // namespace
}  // namespace orvane
