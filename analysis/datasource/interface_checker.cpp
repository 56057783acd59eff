/*
 * Implements the address and host-name tests of a match list and the trust decision built on them.
 * A text that reads as a usable IPv4 address is tested only against the ranges and masks; any
 * other text is tested only against the host names. Byte texts are decoded from UTF-8 only when
 * they contain a non-ASCII byte.
 */
#include "analysis/datasource/interface_checker.h"

#include "analysis/datasource/log_field_bytes.h"
#include "platform/oleaut/text_case.h"
#include "platform/oleaut/utf8.h"

namespace orvane {

void IPMatchList::clearEntries() {
  ipEntries.clear();
  ipWithMaskEntries.clear();
  dnsNameEntries.clear();
}

bool IPMatchList::matchesAddress(std::uint32_t address) const {
  for (const IPv4Pair& range : ipEntries)
    if (range.first <= address && address <= range.second) return true;
  // With first 0x0A000000 and mask 0xFF000000, the address 0x0A010203 ANDs to 0x0A000000 and
  // matches.
  for (const IPv4Pair& masked : ipWithMaskEntries)
    if ((address & masked.second) == masked.first) return true;
  return false;
}

bool IPMatchList::matchesHostName(const std::wstring& name) const {
  for (const DnsNameEntry& entry : dnsNameEntries)
    if (equalNoCase(entry.name, name)) return true;
  return false;
}

bool IPMatchList::matchesHostName(std::string_view asciiName) const {
  for (const DnsNameEntry& entry : dnsNameEntries) {
    // Each byte stands for one character, so an entry of a different length can never match.
    if (entry.name.size() != asciiName.size()) continue;
    // ASCII pairs compare as ASCII letters (their case folding); a non-ASCII entry character
    // may still fold to an ASCII one.
    const auto lower = [](wchar_t c) { return c >= L'A' && c <= L'Z' ? c | 0x20 : c; };
    std::size_t i = 0;
    for (; i < asciiName.size(); ++i) {
      const auto c = static_cast<wchar_t>(asciiName[i]);
      const wchar_t e = entry.name[i];
      // An ASCII entry character is compared by plain A-Z lowering; any other entry character is
      // compared after foldCase on both sides.
      if (e < 0x80 ? lower(c) != lower(e) : foldCase(c) != foldCase(e)) break;
    }
    if (i == asciiName.size()) return true;
  }
  return false;
}

bool IPMatchList::hasEntries() const {
  return !ipEntries.empty() || !ipWithMaskEntries.empty() || !dnsNameEntries.empty();
}

namespace InterfaceChecker {

namespace {

// isTrusted over wide text or ASCII bytes (the address and host-name tests have both forms).
template <class Text>
bool trustedText(const IPMatchList& trusted, const IPMatchList& excluded, const Text& text, bool& notExcluded) {
  // notExcluded is false on every false return and is set only once the text is found in the
  // `trusted` list.
  notExcluded = false;
  std::uint32_t address = 0;
  // Once the text reads as an address, the host-name entries are never consulted, even when the
  // address matches no range.
  if (ipv4AddressOf(text, address)) {
    if (!trusted.matchesAddress(address)) return false;
    notExcluded = !excluded.matchesAddress(address);
    return true;
  }
  if (!trusted.matchesHostName(text)) return false;
  notExcluded = !excluded.matchesHostName(text);
  return true;
}

}  // namespace

bool CInterfaceChecker::isTrusted(const std::wstring& text, bool& notExcluded) const {
  return trustedText(trusted, excluded, text, notExcluded);
}

bool CInterfaceChecker::isTrusted(std::string_view bytes, bool& notExcluded) const {
  // Bytes that are all ASCII are compared directly, one byte per character. Other bytes go through
  // the wide path after UTF-8 decoding.
  if (hasNonAsciiByte(bytes)) return isTrusted(fromUtf8(bytes), notExcluded);
  return trustedText(trusted, excluded, bytes, notExcluded);
}

bool CInterfaceChecker::isExcluded(std::uint32_t address) const {
  // An address of 0 is never excluded.
  return address != 0 && excluded.matchesAddress(address);
}

}  // namespace InterfaceChecker

std::wstring directionName(std::int32_t code) { return std::wstring(directionText(code)); }

// The function returns views of string literals, so it allocates nothing; directionName copies the
// view into a string.
std::wstring_view directionText(std::int32_t code) noexcept {
  switch (code) {
    case kDirectionInbound:
      return L"inbound";
    case kDirectionOutbound:
      return L"outbound";
    default:
      return L"undefined";
  }
}

}  // namespace orvane
