#include "platform/xml/xml_text.h"

#include <cstdio>
#include <stdexcept>

#include "platform/oleaut/utf8.h"

namespace orvane {
namespace {

bool xmlCanHold(char32_t c) {
  if (c == 0) return false;
  if (c >= 0xD800 && c <= 0xDFFF) return false;
  if (c == 0xFFFE || c == 0xFFFF) return false;
  return c <= 0x10FFFF;
}

}  // namespace

std::string xmlTextUtf8(std::wstring_view text, const std::string& where) {
  for (wchar_t w : text) {
    const auto c = static_cast<char32_t>(w);
    if (!xmlCanHold(c)) {
      char code[16];
      std::snprintf(code, sizeof code, "%04X", static_cast<unsigned>(c));
      throw std::runtime_error(where + " holds a character that XML cannot store (U+" + code + ")");
    }
  }
  return toUtf8(text);
}

}  // namespace orvane
