/*
 * Folds case one wide character at a time, keeping the text's length.
 */
#include "platform/win32/text_case.h"

namespace orvane {

std::wstring foldCase(std::wstring_view text) {
  std::wstring out(text);
  for (wchar_t& c : out) c = foldCase(c);
  return out;
}

}  // namespace orvane
