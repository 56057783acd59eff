// How filter text encloses texts and names: a text between apostrophes with every apostrophe
// inside doubled, a name between "[" and "]" with every "]" inside doubled. The grammar reads a
// doubled character inside as one, so every text and every name can be written.
#pragma once

#include <string>
#include <string_view>

namespace orvane {

// 'text' with every apostrophe inside doubled; '' for the empty text.
std::wstring filterTextLiteral(std::wstring_view text);
// The text a literal stands for: without the apostrophes around it (the caller checked that
// there are two), each doubled apostrophe read as one.
std::wstring textOfFilterLiteral(std::wstring_view literal);

// [name] with every "]" inside doubled.
std::wstring bracketedFilterName(std::wstring_view name);
// The name the inside of brackets stands for: each "]]" read as one "]".
std::wstring nameOfBracketedText(std::wstring_view inside);

}  // namespace orvane
