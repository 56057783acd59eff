/*
 * Encloses texts and names for filter text and reads them back. enclosedDoubling wraps the text in
 * the open and close characters, writing each close character inside twice, and undoubled keeps
 * one character of each doubled pair.
 */
#include "analysis/filter/filter_text_quoting.h"

namespace orvane {
namespace {

std::wstring enclosedDoubling(std::wstring_view text, wchar_t open, wchar_t close) {
  std::wstring enclosed(1, open);
  for (wchar_t c : text) {
    if (c == close) enclosed += c;
    enclosed += c;
  }
  return enclosed + close;
}

std::wstring undoubled(std::wstring_view text, wchar_t doubled) {
  std::wstring single;
  for (std::size_t i = 0; i < text.size(); ++i) {
    single += text[i];
    // The skip consumes pairs from the left, so a run of three reads as two: for ''' the first
    // pair gives one apostrophe and the third is copied as it is.
    if (text[i] == doubled && i + 1 < text.size() && text[i + 1] == doubled) ++i;
  }
  return single;
}

}  // namespace

std::wstring filterTextLiteral(std::wstring_view text) { return enclosedDoubling(text, L'\'', L'\''); }

std::wstring textOfFilterLiteral(std::wstring_view literal) {
  return undoubled(literal.substr(1, literal.size() - 2), L'\'');
}

std::wstring bracketedFilterName(std::wstring_view name) { return enclosedDoubling(name, L'[', L']'); }

std::wstring nameOfBracketedText(std::wstring_view inside) { return undoubled(inside, L']'); }

}  // namespace orvane
