#include "analysis/datasource/ipv6_address.h"

#include <cstddef>
#include <cwchar>
#include <iterator>

#include "analysis/datasource/ipv4_address.h"

namespace orvane {
namespace {

template <class Char>
int hexValue(Char c) noexcept {
  if (c >= Char('0') && c <= Char('9')) return static_cast<int>(c - Char('0'));
  if (c >= Char('a') && c <= Char('f')) return static_cast<int>(c - Char('a')) + 10;
  if (c >= Char('A') && c <= Char('F')) return static_cast<int>(c - Char('A')) + 10;
  return -1;
}

// Reads the groups as RFC 4291 writes them: at most eight, each of one to four hexadecimal
// digits, at most one "::" that stands for at least one zero group, a dotted IPv4 tail as the
// last two. Every group is counted against eight, so "1:2:3:4:5:6:7:8::" (a "::" that stands
// for nothing) and nine groups are refused.
template <class Char>
bool readIPv6(std::basic_string_view<Char> text, IPv6Groups& out) noexcept {
  if (text.size() < 2) return false;
  // The groups written before the "::" and those after it.
  std::uint16_t groups[8] = {};
  std::size_t count = 0;
  bool elided = false;
  std::size_t elidedAt = 0;  // where the "::" stands among the written groups
  std::size_t i = 0;
  if (text[0] == Char(':')) {
    if (text[1] != Char(':')) return false;
    elided = true;
    i = 2;
  }
  while (i < text.size()) {
    std::size_t end = i;
    std::uint32_t value = 0;
    for (; end < text.size() && hexValue(text[end]) >= 0 && end - i < 5; ++end)
      value = value << 4 | static_cast<std::uint32_t>(hexValue(text[end]));
    if (end < text.size() && text[end] == Char('.')) {
      // The IPv4 tail counts as two groups and ends the address.
      std::uint32_t tail = 0;
      if (count > 6 || !tryParseWholeIPv4(text.substr(i), tail)) return false;
      groups[count++] = static_cast<std::uint16_t>(tail >> 16);
      groups[count++] = static_cast<std::uint16_t>(tail & 0xFFFF);
      break;
    }
    if (end == i || end - i > 4 || count == 8) return false;
    groups[count++] = static_cast<std::uint16_t>(value);
    if (end == text.size()) break;
    if (text[end] != Char(':')) return false;
    i = end + 1;
    if (i < text.size() && text[i] == Char(':')) {
      if (elided) return false;
      elided = true;
      elidedAt = count;
      ++i;
    } else if (i == text.size()) {
      return false;  // a single ':' at the end
    }
  }
  // Without "::" the eight groups are all written; with it at least one is left out.
  if (elided ? count > 7 : count != 8) return false;
  out = {};
  const std::size_t after = elided ? count - elidedAt : 0;
  for (std::size_t k = 0; k < count - after; ++k) out[k] = groups[k];
  for (std::size_t k = 0; k < after; ++k) out[8 - after + k] = groups[count - after + k];
  return true;
}

template <class Char>
bool readMappedIPv4(std::basic_string_view<Char> text, std::uint32_t& address) noexcept {
  IPv6Groups groups;
  if (!readIPv6(text, groups)) return false;
  for (std::size_t k = 0; k < 5; ++k)
    if (groups[k] != 0) return false;
  if (groups[5] != 0xFFFF) return false;
  address = std::uint32_t{groups[6]} << 16 | groups[7];
  return true;
}

}  // namespace

bool tryParseIPv6(std::string_view text, IPv6Groups& groups) noexcept { return readIPv6(text, groups); }
bool tryParseIPv6(std::wstring_view text, IPv6Groups& groups) noexcept { return readIPv6(text, groups); }

std::wstring formatIPv6(const IPv6Groups& groups) {
  // The longest run of zero groups, two at least.
  std::size_t runAt = groups.size(), runLength = 1;
  for (std::size_t k = 0; k < groups.size();) {
    std::size_t end = k;
    while (end < groups.size() && groups[end] == 0) ++end;
    if (end - k > runLength) {
      runAt = k;
      runLength = end - k;
    }
    k = end == k ? k + 1 : end;
  }
  if (runAt == 0 && runLength == 5 && groups[5] == 0xFFFF) {
    const std::uint32_t tail = std::uint32_t{groups[6]} << 16 | groups[7];
    return L"::ffff:" + formatIPv4(tail);
  }
  std::wstring text;
  wchar_t group[8];
  for (std::size_t k = 0; k < groups.size(); ++k) {
    if (k == runAt) {
      text += L"::";
      k += runLength - 1;
      continue;
    }
    if (!text.empty() && text.back() != L':') text += L':';
    std::swprintf(group, std::size(group), L"%x", static_cast<unsigned>(groups[k]));
    text += group;
  }
  return text;
}

bool tryParseMappedIPv4(std::string_view text, std::uint32_t& address) noexcept {
  return readMappedIPv4(text, address);
}
bool tryParseMappedIPv4(std::wstring_view text, std::uint32_t& address) noexcept {
  return readMappedIPv4(text, address);
}

}  // namespace orvane
