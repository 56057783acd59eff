#include "analysis/datasource/quoted_field_tokenizer.h"

namespace orvane {

std::wstring_view QuotedFieldTokenizer::next() noexcept {
  const std::wstring_view text(text_);
  if (position_ >= text.size()) return {};
  const wchar_t stops[] = {L'"', delimiter_};
  const std::size_t found = text.find_first_of(std::wstring_view(stops, 2), position_);
  if (found == std::wstring_view::npos) {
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
