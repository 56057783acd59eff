/*
 * Compiles a LIKE pattern into pieces split at "%". Each piece is a list of atoms: a folded
 * character, any character, or an index into the shared list of sets. compile() then picks a
 * shape. matches() either compares a single literal directly or runs the general matcher, which
 * anchors the first and last pieces and places the middle ones leftmost. Both constructors call
 * compile(), and it rebuilds every member, so a later compile() fully replaces the earlier
 * pattern. Folding touches only A-Z on both sides, so the comparison helpers take the pattern side
 * already folded.
 */
#include "analysis/filter/like_pattern.h"

#include <algorithm>

namespace orvane {

namespace {

// The databases' case-insensitive LIKE that the filters must agree with folds A-Z only.
inline wchar_t foldAsciiCase(wchar_t c) noexcept {
  // Adds the fixed distance from 'A' to 'a', so 'Q' becomes 'q'; every other code unit, accented
  // letters included, comes back unchanged.
  return (c >= L'A' && c <= L'Z') ? static_cast<wchar_t>(c + (L'a' - L'A')) : c;
}

// Whether text at `at` begins with `folded` (already folded), ignoring the case of A-Z.
bool equalsFoldedAt(std::wstring_view text, std::size_t at, std::wstring_view folded) {
  // The length test is written as a subtraction so it cannot overflow; at equal to text.size()
  // with an empty needle still matches.
  if (at > text.size() || text.size() - at < folded.size()) return false;
  for (std::size_t k = 0; k < folded.size(); ++k) {
    if (foldAsciiCase(text[at + k]) != folded[k]) return false;
  }
  return true;
}

// Leftmost position in [from, text.size()) where `folded` occurs, or npos.
std::size_t findFolded(std::wstring_view text, std::size_t from, std::wstring_view folded) {
  if (from > text.size()) return std::wstring_view::npos;
  const auto hit = std::search(text.begin() + static_cast<std::ptrdiff_t>(from), text.end(),
                               folded.begin(), folded.end(),
                               [](wchar_t t, wchar_t p) { return foldAsciiCase(t) == p; });
  // std::search returns its start for an empty needle, so end is a miss only for a non-empty
  // needle; an empty needle is found at `from`.
  if (hit == text.end() && !folded.empty()) return std::wstring_view::npos;
  return static_cast<std::size_t>(hit - text.begin());
}

}  // namespace

bool LikePattern::CharSet::contains(wchar_t c) const {
  // Singles are folded on both sides but ranges take c unfolded, so [AB] accepts 'b' while [A-C]
  // does not; negation flips the answer only after both are checked.
  bool in = singles.find(foldAsciiCase(c)) != std::wstring::npos;
  for (std::size_t k = 0; !in && k < ranges.size(); ++k) {
    in = ranges[k].first <= c && c <= ranges[k].second;
  }
  return in != negated;
}

LikePattern::LikePattern() { compile(std::wstring_view()); }

LikePattern::LikePattern(std::wstring_view pattern) { compile(pattern); }

void LikePattern::compile(std::wstring_view pattern) {
  pattern_.assign(pattern);
  sets_.clear();
  // pieces_ starts with one empty piece, which receives the atoms before any "%".
  pieces_.assign(1, Piece());
  hasPercent_ = false;

  // Each literal character adds one atom and one folded character, so a literal piece's text is as
  // long as its atoms, which pieceMatchesAt relies on.
  auto addChar = [this](wchar_t c) {
    Piece& piece = pieces_.back();
    piece.atoms.push_back(Atom{Atom::Char, foldAsciiCase(c), 0});
    piece.text.push_back(foldAsciiCase(c));
  };

  bool lastWasPercent = false;
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    const wchar_t c = pattern[i];
    if (c == L'%') {
      hasPercent_ = true;
      // Only the first "%" of a run opens a piece, so "a%%b" gives the two pieces "a" and "b",
      // just as "a%b" does.
      if (!lastWasPercent) pieces_.emplace_back();
      lastWasPercent = true;
      continue;
    }
    lastWasPercent = false;
    if (c == L'_') {
      pieces_.back().atoms.push_back(Atom{Atom::AnyChar, 0, 0});
      pieces_.back().literal = false;
      continue;
    }
    if (c != L'[') {
      addChar(c);
      continue;
    }
    // The set ends at the first ']' after '[', so "[]]" is an empty set followed by a literal ']'.
    const std::size_t close = pattern.find(L']', i + 1);
    if (close == std::wstring_view::npos) {
      // An unclosed set reads as the literal text inside it, wildcards included.
      for (std::size_t k = i + 1; k < pattern.size(); ++k) addChar(pattern[k]);
      break;
    }
    std::wstring_view body = pattern.substr(i + 1, close - i - 1);
    i = close;
    if (body.empty()) continue;  // "[]" stands for nothing

    // The atom keeps the set's index in sets_, so sets_ must stay in this order.
    sets_.push_back(parseCharSet(body));
    pieces_.back().atoms.push_back(
        Atom{Atom::Set, 0, static_cast<std::uint32_t>(sets_.size() - 1)});
    pieces_.back().literal = false;
  }

  chooseShape();
}

LikePattern::CharSet LikePattern::parseCharSet(std::wstring_view body) {
  CharSet set;
  // The size test keeps a lone "^" a member: "[^]" holds '^' only, while "[^a]" is negated.
  if (body.size() > 1 && body[0] == L'^') {
    set.negated = true;
    body.remove_prefix(1);
  }
  // Singles are kept in order so that "-" can take the most recent one as a range start.
  std::wstring singles;
  int mode = 0;  // 0 no single pending, 1 singles pending, 2 inside a range
  wchar_t rangeStart = 0;
  for (wchar_t m : body) {
    // A '-' right after a single turns that single into a range start: in "xa-c" the 'a' leaves
    // singles and 'c' closes the range a-c.
    if (mode == 1 && m == L'-') {
      rangeStart = singles.back();
      singles.pop_back();
      mode = 2;
    } else if (mode == 2) {
      set.ranges.emplace_back(rangeStart, m);
      // After a range the previous single is pending again, so in "xa-c-e" the second '-' pairs
      // 'x' with 'e'; with none left, as in "a-c-", the '-' is a plain member.
      mode = singles.empty() ? 0 : 1;
    } else {
      singles.push_back(m);
      mode = 1;
    }
  }
  if (mode == 2) {  // unfinished range such as "a-": both are members
    singles.push_back(rangeStart);
    singles.push_back(L'-');
  }
  // Folding comes after parsing, so range ends stay unfolded while singles match without regard to
  // case.
  for (wchar_t& s : singles) s = foldAsciiCase(s);
  set.singles = std::move(singles);
  return set;
}

void LikePattern::chooseShape() {
  // Which matcher the pattern needs.
  const bool allLiteral =
      std::all_of(pieces_.begin(), pieces_.end(), [](const Piece& p) { return p.literal; });
  shape_ = Shape::General;
  if (!allLiteral) return;
  // Any "_" or set makes a piece non-literal and leaves General; without "%" the one literal piece
  // is compared whole.
  if (!hasPercent_) {
    shape_ = Shape::Exact;
  } else if (pieces_.size() == 2) {
    const bool head = !pieces_[0].atoms.empty();
    const bool tail = !pieces_[1].atoms.empty();
    if (!head && !tail) shape_ = Shape::Any;
    else if (head && !tail) shape_ = Shape::Prefix;
    else if (!head && tail) shape_ = Shape::Suffix;
  } else if (pieces_.size() == 3 && pieces_[0].atoms.empty() && pieces_[2].atoms.empty()) {
    shape_ = Shape::Contains;
  }
}

bool LikePattern::pieceMatchesAt(const Piece& piece, std::wstring_view text,
                                 std::size_t at) const {
  // Every atom takes exactly one character, so the piece needs atoms.size() characters from `at`.
  if (at > text.size() || text.size() - at < piece.atoms.size()) return false;
  if (piece.literal) return equalsFoldedAt(text, at, piece.text);
  for (std::size_t k = 0; k < piece.atoms.size(); ++k) {
    const Atom& atom = piece.atoms[k];
    const wchar_t c = text[at + k];
    switch (atom.kind) {
      case Atom::Char:
        if (foldAsciiCase(c) != atom.ch) return false;
        break;
      case Atom::AnyChar:
        break;
      case Atom::Set:
        if (!sets_[atom.set].contains(c)) return false;
        break;
    }
  }
  return true;
}

bool LikePattern::matchGeneral(std::wstring_view text) const {
  const Piece& first = pieces_.front();
  if (!hasPercent_) return text.size() == first.atoms.size() && pieceMatchesAt(first, text, 0);

  const Piece& last = pieces_.back();
  const std::size_t n = text.size();
  // The anchored ends must not overlap: "ab%ba" fails on "aba" here although each end matches on
  // its own.
  if (first.atoms.size() + last.atoms.size() > n) return false;
  if (!pieceMatchesAt(first, text, 0)) return false;
  // Middle pieces must end at or before limit, where the last piece starts; pos never passes
  // limit, so limit - pos cannot wrap.
  const std::size_t limit = n - last.atoms.size();
  if (!pieceMatchesAt(last, text, limit)) return false;

  // Every piece has a fixed length and the gaps between them are free, so placing each middle
  // piece at its leftmost fit leaves the most room for the rest: no placement needs revisiting.
  std::size_t pos = first.atoms.size();
  for (std::size_t p = 1; p + 1 < pieces_.size(); ++p) {
    const Piece& piece = pieces_[p];
    const std::size_t len = piece.atoms.size();
    if (len > limit - pos) return false;
    std::size_t at = std::wstring_view::npos;
    if (piece.literal) {
      // Cutting the text at limit keeps a found literal from reaching into the last piece.
      at = findFolded(text.substr(0, limit), pos, piece.text);
    } else {
      for (std::size_t q = pos; q + len <= limit; ++q) {
        if (pieceMatchesAt(piece, text, q)) {
          at = q;
          break;
        }
      }
    }
    if (at == std::wstring_view::npos) return false;
    // For example, "%a%b%" on "xaxb" places 'a' at 1, sets pos to 2, then finds 'b' at 3.
    pos = at + len;
  }
  return true;
}

bool LikePattern::matches(std::wstring_view text) const {
  switch (shape_) {
    case Shape::Exact:
      // Exact needs the length check, since equalsFoldedAt only tests that the text begins with
      // the literal.
      return text.size() == pieces_[0].text.size() && equalsFoldedAt(text, 0, pieces_[0].text);
    case Shape::Prefix:
      return equalsFoldedAt(text, 0, pieces_[0].text);
    case Shape::Suffix: {
      const std::wstring& tail = pieces_[1].text;
      return text.size() >= tail.size() && equalsFoldedAt(text, text.size() - tail.size(), tail);
    }
    case Shape::Contains:
      return findFolded(text, 0, pieces_[1].text) != std::wstring_view::npos;
    case Shape::Any:
      return true;
    case Shape::General:
      break;
  }
  return matchGeneral(text);
}

}  // namespace orvane
