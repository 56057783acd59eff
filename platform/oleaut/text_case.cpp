/*
 * Folds case for fixed code point ranges by arithmetic, without a locale: an offset of 32 or 80
 * for some blocks, and a step of one where capital and small forms alternate. compareTextNoCase
 * compares the folded units one by one, and appendFolded folds text as it appends it.
 */
#include "platform/oleaut/text_case.h"

namespace orvane {

wchar_t foldCase(wchar_t c) noexcept {
  const auto lowered = [](wchar_t ch, int by) { return static_cast<wchar_t>(ch + by); };
  if (c < 0x80) return (c >= L'A' && c <= L'Z') ? lowered(c, 32) : c;
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return lowered(c, 32);
  if (c >= 0x100 && c <= 0x17F) {
    if (c == 0x178) return 0xFF;  // Y with diaeresis: its small form is in Latin-1
    if ((c >= 0x100 && c <= 0x12F) || (c >= 0x132 && c <= 0x137) || (c >= 0x14A && c <= 0x177)) {
      // Here the even code is the capital and the next odd one its small form; odd codes come back
      // unchanged.
      return (c % 2 == 0) ? lowered(c, 1) : c;
    }
    if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E)) return (c % 2 == 1) ? lowered(c, 1) : c;
    if (c == 0x130) return L'i';
    return c;
  }
  if (c >= 0x391 && c <= 0x3A9 && c != 0x3A2) return lowered(c, 32);
  if (c >= 0x410 && c <= 0x42F) return lowered(c, 32);
  if (c >= 0x400 && c <= 0x40F) return lowered(c, 80);
  return c;
}

namespace {

// foldCase with ASCII, nearly every character the system compares, folded inline.
inline wchar_t foldCaseQuickly(wchar_t c) noexcept {
  if (c < 0x80) return (c >= L'A' && c <= L'Z') ? static_cast<wchar_t>(c + 32) : c;
  return foldCase(c);
}

}  // namespace

int compareTextNoCase(std::wstring_view a, std::wstring_view b) noexcept {
  const std::size_t n = a.size() < b.size() ? a.size() : b.size();
  for (std::size_t i = 0; i < n; ++i) {
    if (a[i] == b[i]) continue;
    const wchar_t x = foldCaseQuickly(a[i]);
    const wchar_t y = foldCaseQuickly(b[i]);
    // Order is by folded code unit value: "abc" against "ABD" gives -1 because 'c' < 'd', and a
    // prefix sorts before the longer text.
    if (x != y) return x < y ? -1 : 1;
  }
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

std::wstring foldCase(std::wstring_view text) {
  std::wstring out;
  appendFolded(text, out);
  return out;
}

void appendFolded(std::wstring_view text, std::wstring& out) {
  const std::size_t start = out.size();
  out.append(text);
  for (std::size_t i = start; i < out.size(); ++i) out[i] = foldCaseQuickly(out[i]);
}

}  // namespace orvane
