// Choice items whose entries stand for stored codes (a page's code table: entry i is code
// codes[i]). A stored code that has no entry gets one of its own after the listed ones, so the
// page shows what the model holds and saves it back unchanged while that entry stays selected;
// picking a listed entry replaces it. Plain functions; any thread.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace orvane {

struct CodeChoices {
  std::vector<std::wstring> texts;
  std::int32_t selected = 0;
};

// The entries for a stored code: texts (one per code) and, when stored is none of codes,
// unlistedText selected after them.
CodeChoices choicesForCode(std::vector<std::wstring> texts, std::span<const std::int32_t> codes, std::int32_t stored,
                           const std::wstring& unlistedText);
// The code of the entry at index: the listed code, or stored for the unlisted entry.
std::int32_t codeOfChoice(std::span<const std::int32_t> codes, std::int32_t index, std::int32_t stored);
// The text of an unlisted code's entry: "Stored value <code>".
std::wstring unlistedCodeText(std::int32_t code);

}  // namespace orvane
