/*
 * Maps a stored integer code onto a drop-down list of texts and back. An unknown code gets its own
 * extra entry, so it stays shown and selected without being lost.
 */
#include "console/pages/common/code_choices.h"

#include <algorithm>

namespace orvane {

CodeChoices choicesForCode(std::vector<std::wstring> texts, std::span<const std::int32_t> codes, std::int32_t stored,
                           const std::wstring& unlistedText) {
  CodeChoices choices{std::move(texts), 0};
  const auto found = std::find(codes.begin(), codes.end(), stored);
  if (found != codes.end()) {
    choices.selected = static_cast<std::int32_t>(found - codes.begin());
  } else {
    // Example: codes {1,2,3} with three texts and stored 7 give selected 3, with unlistedText
    // appended as the fourth entry.
    choices.selected = static_cast<std::int32_t>(choices.texts.size());
    choices.texts.push_back(unlistedText);
  }
  return choices;
}

std::int32_t codeOfChoice(std::span<const std::int32_t> codes, std::int32_t index, std::int32_t stored) {
  // An index outside codes, such as the appended unlisted entry, gives the stored code back
  // unchanged.
  if (index >= 0 && static_cast<std::size_t>(index) < codes.size()) return codes[static_cast<std::size_t>(index)];
  return stored;
}

std::wstring unlistedCodeText(std::int32_t code) { return L"Stored value " + std::to_wstring(code); }

}  // namespace orvane
