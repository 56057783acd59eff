#include "platform/win32/text_case.h"

#include <locale.h>
#include <wctype.h>

namespace orvane {

namespace {

// The C.UTF-8 locale has the full Unicode case tables and does not depend on the user's
// settings; where it is missing only ASCII letters fold.
locale_t caseLocale() noexcept {
  static const locale_t locale = ::newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
  return locale;
}

}  // namespace

wchar_t foldCase(wchar_t c) noexcept {
  if (c < 0x80) return (c >= L'A' && c <= L'Z') ? static_cast<wchar_t>(c + 32) : c;
  const locale_t locale = caseLocale();
  return locale ? static_cast<wchar_t>(::towlower_l(static_cast<wint_t>(c), locale)) : c;
}

std::wstring foldCase(std::wstring_view text) {
  std::wstring out(text);
  for (wchar_t& c : out) c = foldCase(c);
  return out;
}

int compareNoCase(std::wstring_view a, std::wstring_view b) noexcept {
  const std::size_t n = a.size() < b.size() ? a.size() : b.size();
  for (std::size_t i = 0; i < n; ++i) {
    const wchar_t x = foldCase(a[i]);
    const wchar_t y = foldCase(b[i]);
    if (x != y) return x < y ? -1 : 1;
  }
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

}  // namespace orvane
