// QuotedFieldTokenizer: splits one line into fields at a delimiter, taking a field in double
// quotes whole (without its quotes, delimiters inside it included).
//
// Rules: two adjacent delimiters give an empty field; a delimiter at the very end of the text
// gives no empty last field. Text before an opening quote and between a closing quote and the
// next delimiter is dropped. Doubled quotes are not unescaped: the first quote after the opening
// one closes the field. A quote that is never closed makes the rest of the text the field.
//
// QuotedFieldTokenizer splits wide text; QuotedByteTokenizer splits a line's UTF-8 bytes by the
// same rules (the delimiter and the quote are ASCII, and no byte of a multi-byte character is,
// so the fields are the bytes of the fields of the decoded line).
//
// The text is borrowed and must outlive the tokenizer and the fields it returns. One thread.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace orvane {

template <class Char>
class BasicQuotedFieldTokenizer {
 public:
  using View = std::basic_string_view<Char>;

  BasicQuotedFieldTokenizer(View text, Char delimiter) noexcept : delimiter_(delimiter), text_(text) {}
  BasicQuotedFieldTokenizer(const std::basic_string<Char>& text, Char delimiter) noexcept
      : delimiter_(delimiter), text_(text) {}
  BasicQuotedFieldTokenizer(std::basic_string<Char>&& text, Char delimiter) = delete;

  // True when every field has been taken.
  bool atEnd() const noexcept { return position_ >= text_.size(); }
  // The next field, a view into the text; "" once atEnd().
  View next() noexcept;

 private:
  Char delimiter_;
  View text_;
  std::size_t position_ = 0;
};

using QuotedFieldTokenizer = BasicQuotedFieldTokenizer<wchar_t>;
using QuotedByteTokenizer = BasicQuotedFieldTokenizer<char>;
extern template class BasicQuotedFieldTokenizer<wchar_t>;
extern template class BasicQuotedFieldTokenizer<char>;

}  // namespace orvane
