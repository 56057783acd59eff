// Quoting by doubling: the one escape rule shared by SQL identifiers ([x], "x", `x`), SQL text
// and connection-string values ("x", 'x', {x}).
#pragma once

#include <string>
#include <string_view>

namespace orvane::ado {

// text between open and close, with every close inside it doubled, so that the result reads
// back as exactly text and nothing in text can end the quoted part early.
std::wstring quoteDoubling(std::wstring_view text, wchar_t open, wchar_t close);

}  // namespace orvane::ado
