// FilterGrammar: the filter text format, written with the parser combinators, and the
// functions that turn a filter text into a clause tree.
//
// The text format (white space is space, tab, CR and LF; tokens and keywords ignore case):
//   filter     := expression, end of text (trailing white space allowed)
//   expression := term { "or" term }              -> OR of the terms (one term: itself)
//   term       := factor { "and" factor }         -> AND of the factors (one factor: itself)
//   factor     := "not" factor | "(" expression ")" | condition
//   condition  := column operator operand
//   column     := ( "[" { characters but "]" | "]]" } "]" | plain name ) [ "(" unsigned ")" ]
//                 (inside brackets "]]" stands for one "]" of the name)
//   plain name := one or more of a-z A-Z _ - ( ), then any of a-z A-Z 0-9 _
//   operator   := "like" | "in" | "<>" | "<=" | ">=" | "=" | "<" | ">"
//   operand    := "(" value { "," value } ")" | value
//   value      := number | "'" { characters but "'" | "''" } "'"   ("''" stands for one "'")
// Numbers use '.' as decimal separator whatever the user's locale: an optional sign, digits,
// fraction and exponent; no "inf", "nan" or hexadecimal forms. "in" is read but has no clause,
// so a text using it is not a filter.
//
// A grammar is built over one FilterBuilder (which must outlive it), used for one parse, on
// one thread.
#pragma once

#include <cstdint>
#include <cstddef>
#include <string>
#include <vector>

#include "analysis/filter/bnf_symbols.h"
#include "analysis/filter/event_filter_clause.h"
#include "analysis/filter/filter_builder.h"

namespace orvane {

class ModelColumns;

// A new action that calls that member of that builder with the span (the builder is not owned).
BnfActionPtr builderAction(FilterBuilder& builder, bool (FilterBuilder::*callback)(BnfTextSpan));

// Parentheses and "not" nest the parser's recursion; texts that nest deeper than this are
// rejected rather than risk the stack. Only real nesting counts: a long flat run of negated
// conditions nests one level.
inline constexpr int kMaxFilterNesting = 256;

class FilterGrammar {
 public:
  explicit FilterGrammar(FilterBuilder& builder);
  FilterGrammar(const FilterGrammar&) = delete;
  FilterGrammar& operator=(const FilterGrammar&) = delete;

  // True when the whole text is a filter; FilterBuilder::getResult then holds it. A text whose
  // reading would nest deeper than kMaxFilterNesting gives false at once, with errorOffset at
  // the "(" or "not" that would go deeper. A group or negation that failed at a position is not
  // tried there again. On false,
  // errorOffset() tells where the text stops being a filter, and the builder is discarded.
  bool parse(BnfStringInput& input);
  // Offset from the start of the text of the first character that could not be read (the end
  // of the text when it ended too early); meaningful after parse returned false.
  std::size_t errorOffset() const noexcept { return errorOffset_; }

  // How deep the parse is nested now; the positions where a group or negation body failed
  // (it fails there whatever came before); and where the parse first went too deep.
  struct Nesting {
    int depth = 0;
    std::vector<bool> bodyFailedAt;
    bool refused = false;
    BnfPosition at = 0;
  };

 private:
  FilterBuilder& builder_;
  // Rule slots, so that rules can refer to each other before they are filled.
  BnfSymbolPtr expression_, unsignedNumber_, value_, valueList_, operand_, operator_, position_,
      plainName_, bracketedName_, columnName_, column_, condition_, factor_, term_;
  // Scratch targets of the number symbols; the builder works from the matched text.
  std::uint32_t unsignedTarget_ = 0;
  long longTarget_ = 0;
  double doubleTarget_ = 0;
  std::size_t errorOffset_ = 0;
  Nesting nesting_;
};

// What parseFilterText reports.
struct FilterParseResult {
  EventFilterClausePtr filter;  // empty when the text is not a filter
  bool ok = false;
  std::size_t errorOffset = 0;  // where the text stops being a filter (when !ok)
};

// Parses a filter text against a model's columns (null: every name is a raw column).
FilterParseResult parseFilterText(const std::wstring& text, const ModelColumns* columns);

}  // namespace orvane
