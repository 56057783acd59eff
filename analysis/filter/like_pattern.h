// LikePattern: an SQL LIKE pattern compiled once and matched against many texts.
//
// Pattern syntax (there is no escape character; a set such as [%] stands for a literal "%"):
//   %        any run of characters, the empty run too (consecutive "%" count as one);
//   _        exactly one character;
//   [set]    one character of the set: single characters and ranges low-high, as in [a-cx];
//   [^set]   one character outside the set (a lone "^", as in [^], is an ordinary member);
//   other    the character itself.
// Single characters compare without regard to the case of the letters A to Z; ranges compare
// code units, so [a-c] does not match "B". An empty set [] adds nothing to the pattern; a "-"
// at the end of a set is a member ([a-] is "a" or "-"); after a range, "-" starts a new range
// from the most recent remaining single ([xa-c-e] holds a-c and x-e). An unclosed set counts
// as the literal text inside it ("[abc" is "abc"). "]" outside a set is an ordinary character.
//
// Matching is whole-text and agrees with the databases' LIKE: in "%ab_cd" the "_" stands for
// the one character between "ab" and "cd" at the end of the text. The pattern is split at "%"
// into fixed-length pieces; the first is anchored at the start, the last at the end, and the
// ones between are placed leftmost in turn, which is exact for such pieces. So a match costs
// at most (text length x pattern length) steps, whatever the number of "%", and never
// backtracks. Common shapes (exact text, prefix, suffix, containment, "%" alone) take a
// direct comparison instead; shape() tells which matcher a pattern uses.
//
// Thread rules: compile() changes the object; matches() is const and keeps no state, so one
// compiled pattern may be matched from several threads once no one compiles it again.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace orvane {

class LikePattern {
 public:
  // Which matcher a compiled pattern uses.
  enum class Shape {
    Exact,     // no wildcard at all: equal texts (ignoring case)
    Prefix,    // literal then "%": the text starts with the literal
    Suffix,    // "%" then literal: the text ends with the literal
    Contains,  // "%" literal "%": the literal occurs in the text
    Any,       // only "%": every text, the empty text too
    General,   // anything with "_" or sets, or several literals between "%"
  };

  // The empty pattern, which matches only the empty text.
  LikePattern();
  explicit LikePattern(std::wstring_view pattern);

  // Replaces the pattern with the compiled form of the given text. Never fails: every text
  // is a pattern (see the syntax above for how incomplete sets read).
  void compile(std::wstring_view pattern);

  // True when the whole text matches the pattern.
  bool matches(std::wstring_view text) const;
  bool matches(const wchar_t* begin, const wchar_t* end) const {
    return matches(std::wstring_view(begin, static_cast<std::size_t>(end - begin)));
  }

  // The source text of the pattern, as given to compile().
  const std::wstring& pattern() const noexcept { return pattern_; }
  Shape shape() const noexcept { return shape_; }

 private:
  struct CharSet {
    std::wstring singles;                               // folded to lower case A-Z
    std::vector<std::pair<wchar_t, wchar_t>> ranges;    // inclusive, by code unit
    bool negated = false;
    bool contains(wchar_t c) const;
  };
  // One position of a piece: a literal character (folded), any character, or a set.
  struct Atom {
    enum Kind : std::uint8_t { Char, AnyChar, Set } kind;
    wchar_t ch;            // Char
    std::uint32_t set;     // Set: index into sets_
  };
  // A run of atoms between two "%" (or the start or the end of the pattern).
  struct Piece {
    std::vector<Atom> atoms;
    bool literal = true;   // only Char atoms
    std::wstring text;     // the folded characters when literal
  };

  // The set a bracket expression's body ("^a-z_") stands for.
  static CharSet parseCharSet(std::wstring_view body);
  // Picks the matcher the compiled pieces need (exact, prefix, suffix, contains, any, general).
  void chooseShape();
  bool pieceMatchesAt(const Piece& piece, std::wstring_view text, std::size_t at) const;
  bool matchGeneral(std::wstring_view text) const;

  std::wstring pattern_;
  std::vector<CharSet> sets_;
  // The pieces between "%" signs. Without any "%" there is exactly one piece, which must
  // cover the whole text; with "%" the first and the last piece may be empty.
  std::vector<Piece> pieces_;
  bool hasPercent_ = false;
  Shape shape_ = Shape::Exact;
};

}  // namespace orvane
