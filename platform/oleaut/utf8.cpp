/*
 * Converts wide text to UTF-8 and back. Encoding copies runs of ASCII directly and passes each
 * other code point to append, which writes U+FFFD for a non-scalar; decoding widens runs of ASCII
 * eight bytes at a time and hands each other byte to decodeUtf8At, which consumes either one whole
 * valid sequence or a single byte as U+FFFD. Both directions write into strings owned by the
 * caller so that their storage can be reused.
 */
#include "platform/oleaut/utf8.h"

#include <cstdint>
#include <cstring>

namespace orvane {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

bool isScalar(char32_t c) { return c < 0xD800 || (c > 0xDFFF && c <= 0x10FFFF); }

// Example: U+20AC lies below 0x10000, so it is written as three bytes, E2 82 AC.
void append(std::string& out, char32_t c) {
  if (!isScalar(c)) c = kReplacement;
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

}  // namespace

std::string toUtf8(std::wstring_view text) {
  std::string out;
  appendUtf8(text, out);
  return out;
}

void appendUtf8(std::wstring_view text, std::string& out) {
  // Runs of ASCII, most of any text stored, are narrowed in place; the rest goes a character
  // at a time.
  const std::size_t n = text.size();
  // One byte per character is reserved, the exact size when all of the text is ASCII.
  out.reserve(out.size() + n);
  std::size_t i = 0;
  while (i < n) {
    std::size_t ascii = i;
    while (ascii < n && static_cast<std::uint32_t>(text[ascii]) < 0x80) ++ascii;
    if (ascii > i) {
      const std::size_t at = out.size();
      out.resize(at + (ascii - i));
      char* to = out.data() + at;
      for (std::size_t k = i; k < ascii; ++k) *to++ = static_cast<char>(text[k]);
      i = ascii;
    }
    if (i < n) append(out, static_cast<char32_t>(text[i++]));
  }
}

std::wstring fromUtf8(std::string_view bytes) {
  std::wstring out;
  fromUtf8(bytes, out);
  return out;
}

char32_t decodeUtf8At(std::string_view bytes, std::size_t& at) noexcept {
  const std::size_t n = bytes.size();
  const auto b0 = static_cast<std::uint8_t>(bytes[at]);
  if (b0 < 0x80) {
    ++at;
    return b0;
  }
  std::size_t length = 0;
  char32_t c = 0;
  char32_t minimum = 0;
  // The lead ranges leave out C0, C1 and F5 to FF, which start only overlong or out-of-range
  // sequences; minimum rejects overlong three- and four-byte forms, and isScalar rejects encoded
  // surrogates and values above 10FFFF.
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    length = 2, c = b0 & 0x1F, minimum = 0x80;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    length = 3, c = b0 & 0x0F, minimum = 0x800;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    length = 4, c = b0 & 0x07, minimum = 0x10000;
  }
  // A sequence cut short by the end of the input fails as a whole; c keeps accumulating after a
  // bad continuation byte but is then discarded.
  bool valid = length > 0 && at + length <= n;
  for (std::size_t k = 1; valid && k < length; ++k) {
    const auto b = static_cast<std::uint8_t>(bytes[at + k]);
    if ((b & 0xC0) != 0x80) valid = false;
    c = (c << 6) | (b & 0x3F);
  }
  // Example: E2 82 AC gives c = 2, then 0x82, then 0x20AC, which is at least 0x800, so it is
  // accepted and at moves by three.
  if (valid && c >= minimum && isScalar(c)) {
    at += length;
    return c;
  }
  ++at;
  return kReplacement;
}

void fromUtf8(std::string_view bytes, std::wstring& out) {
  // Every byte gives at most one character: the text is written in place and cut to length.
  out.resize(bytes.size());
  wchar_t* const to = out.data();
  std::size_t written = 0;
  const std::size_t n = bytes.size();
  std::size_t i = 0;
  while (i < n) {
    // Runs of ASCII, most of any log, are widened eight bytes at a time.
    while (i + 8 <= n) {
      std::uint64_t word;
      std::memcpy(&word, bytes.data() + i, 8);
      // memcpy reads the eight bytes as one word without needing an aligned pointer; the mask
      // holds the top bit of every byte, so any set bit means a non-ASCII byte somewhere in the
      // word.
      if ((word & 0x8080808080808080ull) != 0) break;
      for (int k = 0; k < 8; ++k) to[written + k] = static_cast<wchar_t>(static_cast<std::uint8_t>(bytes[i + k]));
      written += 8;
      i += 8;
    }
    while (i < n && static_cast<std::uint8_t>(bytes[i]) < 0x80)
      to[written++] = static_cast<wchar_t>(static_cast<std::uint8_t>(bytes[i++]));
    if (i == n) break;
    to[written++] = static_cast<wchar_t>(decodeUtf8At(bytes, i));
  }
  out.resize(written);
}

}  // namespace orvane
