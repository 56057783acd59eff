/*
 * Builds random version-4 GUID text. randomBytes fills 16 bytes from std::random_device, four per
 * 32-bit draw, and sets the version and variant bits. createGuidString formats them as hyphenated
 * upper-case hex, optionally in braces. isGuidString checks only the 36-character layout.
 */
#include "analysis/base/guid_string.h"

#include <array>
#include <cstdio>
#include <cwctype>
#include <random>
#include <stdexcept>

namespace orvane {
namespace {

std::array<std::uint8_t, 16> randomBytes() {
  std::array<std::uint8_t, 16> bytes{};
  try {
    // random_device draws from the kernel, so two processes never share a sequence.
    std::random_device device;
    for (std::size_t i = 0; i < bytes.size(); i += 4) {
      const std::uint32_t word = device();
      // Each word fills four bytes from its lowest byte up.
      for (std::size_t k = 0; k < 4; ++k) bytes[i + k] = static_cast<std::uint8_t>(word >> (8 * k));
    }
  } catch (const std::exception&) {
    // Any std::exception from random_device, such as an unavailable source, becomes this single
    // message.
    throw std::runtime_error("Failed to create a unique GUID");
  }
  bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0F) | 0x40);  // version 4
  bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3F) | 0x80);  // RFC 4122 variant
  return bytes;
}

}  // namespace

std::wstring createGuidString(std::int32_t form) {
  // An unknown form returns before any random bytes are drawn.
  if (form != kGuidWithBraces && form != kGuidWithoutBraces) return {};
  const std::array<std::uint8_t, 16> b = randomBytes();
  // Holds the 36 characters and terminator. Only the first 36 are widened, one char per wchar_t.
  char text[40];
  std::snprintf(text, sizeof text,
                "%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X", b[0],
                b[1], b[2], b[3], b[4], b[5], b[6], b[7], b[8], b[9], b[10], b[11], b[12], b[13],
                b[14], b[15]);
  std::wstring guid(text, text + 36);
  return form == kGuidWithBraces ? L"{" + guid + L"}" : guid;
}

bool isGuidString(std::wstring_view text) noexcept {
  if (text.size() != 36) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Positions 8, 13, 18 and 23 separate the 8-4-4-4-12 groups. Every other position must be a
    // hex digit of either case.
    const bool hyphen = i == 8 || i == 13 || i == 18 || i == 23;
    if (hyphen ? text[i] != L'-' : !std::iswxdigit(text[i])) return false;
  }
  return true;
}

}  // namespace orvane
