#include "console/pages/data_source/text_source_files.h"

#include <cwctype>
#include <optional>
#include <stdexcept>
#include <vector>

#include "analysis/datasource/quoted_field_tokenizer.h"
#include "platform/oleaut/utf8.h"
#include "platform/win32/atomic_save.h"
#include "platform/win32/file_ops.h"
#include "platform/win32/path.h"

namespace orvane {
namespace {

constexpr std::string_view kFieldsDirective = "#Fields:";

std::vector<std::string> linesOf(const std::string& bytes) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < bytes.size()) {
    std::size_t end = bytes.find_first_of("\r\n", start);
    if (end == std::string::npos) end = bytes.size();
    lines.push_back(bytes.substr(start, end - start));
    start = end + 1;
    if (end < bytes.size() && bytes[end] == '\r' && start < bytes.size() && bytes[start] == '\n') ++start;
  }
  return lines;
}

std::string_view trimmedFront(std::string_view line) {
  const std::size_t first = line.find_first_not_of(" \t");
  return first == std::string_view::npos ? std::string_view() : line.substr(first);
}

bool endsWithNoCase(const std::wstring& text, std::wstring_view suffix) {
  if (text.size() < suffix.size()) return false;
  for (std::size_t i = 0; i < suffix.size(); ++i)
    if (std::towlower(text[text.size() - suffix.size() + i]) != std::towlower(suffix[i])) return false;
  return true;
}

// One W3C line as a CSV line: blanks separate fields, and a "+" inside a field is a blank.
std::string csvLineOf(std::string_view line) {
  std::string out;
  std::size_t start = 0;
  bool first = true;
  while (start <= line.size()) {
    std::size_t end = line.find(' ', start);
    if (end == std::string_view::npos) end = line.size();
    std::string field(line.substr(start, end - start));
    for (char& c : field)
      if (c == '+') c = ' ';
    if (!first) out += ',';
    first = false;
    if (field.find_first_of(",\"") != std::string::npos) {
      std::string quoted = "\"";
      for (char c : field) {
        if (c == '"') quoted += '"';
        quoted += c;
      }
      out += quoted + '"';
    } else {
      out += field;
    }
    start = end + 1;
  }
  return out;
}

}  // namespace

bool isHeaderName(std::wstring_view text) {
  const std::size_t first = text.find_first_not_of(L" \t\r\n");
  if (first == std::wstring_view::npos) return false;
  const wchar_t c = text[first];
  return std::iswalpha(c) || c == L'_' || c == L'#';
}

bool fileHasHeaderRow(const std::wstring& path) {
  const std::optional<std::string> bytes = readFileBytes(path);
  if (!bytes) return false;
  const std::vector<std::string> lines = linesOf(*bytes);
  if (lines.empty() || lines.front().empty()) return false;
  const std::wstring firstLine = fromUtf8(lines.front());
  QuotedFieldTokenizer fields(firstLine, L',');
  while (!fields.atEnd())
    if (!isHeaderName(fields.next())) return false;
  return true;
}

std::wstring jetTableNameOfFile(const std::wstring& path) {
  std::wstring name = fileName(path);
  for (wchar_t& c : name)
    if (c == L'.') c = L'#';
  return name;
}

std::wstring convertedW3CPath(const std::wstring& logPath) {
  if (endsWithNoCase(logPath, L".log")) return logPath.substr(0, logPath.size() - 4) + L".csv";
  return logPath + L".csv";
}

std::wstring convertW3CLog(const std::wstring& logPath) {
  const std::optional<std::string> bytes = readFileBytes(logPath);
  if (!bytes) throw std::runtime_error("Cannot read the log '" + toUtf8(logPath) + "'");
  std::string_view text = *bytes;
  // Logs saved by editors often begin with a byte-order mark, which is not part of the first line.
  constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
  if (text.substr(0, kByteOrderMark.size()) == kByteOrderMark) text.remove_prefix(kByteOrderMark.size());
  std::string csv;
  bool headerTaken = false;
  for (const std::string& raw : linesOf(std::string(text))) {
    const std::string_view line = trimmedFront(raw);
    if (line.empty()) {
      csv += "\n";  // a blank line is a data line too, and stays in the copy
      continue;
    }
    if (line.front() == '#') {
      if (headerTaken || line.substr(0, kFieldsDirective.size()) != kFieldsDirective) continue;
      headerTaken = true;
      const std::string_view names = trimmedFront(line.substr(kFieldsDirective.size()));
      if (!names.empty()) csv += csvLineOf(names) + "\n";
      continue;
    }
    csv += csvLineOf(line) + "\n";
  }
  // The log's folder is any folder: the copy beside it, whose bytes come from the log, is
  // written only as a regular file of this user, never through a link planted at its name.
  const std::wstring target = convertedW3CPath(logPath);
  saveOwnRegularFileAtomically(target, csv);
  return target;
}

}  // namespace orvane
