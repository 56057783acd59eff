#include "platform/profile/profile_document.h"

#include <climits>
#include <stdexcept>
#include <unordered_set>

#include "platform/oleaut/text_case.h"
#include "platform/oleaut/utf8.h"
#include "platform/win32/atomic_save.h"
#include "platform/win32/file_ops.h"
#include "platform/win32/interruption.h"

namespace orvane {

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// Lines between two questions to the thread's interruption.
constexpr std::size_t kLinesBetweenInterruptionChecks = 4096;

bool isBlank(wchar_t c) { return c == L' ' || c == L'\t'; }

std::wstring_view trim(std::wstring_view text) {
  while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
  return text;
}

bool hasLineBreakOrNul(std::wstring_view text) {
  return text.find_first_of(std::wstring_view(L"\r\n\0", 3)) != std::wstring_view::npos;
}

void requireName(bool ok, const char* what) {
  if (!ok) throw std::invalid_argument(what);
}

// Names in order of first occurrence, each once (names compare ignoring case).
class NamesOnce {
 public:
  void add(std::wstring_view name) {
    if (seen_.insert(foldCase(name)).second) names_.emplace_back(name);
  }
  std::vector<std::wstring> take() { return std::move(names_); }

 private:
  std::unordered_set<std::wstring> seen_;
  std::vector<std::wstring> names_;
};

}  // namespace

ProfileDocument ProfileDocument::parse(std::string_view bytes) {
  ProfileDocument doc;
  if (bytes.empty()) return doc;
  InterruptionPace pace(kLinesBetweenInterruptionChecks);
  std::wstring buffer;
  bool inSection = false;
  for (std::size_t start = 0; start < bytes.size();) {
    pace.step();
    std::size_t end = bytes.find('\n', start);
    if (end == std::string_view::npos) end = bytes.size();
    const LineId id = doc.append(std::string(bytes.substr(start, end - start)), LineKind::Other);
    start = end + 1;
    const ParsedLine line = doc.parseLine(id, buffer);
    if (line.kind == LineKind::Section) {
      inSection = true;
      doc.lines_[id].kind = LineKind::Section;
      doc.sections_[foldCase(line.name)].headers.push_back(id);
    } else if (line.kind == LineKind::Key && inSection) {
      doc.lines_[id].kind = LineKind::Key;
    }
  }
  doc.finalNewLine_ = bytes.back() == '\n';
  return doc;
}

std::string ProfileDocument::serialize() const {
  std::string out;
  for (LineId id = first_; id != kNoLine; id = lines_[id].next) {
    out += lines_[id].raw;
    if (id != last_ || finalNewLine_) out += '\n';
  }
  return out;
}

ProfileDocument ProfileDocument::load(const std::wstring& path) {
  const std::optional<std::string> bytes = readWholeDataFile(path, kLargestProfileBytes);
  return bytes ? parse(*bytes) : ProfileDocument();
}

void ProfileDocument::save(const std::wstring& path) const { saveFileAtomically(path, serialize()); }

ProfileDocument::LineId ProfileDocument::append(std::string raw, LineKind kind) {
  if (lines_.size() >= kNoLine) throw std::length_error("A profile document holds too many lines");
  const auto id = static_cast<LineId>(lines_.size());
  lines_.push_back(Line{std::move(raw), last_, kNoLine, kind});
  if (last_ != kNoLine)
    lines_[last_].next = id;
  else
    first_ = id;
  last_ = id;
  return id;
}

ProfileDocument::LineId ProfileDocument::insertAfter(LineId before, std::string raw, LineKind kind) {
  if (before == last_) return append(std::move(raw), kind);
  if (lines_.size() >= kNoLine) throw std::length_error("A profile document holds too many lines");
  const auto id = static_cast<LineId>(lines_.size());
  const LineId after = lines_[before].next;
  lines_.push_back(Line{std::move(raw), before, after, kind});
  lines_[before].next = id;
  lines_[after].previous = id;
  return id;
}

void ProfileDocument::unlink(LineId id) noexcept {
  Line& line = lines_[id];
  if (line.previous != kNoLine)
    lines_[line.previous].next = line.next;
  else
    first_ = line.next;
  if (line.next != kNoLine)
    lines_[line.next].previous = line.previous;
  else
    last_ = line.previous;
  line.raw = std::string();  // its bytes are not needed any more
  line.previous = line.next = kNoLine;
}

std::string ProfileDocument::newLine() const {
  if (first_ == kNoLine) return "";
  const std::string& front = lines_[first_].raw;
  return (!front.empty() && front.back() == '\r') ? "\r" : "";
}

void ProfileDocument::terminateLastLine() {
  // The old last line had no line end; it gets the file's own. A last line ending in a bare CR
  // has the CR of a CRLF already: it needs only the LF, or its value would gain a CR.
  if (!finalNewLine_ && last_ != kNoLine) {
    std::string& last = lines_[last_].raw;
    const bool endsInCr = !last.empty() && last.back() == '\r';
    if (!endsInCr) last += newLine();
  }
  finalNewLine_ = true;
}

ProfileDocument::ParsedLine ProfileDocument::parseLine(LineId id, std::wstring& buffer) const {
  std::string_view raw = lines_[id].raw;
  // Only the file's own first line can start with its byte-order mark: no line is ever put
  // before it.
  if (id == 0 && raw.substr(0, kByteOrderMark.size()) == kByteOrderMark) raw.remove_prefix(kByteOrderMark.size());
  if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
  fromUtf8(raw, buffer);
  const std::wstring_view text = trim(buffer);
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
    if (value.size() >= 2 && (value.front() == L'"' || value.front() == L'\'') && value.back() == value.front()) {
      value = value.substr(1, value.size() - 2);
    }
    line.value = value;
  }
  return line;
}

ProfileDocument::SectionIndex* ProfileDocument::indexedSection(std::wstring_view section) const {
  const auto found = sections_.find(foldCase(trim(section)));
  if (found == sections_.end()) return nullptr;
  SectionIndex& index = found->second;
  if (index.keysIndexed) return &index;
  // Made aside and kept whole only: a stop while it is made leaves the section unindexed.
  std::unordered_map<std::wstring, std::vector<KeyLine>> keys;
  std::vector<LineId> lastKeys;
  InterruptionPace pace(kLinesBetweenInterruptionChecks);
  std::wstring buffer;
  for (std::uint32_t occurrence = 0; occurrence < index.headers.size(); ++occurrence) {
    LineId lastKey = index.headers[occurrence];
    for (LineId id = lines_[lastKey].next; id != kNoLine && lines_[id].kind != LineKind::Section;
         id = lines_[id].next) {
      pace.step();
      if (lines_[id].kind != LineKind::Key) continue;
      keys[foldCase(parseLine(id, buffer).name)].push_back(KeyLine{id, occurrence});
      lastKey = id;
    }
    lastKeys.push_back(lastKey);
  }
  index.keys = std::move(keys);
  index.lastKeys = std::move(lastKeys);
  index.keysIndexed = true;
  return &index;
}

const ProfileDocument::KeyLine* ProfileDocument::firstKeyLine(std::wstring_view section,
                                                              std::wstring_view key) const {
  const SectionIndex* index = indexedSection(section);
  if (index == nullptr) return nullptr;
  const auto found = index->keys.find(foldCase(trim(key)));
  return found == index->keys.end() ? nullptr : &found->second.front();
}

std::optional<std::wstring> ProfileDocument::find(std::wstring_view section, std::wstring_view key) const {
  const KeyLine* line = firstKeyLine(section, key);
  if (line == nullptr) return std::nullopt;
  std::wstring buffer;
  return std::wstring(parseLine(line->line, buffer).value);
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
  const std::string keyLine = toUtf8(key) + "=" + toUtf8(value) + cr;
  if (SectionIndex* index = indexedSection(section)) {
    const auto found = index->keys.find(foldCase(key));
    if (found != index->keys.end()) {
      const LineId id = found->second.front().line;
      std::wstring buffer;
      const std::wstring_view spelled = parseLine(id, buffer).name;
      std::string& raw = lines_[id].raw;
      const bool hadCr = !raw.empty() && raw.back() == '\r';
      raw = toUtf8(spelled) + "=" + toUtf8(value) + (hadCr ? "\r" : "");
      return;
    }
    // After the last key of the section's first occurrence, so comments that open the next
    // section stay with it.
    const LineId before = index->lastKeys.front();
    if (before == last_) terminateLastLine();
    const LineId id = insertAfter(before, keyLine, LineKind::Key);
    index->lastKeys.front() = id;
    index->keys[foldCase(key)].push_back(KeyLine{id, 0});
    return;
  }
  terminateLastLine();
  if (last_ != kNoLine) {
    std::string_view last = lines_[last_].raw;
    if (!last.empty() && last.back() == '\r') last.remove_suffix(1);
    if (!trim(fromUtf8(last)).empty()) append(cr, LineKind::Other);
  }
  SectionIndex index;
  index.headers.push_back(append("[" + toUtf8(section) + "]" + cr, LineKind::Section));
  const LineId id = append(keyLine, LineKind::Key);
  index.keysIndexed = true;
  index.lastKeys.push_back(id);
  index.keys[foldCase(key)].push_back(KeyLine{id, 0});
  sections_[foldCase(section)] = std::move(index);
  finalNewLine_ = true;
}

bool ProfileDocument::deleteKey(std::wstring_view section, std::wstring_view key) {
  SectionIndex* index = indexedSection(section);
  if (index == nullptr) return false;
  const auto found = index->keys.find(foldCase(trim(key)));
  if (found == index->keys.end()) return false;
  for (const KeyLine& line : found->second) {
    LineId& lastKey = index->lastKeys[line.occurrence];
    if (lastKey == line.line) {
      // The key line before it, else the occurrence's header: the lines between are neither.
      LineId before = lines_[line.line].previous;
      while (lines_[before].kind == LineKind::Other) before = lines_[before].previous;
      lastKey = before;
    }
    unlink(line.line);
  }
  index->keys.erase(found);
  return true;
}

bool ProfileDocument::deleteSection(std::wstring_view section) {
  const auto found = sections_.find(foldCase(trim(section)));
  if (found == sections_.end()) return false;
  // Not stopped half-way: an edit is whole or not made.
  for (const LineId header : found->second.headers) {
    LineId id = header;
    do {
      const LineId next = lines_[id].next;
      unlink(id);
      id = next;
    } while (id != kNoLine && lines_[id].kind != LineKind::Section);
  }
  sections_.erase(found);
  return true;
}

std::vector<std::wstring> ProfileDocument::sectionNames() const {
  NamesOnce names;
  InterruptionPace pace(kLinesBetweenInterruptionChecks);
  std::wstring buffer;
  for (LineId id = first_; id != kNoLine; id = lines_[id].next) {
    pace.step();
    if (lines_[id].kind == LineKind::Section) names.add(parseLine(id, buffer).name);
  }
  return names.take();
}

std::vector<std::wstring> ProfileDocument::keyNames(std::wstring_view section) const {
  NamesOnce names;
  const SectionIndex* index = indexedSection(section);
  if (index == nullptr) return names.take();
  InterruptionPace pace(kLinesBetweenInterruptionChecks);
  std::wstring buffer;
  for (const LineId header : index->headers) {
    for (LineId id = lines_[header].next; id != kNoLine && lines_[id].kind != LineKind::Section;
         id = lines_[id].next) {
      pace.step();
      if (lines_[id].kind == LineKind::Key) names.add(parseLine(id, buffer).name);
    }
  }
  return names.take();
}

}  // namespace orvane
