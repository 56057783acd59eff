#include "analysis/datasource/quoted_field_tokenizer.h"

namespace orvane {

std::wstring_view QuotedFieldTokenizer::next() noexcept {
  const std::wstring_view text(text_);
  if (position_ >= text.size()) return {};
  // A plain loop: find_first_of with two characters runs one wmemchr per character of the
  // line, which dominates reading long quoted log lines.
  std::size_t found = position_;
  while (found < text.size() && text[found] != delimiter_ && text[found] != L'"') ++found;
  if (found == text.size()) {
    const std::wstring_view field = text.substr(position_);
    position_ = text.size();
    return field;
  }
  if (text[found] == delimiter_) {
    const std::wstring_view field = text.substr(position_, found - position_);
    position_ = found + 1;
    return field;
  }
  const std::size_t open = found + 1;
  const std::size_t close = text.find(L'"', open);
  if (close == std::wstring_view::npos) {
    position_ = text.size();
    return text.substr(open);
  }
  const std::size_t after = text.find(delimiter_, close + 1);
  position_ = after == std::wstring_view::npos ? text.size() : after + 1;
  return text.substr(open, close - open);
}

}  // namespace orvane
