// Whether bytes are a well-formed XML 1.0 document, checked apart from the code under test:
// pugixml parses it, and a scan of the bytes finds every character (literal or as a character
// reference) inside XML 1.0's Char production and the UTF-8 valid. The empty text when it is;
// else what is wrong and where.
#pragma once

#include <pugixml.hpp>

#include <cstdint>
#include <string>
#include <string_view>

namespace orvane::testing {

inline bool isXml10Char(std::uint32_t c) {
  return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
         (c >= 0x10000 && c <= 0x10FFFF);
}

inline std::string xmlWellFormedProblem(std::string_view bytes) {
  pugi::xml_document document;
  const pugi::xml_parse_result parsed = document.load_buffer(bytes.data(), bytes.size(), pugi::parse_default,
                                                             pugi::encoding_utf8);
  if (!parsed) return std::string("pugixml: ") + parsed.description() + " at byte " + std::to_string(parsed.offset);
  for (std::size_t i = 0; i < bytes.size();) {
    const auto b = static_cast<unsigned char>(bytes[i]);
    std::uint32_t c = b;
    std::size_t length = 1;
    if (b >= 0x80) {
      length = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 0;
      if (length == 0 || i + length > bytes.size() || b > 0xF4) return "bad UTF-8 at byte " + std::to_string(i);
      c = b & (0x7F >> length);
      for (std::size_t k = 1; k < length; ++k) {
        const auto next = static_cast<unsigned char>(bytes[i + k]);
        if ((next & 0xC0) != 0x80) return "bad UTF-8 at byte " + std::to_string(i);
        c = c << 6 | (next & 0x3F);
      }
      const std::uint32_t least = length == 2 ? 0x80 : length == 3 ? 0x800 : 0x10000;
      if (c < least) return "overlong UTF-8 at byte " + std::to_string(i);
    }
    if (!isXml10Char(c)) return "character U+" + std::to_string(c) + " (decimal) at byte " + std::to_string(i);
    if (bytes.substr(i, 2) == "&#") {
      const std::size_t end = bytes.find(';', i);
      if (end == std::string_view::npos) return "unended character reference at byte " + std::to_string(i);
      const bool hex = bytes.substr(i + 2, 1) == "x";
      const std::string digits(bytes.substr(i + (hex ? 3 : 2), end - i - (hex ? 3 : 2)));
      const std::uint32_t referred = static_cast<std::uint32_t>(std::stoul(digits, nullptr, hex ? 16 : 10));
      if (!isXml10Char(referred))
        return "character reference to U+" + std::to_string(referred) + " (decimal) at byte " + std::to_string(i);
    }
    i += length;
  }
  return {};
}

}  // namespace orvane::testing
