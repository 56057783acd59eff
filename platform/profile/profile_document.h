// ProfileDocument: the text of a private-profile (INI) file, read and edited with the rules of
// the Win32 private-profile functions, for Schema.ini and mailsettings.ini.
//
// Reading rules:
// - a line whose first non-blank character is '[' starts a section; its name is the text up to
//   the first ']' (or the line's end), trimmed of blanks;
// - a line whose first non-blank character is ';' or '#' is a comment;
// - any other non-blank line inside a section is a key: its name is the text before the first
//   '=' (the whole line when there is none), its value the text after it; both are trimmed of
//   blanks (spaces, tabs), and a value wholly enclosed in one pair of matching double or single
//   quotes loses them;
// - section and key names compare ignoring case; when a name occurs more than once, the first
//   occurrence wins (a section named twice is searched in file order);
// - lines before the first section belong to no section and are never keys.
//
// Editing keeps every other line byte for byte (comments, blank lines, line ends, bytes that are
// not valid UTF-8); a changed key line is written as "<key as spelled in the file>=<value>".
// The file is UTF-8; a byte-order mark is kept. Lines end as the file's first line ends
// (LF for a new file).
//
// Costs: the files are data (a Schema.ini beside a user's CSV files may hold any number of
// sections and keys, named by whoever wrote it), so nothing costs more than its size times a
// logarithm. Parsing reads each line once; a section's keys are indexed the first time the
// section is asked for, and every later lookup, rewrite, addition or removal of a key costs about
// the length of its name and line times the logarithm of the section's keys. The indexes are
// ordered by name, not hashed: names chosen to share a hash would make a hashed index's lookups
// walk every name, and the index quadratic. Parsing and indexing ask the thread's interruption
// (platform/win32/interruption.h) every few thousand lines, so a run's Stop ends them with
// ComError E_ABORT.
//
// Not thread-safe: a document belongs to one thread at a time (lookups build the section index
// too).
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvane {

// The largest INI file read (Schema.ini, mailsettings.ini, the credentials file, the settings):
// a text folder's Schema.ini holding a section for each of ten thousand files stays far below.
inline constexpr std::uint64_t kLargestProfileBytes = std::uint64_t{16} << 20;

class ProfileDocument {
 public:
  ProfileDocument() = default;

  // The document of a file's bytes. Every byte sequence is some document: only the thread's
  // interruption ends a parse (ComError E_ABORT).
  static ProfileDocument parse(std::string_view bytes);
  // The file's bytes (parse(bytes).serialize() == bytes for every unedited document).
  std::string serialize() const;

  // The file at path, read as readWholeDataFile reads (platform/win32/file_ops.h) with the bound
  // kLargestProfileBytes; a missing file gives an empty document. Throws std::runtime_error
  // "Cannot read '<path>': <reason>" when the file exists but cannot be read, is larger than
  // the bound, or is no regular file.
  static ProfileDocument load(const std::wstring& path);
  // Writes the document to path atomically (platform/win32/atomic_save.h); the old file stays
  // whole when this throws.
  void save(const std::wstring& path) const;

  // The value of the key (trimmed, quotes removed), or nothing when the section or key is
  // missing.
  std::optional<std::wstring> find(std::wstring_view section, std::wstring_view key) const;
  // find's value, or defaultValue when the key is missing.
  std::wstring getString(std::wstring_view section, std::wstring_view key,
                         std::wstring_view defaultValue) const;
  // The value's leading decimal integer ("42", " -7 ", "12abc" gives 12), or defaultValue when
  // the key is missing; a value that does not start with a number gives 0; values beyond the
  // int range are clamped.
  int getInt(std::wstring_view section, std::wstring_view key, int defaultValue) const;

  // Sets the value: the key's first line is rewritten, or a line is added after the last key of
  // the section's first occurrence, or the section is added at the end of the file. Names are
  // trimmed of blanks first. Throws std::invalid_argument, changing nothing, for an empty
  // section or key name, a section name holding ']', a key name holding '=' or starting with
  // '[', ';' or '#', and any name or value holding a line break or NUL.
  void setString(std::wstring_view section, std::wstring_view key, std::wstring_view value);

  // Removes every line of the key in every occurrence of the section; false when there was none.
  bool deleteKey(std::wstring_view section, std::wstring_view key);
  // Removes every occurrence of the section with all its lines; false when there was none.
  bool deleteSection(std::wstring_view section);

  // The section names in order of first occurrence, each once, spelled as first written.
  std::vector<std::wstring> sectionNames() const;
  // The key names of the section (all its occurrences) in file order, each once.
  std::vector<std::wstring> keyNames(std::wstring_view section) const;

 private:
  // Lines are kept in the order they were made and linked in file order, so that adding or
  // removing one moves no other and the index below stays valid. A line's bytes lie in the text
  // parsed or, once written, in the bytes added since: no line takes an allocation of its own.
  using LineId = std::uint32_t;
  static constexpr LineId kNoLine = UINT32_MAX;
  static constexpr std::uint64_t kAddedBytes = std::uint64_t{1} << 63;
  enum class LineKind : std::uint8_t { Other, Section, Key };
  struct Line {
    std::uint64_t at = 0;      // its first byte in text_, or with kAddedBytes in added_
    std::uint32_t length = 0;  // without its LF; a CR that ended it stays
    LineId previous = kNoLine;
    LineId next = kNoLine;
    LineKind kind = LineKind::Other;  // a key-like line before the first section is Other
  };
  struct KeyLine {
    LineId line;
    std::uint32_t occurrence;  // of the section, in file order
  };
  // The lines of one key name, in file order: the first is the key's.
  struct KeyLines {
    KeyLine first;
    std::vector<KeyLine> more;
  };
  struct SectionIndex {
    std::vector<LineId> headers;  // of every occurrence, in file order
    bool keysIndexed = false;
    std::map<std::string, KeyLines> keys;  // by folded name (UTF-8)
    std::vector<LineId> lastKeys;  // of each occurrence: its last key line, else its header
  };
  // A line read by the rules above; the views point into the caller's buffer.
  struct ParsedLine {
    LineKind kind = LineKind::Other;
    std::wstring_view name;   // section or key name, trimmed
    std::wstring_view value;  // key value, trimmed and unquoted
  };

  // parse, taking the bytes as the document's own (no copy of a file of megabytes).
  static ProfileDocument parseOwned(std::string bytes);
  std::string_view bytesOf(LineId id) const noexcept;
  // Puts bytes in place of the line's.
  void rewrite(LineId id, std::string_view bytes);
  ParsedLine parseLine(LineId id, std::wstring& buffer) const;
  // The section's index with its keys indexed, or null when the file has no such section.
  SectionIndex* indexedSection(std::wstring_view section) const;
  // The first line of the key in the section, or null.
  const KeyLine* firstKeyLine(std::wstring_view section, std::wstring_view key) const;
  LineId append(std::string_view bytes, LineKind kind);
  LineId insertAfter(LineId before, std::string_view bytes, LineKind kind);
  // A new line's record, its bytes added; not linked yet.
  Line addedLine(std::string_view bytes, LineKind kind);
  void unlink(LineId id) noexcept;
  std::string newLine() const;
  // Before lines are added at the end: gives the last line a line end when it has none.
  void terminateLastLine();

  std::string text_;   // the bytes parsed
  std::string added_;  // the bytes of lines written since
  std::vector<Line> lines_;
  LineId first_ = kNoLine;
  LineId last_ = kNoLine;
  bool finalNewLine_ = false;
  // By folded section name (UTF-8); a section's keys are indexed at its first lookup.
  mutable std::map<std::string, SectionIndex> sections_;
};

}  // namespace orvane
