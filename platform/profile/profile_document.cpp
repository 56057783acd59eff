#include "platform/profile/profile_document.h"

#include <climits>
#include <stdexcept>

#include "platform/oleaut/text_case.h"
#include "platform/oleaut/utf8.h"
#include "platform/win32/atomic_save.h"
#include "platform/win32/file_ops.h"

namespace orvane {

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

bool isBlank(wchar_t c) { return c == L' ' || c == L'\t'; }

std::wstring_view trim(std::wstring_view text) {
  while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
  return text;
}

bool hasLineBreakOrNul(std::wstring_view text) {
  return text.find_first_of(std::wstring_view(L"\r\n\0", 3)) != std::wstring_view::npos;
}

void appendOnce(std::vector<std::wstring>& names, std::wstring name) {
  for (const auto& known : names) {
    if (equalNoCase(known, name)) return;
  }
  names.push_back(std::move(name));
}

void requireName(bool ok, const char* what) {
  if (!ok) throw std::invalid_argument(what);
}

}  // namespace

ProfileDocument ProfileDocument::parse(std::string_view bytes) {
  ProfileDocument doc;
  if (bytes.empty()) return doc;
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = bytes.find('\n', start);
    if (end == std::string_view::npos) {
      if (start < bytes.size()) doc.lines_.emplace_back(bytes.substr(start));
      break;
    }
    doc.lines_.emplace_back(bytes.substr(start, end - start));
    start = end + 1;
  }
  doc.finalNewLine_ = bytes.back() == '\n';
  return doc;
}

std::string ProfileDocument::serialize() const {
  std::string out;
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    out += lines_[i];
    if (i + 1 < lines_.size() || finalNewLine_) out += '\n';
  }
  return out;
}

ProfileDocument ProfileDocument::load(const std::wstring& path) {
  const std::optional<std::string> bytes = readWholeDataFile(path, kLargestProfileBytes);
  return bytes ? parse(*bytes) : ProfileDocument();
}

void ProfileDocument::save(const std::wstring& path) const { saveFileAtomically(path, serialize()); }

std::string ProfileDocument::newLine() const {
  return (!lines_.empty() && !lines_.front().empty() && lines_.front().back() == '\r') ? "\r" : "";
}

void ProfileDocument::terminateLastLine() {
  // The old last line had no line end; it gets the file's own. A last line ending in a bare CR
  // has the CR of a CRLF already: it needs only the LF, or its value would gain a CR.
  const bool endsInCr = !lines_.empty() && !lines_.back().empty() && lines_.back().back() == '\r';
  if (!finalNewLine_ && !lines_.empty() && !newLine().empty() && !endsInCr) lines_.back() += newLine();
  finalNewLine_ = true;
}

ProfileDocument::ParsedLine ProfileDocument::parseLine(std::size_t index) const {
  std::string_view raw = lines_[index];
  if (index == 0 && raw.substr(0, kByteOrderMark.size()) == kByteOrderMark) {
    raw.remove_prefix(kByteOrderMark.size());
  }
  if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
  const std::wstring decoded = fromUtf8(raw);
  const std::wstring_view text = trim(decoded);
  ParsedLine line;
  if (text.empty() || text.front() == L';' || text.front() == L'#') return line;
  if (text.front() == L'[') {
    const std::size_t close = text.find(L']');
    line.kind = LineKind::Section;
    line.name = trim(text.substr(1, close == std::wstring_view::npos ? std::wstring_view::npos : close - 1));
    return line;
  }
  const std::size_t equals = text.find(L'=');
  line.name = trim(text.substr(0, equals));
  if (line.name.empty()) return line;
  line.kind = LineKind::Key;
  if (equals != std::wstring_view::npos) {
    std::wstring_view value = trim(text.substr(equals + 1));
    if (value.size() >= 2 && (value.front() == L'"' || value.front() == L'\'') &&
        value.back() == value.front()) {
      value = value.substr(1, value.size() - 2);
    }
    line.value = value;
  }
  return line;
}

std::vector<std::pair<std::size_t, std::size_t>> ProfileDocument::sectionRanges(
    std::wstring_view section) const {
  std::vector<std::pair<std::size_t, std::size_t>> ranges;
  bool inside = false;
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    const ParsedLine line = parseLine(i);
    if (line.kind != LineKind::Section) continue;
    if (inside) ranges.back().second = i;
    inside = equalNoCase(line.name, trim(section));
    if (inside) ranges.emplace_back(i + 1, lines_.size());
  }
  return ranges;
}

std::optional<std::wstring> ProfileDocument::find(std::wstring_view section, std::wstring_view key) const {
  const std::wstring_view wanted = trim(key);
  for (const auto& [first, last] : sectionRanges(section)) {
    for (std::size_t i = first; i < last; ++i) {
      ParsedLine line = parseLine(i);
      if (line.kind == LineKind::Key && equalNoCase(line.name, wanted)) return std::move(line.value);
    }
  }
  return std::nullopt;
}

std::wstring ProfileDocument::getString(std::wstring_view section, std::wstring_view key,
                                        std::wstring_view defaultValue) const {
  std::optional<std::wstring> value = find(section, key);
  return value ? std::move(*value) : std::wstring(defaultValue);
}

int ProfileDocument::getInt(std::wstring_view section, std::wstring_view key, int defaultValue) const {
  const std::optional<std::wstring> value = find(section, key);
  if (!value) return defaultValue;
  std::size_t i = 0;
  bool negative = false;
  if (i < value->size() && ((*value)[i] == L'-' || (*value)[i] == L'+')) negative = (*value)[i++] == L'-';
  long long number = 0;
  for (; i < value->size() && (*value)[i] >= L'0' && (*value)[i] <= L'9'; ++i) {
    number = number * 10 + ((*value)[i] - L'0');
    if (number > static_cast<long long>(INT_MAX) + 1) number = static_cast<long long>(INT_MAX) + 1;
  }
  if (negative) number = -number;
  if (number > INT_MAX) number = INT_MAX;
  return static_cast<int>(number);
}

void ProfileDocument::setString(std::wstring_view section, std::wstring_view key, std::wstring_view value) {
  section = trim(section);
  key = trim(key);
  requireName(!section.empty() && section.find(L']') == std::wstring_view::npos && !hasLineBreakOrNul(section),
              "A profile section name must not be empty or hold ']' or a line break");
  requireName(!key.empty() && key.find(L'=') == std::wstring_view::npos && key.front() != L'[' &&
                  key.front() != L';' && key.front() != L'#' && !hasLineBreakOrNul(key),
              "A profile key name must not be empty, hold '=' or a line break, or start with '[', ';' or '#'");
  requireName(!hasLineBreakOrNul(value), "A profile value must not hold a line break");

  const std::string cr = newLine();
  const auto ranges = sectionRanges(section);
  for (const auto& [first, last] : ranges) {
    for (std::size_t i = first; i < last; ++i) {
      const ParsedLine line = parseLine(i);
      if (line.kind == LineKind::Key && equalNoCase(line.name, key)) {
        const bool hadCr = !lines_[i].empty() && lines_[i].back() == '\r';
        lines_[i] = toUtf8(line.name) + "=" + toUtf8(value) + (hadCr ? "\r" : "");
        return;
      }
    }
  }
  const std::string keyLine = toUtf8(key) + "=" + toUtf8(value) + cr;
  if (!ranges.empty()) {
    // After the section's last key, so comments that open the next section stay with it.
    const auto [first, last] = ranges.front();
    std::size_t at = first;
    for (std::size_t i = first; i < last; ++i) {
      if (parseLine(i).kind == LineKind::Key) at = i + 1;
    }
    if (at == lines_.size()) terminateLastLine();
    lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(at), keyLine);
    return;
  }
  terminateLastLine();
  if (!lines_.empty()) {
    std::string_view last = lines_.back();
    if (!last.empty() && last.back() == '\r') last.remove_suffix(1);
    if (!trim(fromUtf8(last)).empty()) lines_.push_back(cr);
  }
  lines_.push_back("[" + toUtf8(section) + "]" + cr);
  lines_.push_back(keyLine);
  finalNewLine_ = true;
}

bool ProfileDocument::deleteKey(std::wstring_view section, std::wstring_view key) {
  const std::wstring_view wanted = trim(key);
  const auto ranges = sectionRanges(section);
  bool removed = false;
  // Back to front, so earlier indexes stay valid.
  for (auto range = ranges.rbegin(); range != ranges.rend(); ++range) {
    for (std::size_t i = range->second; i-- > range->first;) {
      const ParsedLine line = parseLine(i);
      if (line.kind == LineKind::Key && equalNoCase(line.name, wanted)) {
        lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(i));
        removed = true;
      }
    }
  }
  return removed;
}

bool ProfileDocument::deleteSection(std::wstring_view section) {
  const auto ranges = sectionRanges(section);
  for (auto range = ranges.rbegin(); range != ranges.rend(); ++range) {
    lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(range->first - 1),
                 lines_.begin() + static_cast<std::ptrdiff_t>(range->second));
  }
  return !ranges.empty();
}

std::vector<std::wstring> ProfileDocument::sectionNames() const {
  std::vector<std::wstring> names;
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    ParsedLine line = parseLine(i);
    if (line.kind == LineKind::Section) appendOnce(names, std::move(line.name));
  }
  return names;
}

std::vector<std::wstring> ProfileDocument::keyNames(std::wstring_view section) const {
  std::vector<std::wstring> names;
  for (const auto& [first, last] : sectionRanges(section)) {
    for (std::size_t i = first; i < last; ++i) {
      ParsedLine line = parseLine(i);
      if (line.kind == LineKind::Key) appendOnce(names, std::move(line.name));
    }
  }
  return names;
}

}  // namespace orvane
