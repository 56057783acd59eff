/*
 * Reads, checks and writes the small value list files. readListFile opens a file through
 * TextLines, takes its first non-empty line as the header and unquotes each later line, refusing
 * oversized and UTF-16 files. writeListFile joins the header and the quoted values with CRLF and
 * saves atomically, only inside the models folder. The parse and key helpers let the editor check
 * a typed or imported value and compare lists as their readers tell values apart, so "0443" and
 * "443" are one port.
 */
#include "console/pages/baseline/list_file.h"

#include <algorithm>
#include <cerrno>
#include <memory>
#include <stdexcept>
#include <system_error>

#include "analysis/store/file_system_model_tree.h"
#include "analysis/store/settings_paths.h"
#include "platform/oleaut/com_error.h"
#include "platform/oleaut/utf8.h"
#include "platform/win32/atomic_save.h"
#include "platform/win32/text_lines.h"

namespace orvane {

namespace {

bool isBlank(wchar_t c) { return c == L' ' || c == L'\t'; }

// A run of decimal digits, as a number no larger than limit.
std::optional<std::uint32_t> decimal(const std::wstring& text, std::uint32_t limit) {
  // At most five digits covers 65535 and keeps value far from uint32_t overflow before the limit
  // check.
  if (text.empty() || text.size() > 5) return std::nullopt;
  std::uint32_t value = 0;
  for (wchar_t c : text) {
    if (c < L'0' || c > L'9') return std::nullopt;
    value = value * 10 + static_cast<std::uint32_t>(c - L'0');
  }
  if (value > limit) return std::nullopt;
  return value;
}

// UTF-16 text seen a byte at a time: its byte-order mark, or the zero byte beside every
// character of Latin text, at every other position of a line. Text files hold no zero byte, and
// other binary files do not place them so regularly.
bool looksLikeUtf16(std::string_view line) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(line[i]); };
  // A byte-order mark in either byte order settles it at once.
  if (line.size() >= 2 && ((byte(0) == 0xFF && byte(1) == 0xFE) || (byte(0) == 0xFE && byte(1) == 0xFF))) return true;
  if (line.size() < 2) return false;
  for (std::size_t zeroAt : {std::size_t{0}, std::size_t{1}}) {
    bool alternating = true;
    // zeroAt 1 matches little-endian Latin text and zeroAt 0 big-endian. Example: the bytes
    // 'A',0,'B',0 pass with zeroAt 1.
    for (std::size_t i = 0; i < line.size() && alternating; ++i) alternating = (byte(i) == 0) == (i % 2 == zeroAt);
    if (alternating) return true;
  }
  return false;
}

constexpr const char* kUtf16Text = "it is UTF-16 text, and lists are read as UTF-8: save it as UTF-8";

}  // namespace

std::optional<ListFile> readListFile(const std::wstring& path, std::wstring* why) {
  std::unique_ptr<TextLines> opened;
  try {
    opened = std::make_unique<TextLines>(path);
  } catch (const std::system_error& e) {
    // A missing file leaves why untouched, so the caller keeps whatever empty reason it passed in.
    if (e.code().value() != ENOENT && why) *why = fromUtf8(e.what());
    return std::nullopt;
  } catch (const std::exception& e) {
    if (why) *why = fromUtf8(e.what());
    return std::nullopt;
  }
  TextLines& lines = *opened;
  ListFile list;
  bool headerRead = false;
  try {
    std::string_view bytes;
    std::wstring line;
    while (lines.next(bytes)) {
      // The position is checked after each line, so reading stops as soon as it passes the limit
      // instead of reading the whole file.
      if (lines.position() > FileSystemSimpleModelTree::kLargestListFileBytes)
        throw std::runtime_error("Cannot read '" + toUtf8(path) + "': the file is larger than " +
                                 std::to_string(FileSystemSimpleModelTree::kLargestListFileBytes) + " bytes");
      if (bytes.empty()) continue;
      // Read as UTF-8, its characters would come apart into bytes, zero bytes among them.
      if (!headerRead && looksLikeUtf16(bytes)) throw std::runtime_error(kUtf16Text);
      fromUtf8(bytes, line);
      // Only the first non-empty line is checked for UTF-16, and it becomes the header.
      if (!headerRead) {
        list.header = line;
        headerRead = true;
      } else {
        list.values.push_back(unquoteListValue(line));
      }
    }
  } catch (const ComError&) {
    // ComError is rethrown so that a stop of the work is not reported as an unreadable file.
    throw;  // a stop
  } catch (const std::exception& e) {
    if (why) *why = fromUtf8(e.what());
    return std::nullopt;
  }
  return list;
}

std::wstring whyListFileIsReadOnly(const std::wstring& path) {
  // A path outside the models folder is refused before the file itself is looked at.
  if (!isInModelsFolder(path)) return L"it lies outside the models folder";
  return fromUtf8(whyNotOwnRegularFile(path));
}

void writeListFile(const std::wstring& path, const ListFile& list, ListKind kind) {
  std::wstring text = list.header;
  // Each value, the first included, is preceded by CRLF, so no line end follows the last value.
  for (const std::wstring& value : list.values) text += L"\r\n" + quoteListValue(value, kind);
  // The own-regular-file save judges the file itself again right before its rename.
  if (!isInModelsFolder(path))
    throw std::runtime_error("Cannot save '" + toUtf8(path) +
                             "': it lies outside the models folder, and lists are written there only.");
  saveOwnRegularFileAtomically(path, toUtf8(text));
}

std::wstring unquoteListValue(const std::wstring& text) {
  std::size_t first = 0, last = text.size();
  while (first < last && isBlank(text[first])) ++first;
  while (last > first && isBlank(text[last - 1])) --last;
  std::wstring value = text.substr(first, last - first);
  // Requiring more than two characters keeps a lone quote or an empty quoted pair as it is.
  if (value.size() > 2 && value.front() == L'"' && value.back() == L'"') value = value.substr(1, value.size() - 2);
  return value;
}

std::wstring quoteListValue(const std::wstring& text, ListKind kind) {
  if (kind == ListKind::Services || text.find_first_of(L".,\"") != std::wstring::npos) return L"\"" + text + L"\"";
  return text;
}

std::optional<std::uint16_t> parsePort(const std::wstring& text) {
  const auto value = decimal(text, 65535);
  if (!value) return std::nullopt;
  return static_cast<std::uint16_t>(*value);
}

std::optional<std::uint32_t> parseDottedQuad(const std::wstring& text) {
  std::uint32_t address = 0;
  std::size_t start = 0;
  for (int part = 0; part < 4; ++part) {
    const std::size_t dot = text.find(L'.', start);
    // The first three octets need a following dot and the last must have none, so "a.b.c" and
    // "a.b.c.d.e" both fail.
    if ((part < 3) == (dot == std::wstring::npos)) return std::nullopt;
    const std::wstring octetText = text.substr(start, part < 3 ? dot - start : std::wstring::npos);
    // More than three digits fail even with leading zeros, as in "0001".
    const auto octet = octetText.size() <= 3 ? decimal(octetText, 255) : std::nullopt;
    if (!octet) return std::nullopt;
    address = (address << 8) | *octet;
    start = dot + 1;
  }
  return address;
}

std::wstring formatDottedQuad(std::uint32_t address) {
  return std::to_wstring(address >> 24) + L"." + std::to_wstring((address >> 16) & 0xFF) + L"." +
         std::to_wstring((address >> 8) & 0xFF) + L"." + std::to_wstring(address & 0xFF);
}

std::wstring whyNotListValue(const std::wstring& value, ListKind kind) {
  if (value.empty()) return L"empty";
  switch (kind) {
    case ListKind::Ports: {
      // A lone "-" does not count as negative and fails as not a whole number.
      const bool negative = value.size() > 1 && value.front() == L'-';
      if (value.find_first_not_of(L"0123456789", negative ? 1 : 0) != std::wstring::npos) return L"not a whole number";
      if (negative) return L"below 1";
      const auto port = parsePort(value);
      if (!port) return L"above 65535";
      // Zero parses as a port but is refused here, since lists hold 1 to 65535.
      return *port == 0 ? L"below 1" : L"";
    }
    case ListKind::Addresses:
      return parseDottedQuad(value) ? L"" : L"not four numbers from 0 to 255 joined by dots";
    default:
      return L"";
  }
}

bool isListValue(const std::wstring& value, ListKind kind) { return whyNotListValue(value, kind).empty(); }

std::wstring listValueKey(const std::wstring& value, ListKind kind) {
  switch (kind) {
    case ListKind::Ports:
      // Example: "0443" gives the key "443". A value that does not parse keys as its own text.
      if (const auto port = parsePort(value)) return std::to_wstring(*port);
      return value;
    case ListKind::Addresses:
      if (const auto address = parseDottedQuad(value)) return formatDottedQuad(*address);
      return value;
    default:
      return value;
  }
}

bool sameListEntries(const std::vector<std::wstring>& a, const std::vector<std::wstring>& b, ListKind kind) {
  const auto keys = [kind](const std::vector<std::wstring>& values) {
    std::vector<std::wstring> sorted;
    for (const std::wstring& value : values) sorted.push_back(listValueKey(value, kind));
    // Sorting makes order irrelevant, while duplicates still count.
    std::sort(sorted.begin(), sorted.end());
    return sorted;
  };
  return keys(a) == keys(b);
}

}  // namespace orvane
