// Guid: the 128-bit identifier of classes (CLSID), interfaces (IID) and type libraries.
//
// The text form is the registry's: "{29DDD287-64DE-4310-80CF-50DBC1C1B889}", upper-case hex
// in braces. Identifiers written in code are checked when compiled: guid("...") is consteval
// and refuses a malformed text (with or without braces). Text from outside (registry values,
// arguments) goes through parseGuid, which reports a malformed text instead.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace orvane {

struct Guid {
  std::uint32_t data1 = 0;
  std::uint16_t data2 = 0;
  std::uint16_t data3 = 0;
  std::array<std::uint8_t, 8> data4{};

  friend constexpr bool operator==(const Guid&, const Guid&) = default;
  friend constexpr auto operator<=>(const Guid&, const Guid&) = default;
  constexpr bool isNull() const noexcept { return *this == Guid{}; }
};

namespace guid_detail {

template <class Char>
constexpr int hexDigit(Char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Reads "XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX", optionally in braces.
template <class Char>
constexpr std::optional<Guid> parse(std::basic_string_view<Char> text) {
  if (text.size() == 38) {
    if (text.front() != '{' || text.back() != '}') return std::nullopt;
    text = text.substr(1, 36);
  }
  if (text.size() != 36) return std::nullopt;
  std::uint8_t bytes[16] = {};
  int nibbles = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (i == 8 || i == 13 || i == 18 || i == 23) {
      if (text[i] != '-') return std::nullopt;
      continue;
    }
    const int d = hexDigit(text[i]);
    if (d < 0) return std::nullopt;
    bytes[nibbles / 2] = static_cast<std::uint8_t>(bytes[nibbles / 2] << 4 | d);
    ++nibbles;
  }
  Guid g;
  g.data1 = std::uint32_t{bytes[0]} << 24 | std::uint32_t{bytes[1]} << 16 |
            std::uint32_t{bytes[2]} << 8 | bytes[3];
  g.data2 = static_cast<std::uint16_t>(bytes[4] << 8 | bytes[5]);
  g.data3 = static_cast<std::uint16_t>(bytes[6] << 8 | bytes[7]);
  for (int i = 0; i < 8; ++i) g.data4[i] = bytes[8 + i];
  return g;
}

}  // namespace guid_detail

// A identifier written in code; a malformed text does not compile.
consteval Guid guid(std::string_view text) {
  const auto parsed = guid_detail::parse(text);
  if (!parsed) throw "malformed GUID text";
  return *parsed;
}

// The identifier in text (with or without braces, any case), or nothing when malformed.
std::optional<Guid> parseGuid(std::wstring_view text);

// "{29DDD287-64DE-4310-80CF-50DBC1C1B889}".
std::wstring guidText(const Guid& g);

// Interfaces every object may be asked for.
inline constexpr Guid IID_IUnknown = guid("00000000-0000-0000-C000-000000000046");
inline constexpr Guid IID_IDispatch = guid("00020400-0000-0000-C000-000000000046");
inline constexpr Guid IID_ISupportErrorInfo = guid("DF0B3D60-548F-101B-8E65-08002B2BD119");
inline constexpr Guid IID_IClassFactory = guid("00000001-0000-0000-C000-000000000046");

}  // namespace orvane

template <>
struct std::hash<orvane::Guid> {
  std::size_t operator()(const orvane::Guid& g) const noexcept {
    std::uint64_t h = g.data1 ^ (std::uint64_t{g.data2} << 32) ^ (std::uint64_t{g.data3} << 48);
    for (auto b : g.data4) h = h * 1099511628211ull ^ b;
    return static_cast<std::size_t>(h);
  }
};
