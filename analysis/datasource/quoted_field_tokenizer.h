// QuotedFieldTokenizer: splits one line into fields at a delimiter, taking a field in double
// quotes whole (without its quotes, delimiters inside it included).
//
// Rules: two adjacent delimiters give an empty field; a delimiter at the very end of the text
// gives no empty last field. Text before an opening quote and between a closing quote and the
// next delimiter is dropped. Doubled quotes are not unescaped: the first quote after the opening
// one closes the field. A quote that is never closed makes the rest of the text the field.
//
// The text is borrowed and must outlive the tokenizer and the fields it returns. One thread.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace orvane {

class QuotedFieldTokenizer {
 public:
  QuotedFieldTokenizer(const std::wstring& text, wchar_t delimiter) noexcept
      : delimiter_(delimiter), text_(text) {}
  QuotedFieldTokenizer(std::wstring&& text, wchar_t delimiter) = delete;

  // True when every field has been taken.
  bool atEnd() const noexcept { return position_ >= text_.size(); }
  // The next field, a view into the text; "" once atEnd().
  std::wstring_view next() noexcept;

 private:
  wchar_t delimiter_;
  const std::wstring& text_;
  std::size_t position_ = 0;
};

}  // namespace orvane
