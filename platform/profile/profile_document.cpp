/*
 * Holds a profile as its original bytes plus an append-only store of edited bytes, with one Line
 * record per line linked in file order. Edits rewrite, insert or unlink records without moving
 * bytes, and serialize follows the links to rebuild the file. Parsing records section headers by
 * folded name, one entry per occurrence; a section's keys are indexed the first time it is asked
 * for, and edits keep that index current. Line ids index lines_ and are never reused: an unlinked
 * line keeps its slot, but no walk from first_ reaches it.
 */
#include "platform/profile/profile_document.h"

#include <climits>
#include <stdexcept>
#include <algorithm>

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

// Only space and tab count as blanks, so trim leaves any other white space in names and values.
bool isBlank(wchar_t c) { return c == L' ' || c == L'\t'; }

std::wstring_view trim(std::wstring_view text) {
  while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
  return text;
}

bool hasLineBreakOrNul(std::wstring_view text) {
  // The explicit length of 3 puts the NUL in the set; the literal alone would stop at it.
  return text.find_first_of(std::wstring_view(L"\r\n\0", 3)) != std::wstring_view::npos;
}

void requireName(bool ok, const char* what) {
  if (!ok) throw std::invalid_argument(what);
}

// A name as the index keys it: folded (text_case.h), in UTF-8, which holds most names without an
// allocation of its own. The key lives until the next call.
class FoldedName {
 public:
  // Returns a reference to a member that the next call overwrites, so callers copy it (map
  // insertion does) before folding another name.
  const std::string& operator()(std::wstring_view name) {
    wide_.clear();
    appendFolded(name, wide_);
    key_.clear();
    appendUtf8(wide_, key_);
    return key_;
  }

 private:
  std::wstring wide_;
  std::string key_;
};

}  // namespace

ProfileDocument ProfileDocument::parse(std::string_view bytes) { return parseOwned(std::string(bytes)); }

ProfileDocument ProfileDocument::parseOwned(std::string owned) {
  ProfileDocument doc;
  // An empty input leaves the document with no lines, like a missing file.
  if (owned.empty()) return doc;
  doc.text_ = std::move(owned);
  const std::string_view bytes = doc.text_;
  // One line for each '\n' plus one for an unterminated last line, so lines_ does not grow again
  // while parsing.
  doc.lines_.reserve(static_cast<std::size_t>(std::count(bytes.begin(), bytes.end(), '\n')) + 1);
  InterruptionPace pace(kLinesBetweenInterruptionChecks);
  std::wstring buffer;
  FoldedName folded;
  bool inSection = false;
  for (std::size_t start = 0; start < bytes.size();) {
    pace.step();
    std::size_t end = bytes.find('\n', start);
    if (end == std::string_view::npos) end = bytes.size();
    // kNoLine marks the absence of a line, so every id must stay below it.
    if (doc.lines_.size() >= kNoLine) throw std::length_error("A profile document holds too many lines");
    const auto id = static_cast<LineId>(doc.lines_.size());
    // The length leaves out the '\n' but keeps any '\r', e.g. "a=1\r\n" gives 4; the kind is set
    // below, once the line is parsed.
    doc.lines_.push_back(Line{start, static_cast<std::uint32_t>(end - start), id == 0 ? kNoLine : id - 1, kNoLine});
    if (id > 0) doc.lines_[id - 1].next = id;
    start = end + 1;
    const ParsedLine line = doc.parseLine(id, buffer);
    if (line.kind == LineKind::Section) {
      inSection = true;
      doc.lines_[id].kind = LineKind::Section;
      // A header whose name folds like an earlier one's adds an occurrence of that section, not a
      // new section.
      doc.sections_[folded(line.name)].headers.push_back(id);
    } else if (line.kind == LineKind::Key && inSection) {
      doc.lines_[id].kind = LineKind::Key;
    }
  }
  doc.first_ = 0;
  doc.last_ = static_cast<LineId>(doc.lines_.size() - 1);
  // Input ending in '\n' makes start reach the end without adding an empty line; this flag records
  // that ending instead, e.g. "a\nb\n" and "a\nb" both give two lines.
  doc.finalNewLine_ = bytes.back() == '\n';
  return doc;
}

std::string ProfileDocument::serialize() const {
  std::string out;
  out.reserve(text_.size() + added_.size());
  // Only linked lines are written, in link order, each followed by '\n' except a last line the
  // file did not end; any '\r' kept in a line's bytes makes CRLF come back out.
  for (LineId id = first_; id != kNoLine; id = lines_[id].next) {
    out += bytesOf(id);
    if (id != last_ || finalNewLine_) out += '\n';
  }
  return out;
}

ProfileDocument ProfileDocument::load(const std::wstring& path) {
  std::optional<std::string> bytes = readWholeDataFile(path, kLargestProfileBytes);
  // No bytes means the file is missing, and it reads as an empty document.
  return bytes ? parseOwned(std::move(*bytes)) : ProfileDocument();
}

void ProfileDocument::save(const std::wstring& path) const { saveFileAtomically(path, serialize()); }

std::string_view ProfileDocument::bytesOf(LineId id) const noexcept {
  const Line& line = lines_[id];
  // The flag bit of at chooses the added store; the rest of at is the offset into that store.
  const std::string& store = (line.at & kAddedBytes) != 0 ? added_ : text_;
  return std::string_view(store).substr(line.at & ~kAddedBytes, line.length);
}

void ProfileDocument::rewrite(LineId id, std::string_view bytes) {
  // The new bytes go to the end of added_ and the line is pointed at them; its old bytes stay,
  // unreferenced, and its kind and links are kept.
  const Line added = addedLine(bytes, lines_[id].kind);
  lines_[id].at = added.at;
  lines_[id].length = added.length;
}

ProfileDocument::Line ProfileDocument::addedLine(std::string_view bytes, LineKind kind) {
  // The same limit as in parsing, so any id appended afterwards still stays below kNoLine.
  if (lines_.size() >= kNoLine) throw std::length_error("A profile document holds too many lines");
  Line line;
  line.at = added_.size() | kAddedBytes;
  line.length = static_cast<std::uint32_t>(bytes.size());
  line.kind = kind;
  added_ += bytes;
  return line;
}

ProfileDocument::LineId ProfileDocument::append(std::string_view bytes, LineKind kind) {
  Line line = addedLine(bytes, kind);
  const auto id = static_cast<LineId>(lines_.size());
  line.previous = last_;
  lines_.push_back(line);
  if (last_ != kNoLine)
    lines_[last_].next = id;
  else
    first_ = id;
  last_ = id;
  return id;
}

ProfileDocument::LineId ProfileDocument::insertAfter(LineId before, std::string_view bytes, LineKind kind) {
  // Appending at the end also moves last_, which the splice below does not.
  if (before == last_) return append(bytes, kind);
  Line line = addedLine(bytes, kind);
  const auto id = static_cast<LineId>(lines_.size());
  const LineId after = lines_[before].next;
  line.previous = before;
  line.next = after;
  lines_.push_back(line);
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
  // The unlinked record stays in lines_ with no neighbours, so ids held elsewhere stay valid.
  line.previous = line.next = kNoLine;
}

std::string ProfileDocument::newLine() const {
  // A document with no lines gets bare LF endings.
  if (first_ == kNoLine) return "";
  const std::string_view front = bytesOf(first_);
  // The first line decides: if it ends in CR the file is taken as CRLF, and the CR returned here
  // goes at the end of each new line before serialize adds the LF, e.g. a first line "[a]\r" gives
  // "\r".
  return (!front.empty() && front.back() == '\r') ? "\r" : "";
}

void ProfileDocument::terminateLastLine() {
  // The old last line had no line end; it gets the file's own. A last line ending in a bare CR
  // has the CR of a CRLF already: it needs only the LF, or its value would gain a CR.
  if (!finalNewLine_ && last_ != kNoLine) {
    const std::string_view last = bytesOf(last_);
    const bool endsInCr = !last.empty() && last.back() == '\r';
    if (!endsInCr && !newLine().empty()) rewrite(last_, std::string(last) + newLine());
  }
  // New lines always carry the file's line end, so from here on the file ends in one.
  finalNewLine_ = true;
}

ProfileDocument::ParsedLine ProfileDocument::parseLine(LineId id, std::wstring& buffer) const {
  std::string_view raw = bytesOf(id);
  // Only the file's own first line can start with its byte-order mark: no line is ever put
  // before it.
  if (id == 0 && raw.substr(0, kByteOrderMark.size()) == kByteOrderMark) raw.remove_prefix(kByteOrderMark.size());
  // The CR of a CRLF ending is not part of the text, so values read the same in LF and CRLF files.
  if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
  fromUtf8(raw, buffer);
  const std::wstring_view text = trim(buffer);
  ParsedLine line;
  // After trimming, blank lines and lines opening with ';' or '#' are comments, and the default
  // ParsedLine is returned for them.
  if (text.empty() || text.front() == L';' || text.front() == L'#') return line;
  if (text.front() == L'[') {
    const std::size_t close = text.find(L']');
    line.kind = LineKind::Section;
    // The name is what lies between '[' and the first ']', trimmed; with no ']' it runs to the end
    // of the line, e.g. "[ Main ] x" and "[Main" both give "Main".
    line.name = trim(text.substr(1, close == std::wstring_view::npos ? std::wstring_view::npos : close - 1));
    return line;
  }
  const std::size_t equals = text.find(L'=');
  line.name = trim(text.substr(0, equals));
  // A line with nothing before its '=' names no key, e.g. "=1".
  if (line.name.empty()) return line;
  line.kind = LineKind::Key;
  // A key line with no '=' is still a key; no value is set for it.
  if (equals != std::wstring_view::npos) {
    std::wstring_view value = trim(text.substr(equals + 1));
    // One pair of matching quotes is stripped, e.g. 'a b' gives a b, while a value that opens with
    // one kind of quote and closes with the other keeps both.
    if (value.size() >= 2 && (value.front() == L'"' || value.front() == L'\'') && value.back() == value.front()) {
      value = value.substr(1, value.size() - 2);
    }
    line.value = value;
  }
  return line;
}

ProfileDocument::SectionIndex* ProfileDocument::indexedSection(std::wstring_view section) const {
  FoldedName folded;
  // Looked up by the trimmed, folded name, so extra spacing and spellings that fold alike find the
  // same section.
  const auto found = sections_.find(folded(trim(section)));
  if (found == sections_.end()) return nullptr;
  SectionIndex& index = found->second;
  if (index.keysIndexed) return &index;
  // Made aside and kept whole only: a stop while it is made leaves the section unindexed.
  InterruptionPace pace(kLinesBetweenInterruptionChecks);
  std::map<std::string, KeyLines> keys;
  std::vector<LineId> lastKeys;
  std::wstring buffer;
  // Every occurrence is walked up to the next header or the end of the file; the first line of a
  // key in file order becomes first, and later ones go to more.
  for (std::uint32_t occurrence = 0; occurrence < index.headers.size(); ++occurrence) {
    LineId lastKey = index.headers[occurrence];
    for (LineId id = lines_[lastKey].next; id != kNoLine && lines_[id].kind != LineKind::Section;
         id = lines_[id].next) {
      pace.step();
      if (lines_[id].kind != LineKind::Key) continue;
      const KeyLine line{id, occurrence};
      const auto [at, made] = keys.try_emplace(folded(parseLine(id, buffer).name), KeyLines{line, {}});
      if (!made) at->second.more.push_back(line);
      lastKey = id;
    }
    // lastKey starts at the header, so an occurrence with no keys records its header.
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
  FoldedName folded;
  const auto found = index->keys.find(folded(trim(key)));
  // Only the first line of a key counts, and later duplicates are never read.
  return found == index->keys.end() ? nullptr : &found->second.first;
}

std::optional<std::wstring> ProfileDocument::find(std::wstring_view section, std::wstring_view key) const {
  const KeyLine* line = firstKeyLine(section, key);
  if (line == nullptr) return std::nullopt;
  std::wstring buffer;
  // The buffer outlives the view that parseLine returns, and the view is copied before the buffer
  // goes.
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
  // The value was trimmed when parsed, so a sign, if any, is its first character.
  if (i < value->size() && ((*value)[i] == L'-' || (*value)[i] == L'+')) negative = (*value)[i++] == L'-';
  long long number = 0;
  for (; i < value->size() && (*value)[i] >= L'0' && (*value)[i] <= L'9'; ++i) {
    number = number * 10 + ((*value)[i] - L'0');
    // The magnitude is capped at INT_MAX + 1 as it grows, so the long long never overflows and the
    // negative case can still reach INT_MIN.
    if (number > static_cast<long long>(INT_MAX) + 1) number = static_cast<long long>(INT_MAX) + 1;
  }
  if (negative) number = -number;
  // Only the positive side needs this clamp: e.g. "99999999999" gives INT_MAX, "-99999999999"
  // INT_MIN, "12abc" 12 and "abc" 0.
  if (number > INT_MAX) number = INT_MAX;
  return static_cast<int>(number);
}

void ProfileDocument::setString(std::wstring_view section, std::wstring_view key, std::wstring_view value) {
  section = trim(section);
  key = trim(key);
  // A ']' would end the header early, and a line break would split it.
  requireName(!section.empty() && section.find(L']') == std::wstring_view::npos && !hasLineBreakOrNul(section),
              "A profile section name must not be empty or hold ']' or a line break");
  // Such a key would make the line parse as a header, a comment or a different key name.
  requireName(!key.empty() && key.find(L'=') == std::wstring_view::npos && key.front() != L'[' &&
                  key.front() != L';' && key.front() != L'#' && !hasLineBreakOrNul(key),
              "A profile key name must not be empty, hold '=' or a line break, or start with '[', ';' or '#'");
  requireName(!hasLineBreakOrNul(value), "A profile value must not hold a line break");

  // The file's CR, if it has one, goes at the end of each new line; serialize adds the LF.
  const std::string cr = newLine();
  const std::string keyLine = toUtf8(key) + "=" + toUtf8(value) + cr;
  FoldedName folded;
  if (SectionIndex* index = indexedSection(section)) {
    const auto found = index->keys.find(folded(key));
    if (found != index->keys.end()) {
      // Only the key's first line is rewritten and any duplicates stay, so find, which reads only
      // the first line, sees the new value.
      const LineId id = found->second.first.line;
      std::wstring buffer;
      const std::wstring_view spelled = parseLine(id, buffer).name;
      const std::string_view old = bytesOf(id);
      const bool hadCr = !old.empty() && old.back() == '\r';
      // The key keeps its spelling from the file, and the line keeps its own CR whatever the first
      // line uses.
      rewrite(id, toUtf8(spelled) + "=" + toUtf8(value) + (hadCr ? "\r" : ""));
      return;
    }
    // After the last key of the section's first occurrence, so comments that open the next
    // section stay with it.
    const LineId before = index->lastKeys.front();
    // Inserting after the last line first gives that line the file's line end.
    if (before == last_) terminateLastLine();
    const LineId id = insertAfter(before, keyLine, LineKind::Key);
    // The new line becomes the occurrence's last key, so the next new key goes after it and new
    // keys keep the order they were added in.
    index->lastKeys.front() = id;
    index->keys.try_emplace(folded(key), KeyLines{KeyLine{id, 0}, {}});
    return;
  }
  // A new section goes at the end of the file.
  terminateLastLine();
  if (last_ != kNoLine) {
    std::string_view last = bytesOf(last_);
    if (!last.empty() && last.back() == '\r') last.remove_suffix(1);
    // A blank line goes between a non-blank last line and the new header, e.g. after "k=v" but not
    // after an empty line.
    if (!trim(fromUtf8(last)).empty()) append(cr, LineKind::Other);
  }
  SectionIndex index;
  index.headers.push_back(append("[" + toUtf8(section) + "]" + cr, LineKind::Section));
  const LineId id = append(keyLine, LineKind::Key);
  // The section is new, so its index is complete as built and never needs to be made.
  index.keysIndexed = true;
  index.lastKeys.push_back(id);
  index.keys.try_emplace(folded(key), KeyLines{KeyLine{id, 0}, {}});
  sections_[folded(section)] = std::move(index);
  finalNewLine_ = true;
}

bool ProfileDocument::deleteKey(std::wstring_view section, std::wstring_view key) {
  SectionIndex* index = indexedSection(section);
  if (index == nullptr) return false;
  FoldedName folded;
  const auto found = index->keys.find(folded(trim(key)));
  if (found == index->keys.end()) return false;
  const auto remove = [&](const KeyLine& line) {
    // Each lastKeys entry must stay on a linked line of its occurrence, because setString inserts
    // after it.
    LineId& lastKey = index->lastKeys[line.occurrence];
    if (lastKey == line.line) {
      // The key line before it, else the occurrence's header: the lines between are neither.
      LineId before = lines_[line.line].previous;
      while (lines_[before].kind == LineKind::Other) before = lines_[before].previous;
      lastKey = before;
    }
    unlink(line.line);
  };
  // first comes before every line in more in file order, so a walk back from a later line meets
  // only lines that are still linked.
  remove(found->second.first);
  for (const KeyLine& line : found->second.more) remove(line);
  index->keys.erase(found);
  // true tells the caller there is something to save.
  return true;
}

bool ProfileDocument::deleteSection(std::wstring_view section) {
  FoldedName folded;
  const auto found = sections_.find(folded(trim(section)));
  if (found == sections_.end()) return false;
  // Not stopped half-way: an edit is whole or not made.
  for (const LineId header : found->second.headers) {
    LineId id = header;
    // Each occurrence runs from its header to the next header, so the comments and blank lines
    // inside it are removed too.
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
  // Each section named where it first occurs: the first lines are marked from the index, so that
  // the walk through the file looks nothing up.
  std::vector<bool> first(lines_.size());
  // sections_ is ordered by folded name, not by file order, so first headers are marked and then
  // found in a walk through the file.
  for (const auto& [name, index] : sections_) first[index.headers.front()] = true;
  std::vector<std::wstring> names;
  InterruptionPace pace(kLinesBetweenInterruptionChecks);
  std::wstring buffer;
  for (LineId id = first_; id != kNoLine; id = lines_[id].next) {
    pace.step();
    // Each name is spelled as in the header of its first occurrence.
    if (first[id]) names.emplace_back(parseLine(id, buffer).name);
  }
  return names;
}

std::vector<std::wstring> ProfileDocument::keyNames(std::wstring_view section) const {
  std::vector<std::wstring> names;
  const SectionIndex* index = indexedSection(section);
  if (index == nullptr) return names;
  std::vector<bool> first(lines_.size());
  // Each key is marked at its first line, so a duplicate is named once, with the first spelling.
  for (const auto& [name, lines] : index->keys) first[lines.first.line] = true;
  InterruptionPace pace(kLinesBetweenInterruptionChecks);
  std::wstring buffer;
  // Occurrences are visited in the order their headers were recorded, so the keys of a later
  // occurrence follow those of an earlier one.
  for (const LineId header : index->headers) {
    for (LineId id = lines_[header].next; id != kNoLine && lines_[id].kind != LineKind::Section;
         id = lines_[id].next) {
      pace.step();
      if (first[id]) names.emplace_back(parseLine(id, buffer).name);
    }
  }
  return names;
}

}  // namespace orvane
