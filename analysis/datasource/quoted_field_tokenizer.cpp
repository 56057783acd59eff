#include "analysis/datasource/quoted_field_tokenizer.h"

namespace orvane {

template <class Char>
typename BasicQuotedFieldTokenizer<Char>::View BasicQuotedFieldTokenizer<Char>::next() noexcept {
  const View text = text_;
  if (position_ >= text.size()) return {};
  // A plain loop: find_first_of with two characters runs one search per character of the
  // line, which dominates reading long quoted log lines.
  std::size_t found = position_;
  while (found < text.size() && text[found] != delimiter_ && text[found] != Char('"')) ++found;
  if (found == text.size()) {
    const View field = text.substr(position_);
    position_ = text.size();
    return field;
  }
  if (text[found] == delimiter_) {
    const View field = text.substr(position_, found - position_);
    position_ = found + 1;
    return field;
  }
  const std::size_t open = found + 1;
  const std::size_t close = text.find(Char('"'), open);
  if (close == View::npos) {
    position_ = text.size();
    return text.substr(open);
  }
  const std::size_t after = text.find(delimiter_, close + 1);
  position_ = after == View::npos ? text.size() : after + 1;
  return text.substr(open, close - open);
}

template class BasicQuotedFieldTokenizer<wchar_t>;
template class BasicQuotedFieldTokenizer<char>;

}  // namespace orvane
