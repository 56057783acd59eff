/*
 * Wraps text between open and close, doubling each close inside it; open characters inside are
 * copied unchanged.
 */
#include "platform/ado/quoting.h"

namespace orvane::ado {

std::wstring quoteDoubling(std::wstring_view text, wchar_t open, wchar_t close) {
  std::wstring out;
  out.reserve(text.size() + 2);
  out += open;
  for (wchar_t c : text) {
    out += c;
    if (c == close) out += c;
  }
  out += close;
  return out;
}

}  // namespace orvane::ado
