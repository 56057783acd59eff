// Character classes that are the same under every C locale. The C library's isw* functions
// follow LC_CTYPE, which a host program such as Qt takes from the environment: under "C" no
// letter beyond ASCII is a letter, under a UTF-8 locale they all are. What the system reads and
// stores goes by these instead. Thread-safe.
#pragma once

namespace orvane {

constexpr bool isAsciiLetter(wchar_t c) noexcept { return (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z'); }
constexpr bool isAsciiDigit(wchar_t c) noexcept { return c >= L'0' && c <= L'9'; }
constexpr bool isAsciiLetterOrDigit(wchar_t c) noexcept { return isAsciiLetter(c) || isAsciiDigit(c); }

// Unicode's white space: tab to carriage return, space, next line, no-break space and the
// wide and narrow spaces and separators of the U+2000 block and beyond.
constexpr bool isBlankCharacter(wchar_t c) noexcept {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

}  // namespace orvane
