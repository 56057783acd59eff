#include "platform/xml/xml_text.h"

#include <cstdio>
#include <stdexcept>

#include "platform/oleaut/utf8.h"

namespace orvane {
namespace {

constexpr wchar_t kReplacementCharacter = 0xFFFD;

// Returns -1 for a character that is not a hexadecimal digit; both cases are accepted, though
// xmlEscapedUtf8 writes upper case.
int hexValue(char c) noexcept {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

bool xmlCanHold(char32_t c) noexcept {
  // Below U+0020 only TAB, LF and CR pass; NUL and the other C0 controls fail.
  if (c < 0x20) return c == 0x09 || c == 0x0A || c == 0x0D;
  if (c >= 0xD800 && c <= 0xDFFF) return false;
  if (c == 0xFFFE || c == 0xFFFF) return false;
  return c <= 0x10FFFF;
}

}  // namespace

bool xmlCanHoldText(std::wstring_view text) noexcept {
  for (wchar_t w : text)
    if (!xmlCanHold(static_cast<char32_t>(w))) return false;
  return true;
}

std::string xmlTextUtf8(std::wstring_view text, const std::string& where) {
  for (wchar_t w : text) {
    const auto c = static_cast<char32_t>(w);
    if (!xmlCanHold(c)) {
      char code[16];
      // Writes at least four digits, so NUL gives "U+0000"; 16 bytes hold the eight digits of any
      // 32-bit value and the NUL.
      std::snprintf(code, sizeof code, "%04X", static_cast<unsigned>(c));
      throw std::runtime_error(where + " holds a character that XML cannot store (U+" + code + ")");
    }
  }
  return toUtf8(text);
}

std::string xmlStandInUtf8(std::wstring_view text) {
  std::wstring standIn(text);
  for (wchar_t& w : standIn)
    if (!xmlCanHold(static_cast<char32_t>(w))) w = kReplacementCharacter;
  return toUtf8(standIn);
}

std::string xmlEscapedUtf8(std::wstring_view text) {
  std::wstring escaped;
  // The extra 16 leaves room for a few escapes before the string grows, since each escape turns
  // one character into six or ten.
  escaped.reserve(text.size() + 16);
  for (wchar_t w : text) {
    const auto c = static_cast<char32_t>(w);
    // A backslash is doubled so that the unescape can tell a literal backslash from the start of
    // an escape: "a\b" gives "a\\b".
    if (c == U'\\') {
      escaped += L"\\\\";
    } else if (xmlCanHold(c)) {
      escaped += w;
    } else {
      char code[16];
      if (c <= 0xFFFF)
        std::snprintf(code, sizeof code, "\\u%04X", static_cast<unsigned>(c));
      else
        std::snprintf(code, sizeof code, "\\U%08X", static_cast<unsigned>(c));
      for (const char* p = code; *p; ++p) escaped += static_cast<wchar_t>(*p);
    }
  }
  return toUtf8(escaped);
}

std::optional<std::wstring> xmlUnescapedText(std::string_view escaped) {
  std::wstring text;
  text.reserve(escaped.size());
  std::size_t plainFrom = 0;
  std::size_t i = 0;
  while (i < escaped.size()) {
    if (escaped[i] != '\\') {
      ++i;
      continue;
    }
    // Plain text is converted from UTF-8 only in whole runs between escapes. A backslash byte
    // never occurs inside a multi-byte UTF-8 sequence, so a run never splits a character.
    text += fromUtf8(escaped.substr(plainFrom, i - plainFrom));
    // A backslash as the last byte begins no escape and makes the whole text invalid.
    if (i + 1 >= escaped.size()) return std::nullopt;
    const char kind = escaped[i + 1];
    if (kind == '\\') {
      text += L'\\';
      i += 2;
    } else if (kind == 'u' || kind == 'U') {
      const std::size_t digits = kind == 'u' ? 4 : 8;
      if (i + 2 + digits > escaped.size()) return std::nullopt;
      std::uint32_t code = 0;
      for (std::size_t k = 0; k < digits; ++k) {
        const int digit = hexValue(escaped[i + 2 + k]);
        if (digit < 0) return std::nullopt;
        code = code << 4 | static_cast<std::uint32_t>(digit);
      }
      text += static_cast<wchar_t>(code);
      i += 2 + digits;
    } else {
      return std::nullopt;
    }
    plainFrom = i;
  }
  // Appends the run after the last escape, or the whole text when there is no escape.
  text += fromUtf8(escaped.substr(plainFrom));
  return text;
}

}  // namespace orvane
