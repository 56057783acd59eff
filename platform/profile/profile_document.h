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
// Not thread-safe: a document belongs to one thread at a time.
#pragma once

#include <cstdint>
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

  // The document of a file's bytes. Never fails: every byte sequence is some document.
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
  enum class LineKind { Other, Section, Key };
  struct ParsedLine {
    LineKind kind = LineKind::Other;
    std::wstring name;   // section or key name
    std::wstring value;  // key value, trimmed and unquoted
  };
  ParsedLine parseLine(std::size_t index) const;
  // Indexes [first, last) of the lines of every occurrence of the section, after its header.
  std::vector<std::pair<std::size_t, std::size_t>> sectionRanges(std::wstring_view section) const;
  std::string newLine() const;
  // Before lines are added at the end: gives the last line a line end when it has none.
  void terminateLastLine();

  // The raw lines without their LF; a CR that ended a line stays part of it.
  std::vector<std::string> lines_;
  bool finalNewLine_ = false;
};

}  // namespace orvane
