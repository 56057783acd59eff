#include "analysis/datasource/text_case.h"

#include <algorithm>
#include <cstdint>

namespace orvane {

wchar_t foldCase(wchar_t c) noexcept {
  const auto u = static_cast<std::uint32_t>(c);
  if (u < 0x80) return (u >= 'A' && u <= 'Z') ? static_cast<wchar_t>(u + 32) : c;
  // Latin-1 capitals, except the multiplication sign.
  if (u >= 0xC0 && u <= 0xDE && u != 0xD7) return static_cast<wchar_t>(u + 32);
  // Latin Extended-A pairs capitals and small letters on even/odd code points, with the
  // run 0x139-0x148 and 0x179-0x17E shifted by one (capitals on odd code points).
  if (u >= 0x100 && u <= 0x17F) {
    if ((u >= 0x139 && u <= 0x148) || (u >= 0x179 && u <= 0x17E))
      return (u % 2 == 1) ? static_cast<wchar_t>(u + 1) : c;
    if (u == 0x178) return static_cast<wchar_t>(0xFF);
    if (u == 0x130 || u == 0x131 || u == 0x138 || u == 0x149 || u == 0x17F) return c;
    return (u % 2 == 0) ? static_cast<wchar_t>(u + 1) : c;
  }
  // Greek capitals (final sigma gap at 0x3A2).
  if (u >= 0x391 && u <= 0x3AB && u != 0x3A2) return static_cast<wchar_t>(u + 32);
  // Cyrillic capitals.
  if (u >= 0x410 && u <= 0x42F) return static_cast<wchar_t>(u + 32);
  if (u >= 0x400 && u <= 0x40F) return static_cast<wchar_t>(u + 80);
  return c;
}

int compareFolded(std::wstring_view a, std::wstring_view b) noexcept {
  const std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    const auto ca = static_cast<std::uint32_t>(foldCase(a[i]));
    const auto cb = static_cast<std::uint32_t>(foldCase(b[i]));
    if (ca != cb) return ca < cb ? -1 : 1;
  }
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

}  // namespace orvane
