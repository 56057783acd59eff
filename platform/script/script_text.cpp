/*
 * Converts text between the host's wide strings and the engine's CESU-8 bytes. decodeOne and
 * encodeOne handle one code point each. fromScriptText joins a high and a low surrogate into one
 * character. toScriptText splits characters above U+FFFF into two surrogates, each written as
 * three bytes.
 */
#include "platform/script/script_text.h"

namespace orvane {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

// One code point of extended UTF-8 (surrogates allowed) at bytes[i]; advances i.
char32_t decodeOne(std::string_view bytes, std::size_t& i) {
  // Overlong forms are not rejected. A lead byte from 0x80 to 0xBF, or from 0xF8 up, gives U+FFFD
  // after consuming only that byte.
  const auto lead = static_cast<unsigned char>(bytes[i++]);
  if (lead < 0x80) return lead;
  int extra;
  char32_t cp;
  if ((lead & 0xE0) == 0xC0) extra = 1, cp = lead & 0x1F;
  else if ((lead & 0xF0) == 0xE0) extra = 2, cp = lead & 0x0F;
  else if ((lead & 0xF8) == 0xF0) extra = 3, cp = lead & 0x07;
  else return kReplacement;
  for (int k = 0; k < extra; ++k) {
    // A missing or bad continuation byte is left unconsumed, so the next call starts on it.
    if (i >= bytes.size() || (static_cast<unsigned char>(bytes[i]) & 0xC0) != 0x80) return kReplacement;
    cp = cp << 6 | (static_cast<unsigned char>(bytes[i++]) & 0x3F);
  }
  return cp;
}

// Callers pass only values below 0x10000, so three bytes always suffice; a surrogate half becomes
// ED A0..BF xx.
void encodeOne(char32_t cp, std::string& out) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | cp >> 6);
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | cp >> 12);
    out += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

bool isHigh(char32_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool isLow(char32_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

}  // namespace

std::wstring fromScriptText(std::string_view bytes) {
  std::wstring out;
  // Each character takes at least one byte, so the byte count bounds the length.
  out.reserve(bytes.size());
  std::size_t i = 0;
  while (i < bytes.size()) {
    char32_t cp = decodeOne(bytes, i);
    if (isHigh(cp)) {
      // The low half is decoded on a copy of i: when it is no low surrogate, i stays put and that
      // unit is decoded on its own in the next round.
      std::size_t next = i;
      const char32_t low = next < bytes.size() ? decodeOne(bytes, next) : 0;
      if (isLow(low)) {
        // For example, 0xD83D and 0xDE00 give 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
        cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
        i = next;
      } else {
        cp = kReplacement;
      }
    } else if (isLow(cp) || cp > 0x10FFFF) {
      cp = kReplacement;
    }
    out += static_cast<wchar_t>(cp);
  }
  return out;
}

std::string toScriptText(std::wstring_view text) {
  std::string out;
  out.reserve(text.size());
  for (wchar_t w : text) {
    auto cp = static_cast<char32_t>(w);
    // For example, 0x1F600 becomes 0xD800 + (0xF600 >> 10) = 0xD83D and 0xDC00 + (0xF600 & 0x3FF)
    // = 0xDE00.
    if (isHigh(cp) || isLow(cp) || cp > 0x10FFFF) cp = kReplacement;
    if (cp >= 0x10000) {
      encodeOne(0xD800 + ((cp - 0x10000) >> 10), out);
      encodeOne(0xDC00 + ((cp - 0x10000) & 0x3FF), out);
    } else {
      encodeOne(cp, out);
    }
  }
  return out;
}

}  // namespace orvane
